// Function_Shader: the shader builtins: choosing the shader the game draws with, its uniforms and
// samplers, the texture stages and texel sizes, and whether shaders run at all.
#pragma once

// Registers the shader builtins in their fixed order.
void InitShaderFunctions();

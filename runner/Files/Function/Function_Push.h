// Function_Push: the push-notification builtins, and the family of another platform's builtins that this
// platform answers with one routine reporting the lack of support.
#pragma once

// Registers the four push builtins (start-up, "Shaders..", after the store builtins).
void InitPushFunctions();
// Registers the unsupported family (start-up, after the maker-platform group).
void InitWin8Functions();

// GLFunctions: binds the back end's GL table to the system library and reports GL errors.
#include "Files/Graphics_API/CommonOpenGL/GLFunctions.h"

#include "Files/Base/Common.h"

namespace {

// Yields the address of one system function and a trailing comma, which an initialiser list allows
// after its last value.
#define GL_SYSTEM_ENTRY(result, name, params, ...) gl##name,
SGLFunctions SystemFunctions()
{
    // Values are matched to members by position; both come from the same list, so their orders
    // agree.
    return SGLFunctions{GL_FUNCTION_LIST(GL_SYSTEM_ENTRY)};
}
#undef GL_SYSTEM_ENTRY

const char* s_LastCheckFile = "";
int s_LastCheckLine = 0;

}  // namespace

SGLFunctions g_GL = SystemFunctions();

void GLFunctions_UseSystem()
{
    g_GL = SystemFunctions();
}

void Graphics_CheckGLError(const char* tag, int line, const char* unit)
{
    // Recorded before the error is read, so the place names the last check reached, with or
    // without an error.
    s_LastCheckFile = unit;
    s_LastCheckLine = line;
    GLenum error = g_GL.GetError();
    if (error != GL_NO_ERROR) {
        g_Console.Output("OpenGL Error Check: %s: 0x%04X\n", tag, error);
        g_Console.Output("File: (%d) %s\n\n", line, unit);
    }
}

const char* Graphics_LastGLCheckFile()
{
    return s_LastCheckFile;
}

int Graphics_LastGLCheckLine()
{
    return s_LastCheckLine;
}

void CheckGLErrorTag(const char* tag)
{
    GLenum error = g_GL.GetError();
    if (error != GL_NO_ERROR) g_Console.Output("OpenGL Error: %s  -  0x%04X\n", tag, error);
}

// GLFunctions: the table of OpenGL entry points through which the back end makes every GL call.
#pragma once

// Has to be defined before the GL headers are read: glext.h declares functions such as
// glCreateShader and glGenFramebuffers only when this is set, and SystemFunctions takes the
// address of every listed function by name. The GL headers have include guards, so if another
// header pulls them in first without the macro, defining it here comes too late and those names
// stay undeclared. Include this header ahead of anything else that brings in GL. Because the
// functions are named directly, they are resolved by the linker, and the GL library linked in has
// to export each one.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

// Every GL function the back end calls: X(result, name, (parameters), argument names...).
// The table lets tests put a recording layer in place of the driver.
#define GL_FUNCTION_LIST(X)                                                                              \
    X(void, Enable, (GLenum cap), cap)                                                                   \
    X(void, Disable, (GLenum cap), cap)                                                                  \
    X(void, DepthMask, (GLboolean flag), flag)                                                           \
    X(void, DepthFunc, (GLenum func), func)                                                              \
    X(void, DepthRange, (GLdouble nearVal, GLdouble farVal), nearVal, farVal)                            \
    X(void, BlendFunc, (GLenum sfactor, GLenum dfactor), sfactor, dfactor)                               \
    X(void, FrontFace, (GLenum mode), mode)                                                              \
    X(void, ColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), r, g, b, a)                 \
    X(void, StencilOp, (GLenum fail, GLenum zfail, GLenum zpass), fail, zfail, zpass)                    \
    X(void, StencilFunc, (GLenum func, GLint ref, GLuint mask), func, ref, mask)                         \
    X(void, StencilMask, (GLuint mask), mask)                                                            \
    X(void, ClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), r, g, b, a)                    \
    X(void, ClearDepth, (GLclampd depth), depth)                                                         \
    X(void, ClearStencil, (GLint s), s)                                                                  \
    X(void, Clear, (GLbitfield mask), mask)                                                              \
    X(GLenum, GetError, (void))                                                                          \
    X(const GLubyte*, GetString, (GLenum name), name)                                                    \
    X(void, GetIntegerv, (GLenum pname, GLint* params), pname, params)                                   \
    X(void, Viewport, (GLint x, GLint y, GLsizei w, GLsizei h), x, y, w, h)                              \
    X(void, Scissor, (GLint x, GLint y, GLsizei w, GLsizei h), x, y, w, h)                               \
    X(void, Flush, (void))                                                                               \
    X(void, ReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, GLvoid* p), \
      x, y, w, h, format, type, p)                                                                       \
    X(void, PixelStorei, (GLenum pname, GLint param), pname, param)                                      \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), mode, first, count)                   \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices), mode, count, type, \
      indices)                                                                                           \
    X(void, VertexAttribPointer,                                                                         \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer), \
      index, size, type, normalized, stride, pointer)                                                    \
    X(void, EnableVertexAttribArray, (GLuint index), index)                                              \
    X(void, DisableVertexAttribArray, (GLuint index), index)                                             \
    X(void, UseProgram, (GLuint program), program)                                                       \
    X(GLuint, CreateShader, (GLenum type), type)                                                         \
    X(void, ShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length), \
      shader, count, string, length)                                                                     \
    X(void, CompileShader, (GLuint shader), shader)                                                      \
    X(void, GetShaderiv, (GLuint shader, GLenum pname, GLint* params), shader, pname, params)            \
    X(void, GetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* log),            \
      shader, bufSize, length, log)                                                                      \
    X(void, DeleteShader, (GLuint shader), shader)                                                       \
    X(GLuint, CreateProgram, (void))                                                                     \
    X(void, AttachShader, (GLuint program, GLuint shader), program, shader)                              \
    X(void, LinkProgram, (GLuint program), program)                                                      \
    X(void, GetProgramiv, (GLuint program, GLenum pname, GLint* params), program, pname, params)         \
    X(void, GetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei* length, GLchar* log),          \
      program, bufSize, length, log)                                                                     \
    X(void, DeleteProgram, (GLuint program), program)                                                    \
    X(GLint, GetUniformLocation, (GLuint program, const GLchar* name), program, name)                    \
    X(GLint, GetAttribLocation, (GLuint program, const GLchar* name), program, name)                     \
    X(void, GetActiveUniform,                                                                            \
      (GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type,        \
       GLchar* name),                                                                                    \
      program, index, bufSize, length, size, type, name)                                                 \
    X(void, Uniform1i, (GLint location, GLint v0), location, v0)                                         \
    X(void, Uniform1iv, (GLint location, GLsizei count, const GLint* v), location, count, v)             \
    X(void, Uniform2iv, (GLint location, GLsizei count, const GLint* v), location, count, v)             \
    X(void, Uniform3iv, (GLint location, GLsizei count, const GLint* v), location, count, v)             \
    X(void, Uniform4iv, (GLint location, GLsizei count, const GLint* v), location, count, v)             \
    X(void, Uniform1fv, (GLint location, GLsizei count, const GLfloat* v), location, count, v)           \
    X(void, Uniform2fv, (GLint location, GLsizei count, const GLfloat* v), location, count, v)           \
    X(void, Uniform3fv, (GLint location, GLsizei count, const GLfloat* v), location, count, v)           \
    X(void, Uniform4fv, (GLint location, GLsizei count, const GLfloat* v), location, count, v)           \
    X(void, UniformMatrix2fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* v),    \
      location, count, transpose, v)                                                                     \
    X(void, UniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* v),    \
      location, count, transpose, v)                                                                     \
    X(void, UniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* v),    \
      location, count, transpose, v)                                                                     \
    X(void, ActiveTexture, (GLenum texture), texture)                                                    \
    X(void, BindTexture, (GLenum target, GLuint texture), target, texture)                               \
    X(void, TexParameterf, (GLenum target, GLenum pname, GLfloat param), target, pname, param)          \
    X(void, GenTextures, (GLsizei n, GLuint* names), n, names)                                           \
    X(void, DeleteTextures, (GLsizei n, const GLuint* names), n, names)                                  \
    X(void, TexImage2D,                                                                                  \
      (GLenum target, GLint level, GLint internalFormat, GLsizei w, GLsizei h, GLint border, GLenum format, \
       GLenum type, const void* pixels),                                                                 \
      target, level, internalFormat, w, h, border, format, type, pixels)                                 \
    X(void, TexSubImage2D,                                                                               \
      (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,   \
       const void* pixels),                                                                              \
      target, level, x, y, w, h, format, type, pixels)                                                   \
    X(void, GenFramebuffers, (GLsizei n, GLuint* names), n, names)                                       \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint* names), n, names)                              \
    X(void, BindFramebuffer, (GLenum target, GLuint name), target, name)                                 \
    X(void, FramebufferTexture2D,                                                                        \
      (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level),                 \
      target, attachment, textarget, texture, level)                                                     \
    X(GLenum, CheckFramebufferStatus, (GLenum target), target)                                           \
    X(void, GenRenderbuffers, (GLsizei n, GLuint* names), n, names)                                      \
    X(void, DeleteRenderbuffers, (GLsizei n, const GLuint* names), n, names)                             \
    X(void, BindRenderbuffer, (GLenum target, GLuint name), target, name)                                \
    X(void, RenderbufferStorage, (GLenum target, GLenum format, GLsizei w, GLsizei h), target, format, w, h) \
    X(void, FramebufferRenderbuffer,                                                                     \
      (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer),                \
      target, attachment, renderbuffertarget, renderbuffer)                                              \
    X(void, DrawBuffer, (GLenum buffer), buffer)                                                         \
    X(void, DrawBuffers, (GLsizei n, const GLenum* buffers), n, buffers)                                 \
    X(void, BlitFramebuffer,                                                                             \
      (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1, \
       GLbitfield mask, GLenum filter),                                                                  \
      srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter)                              \
    X(void, ClipControl, (GLenum origin, GLenum depth), origin, depth)                                  \
    X(void, GenBuffers, (GLsizei n, GLuint* names), n, names)                                            \
    X(void, DeleteBuffers, (GLsizei n, const GLuint* names), n, names)                                   \
    X(void, BindBuffer, (GLenum target, GLuint name), target, name)                                      \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage), target, size, data, usage) \
    X(void, BufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data), target, offset, size, data)

// Makes one row of the list into one function pointer member. The row for Enable, with result void
// and parameters (GLenum cap), becomes void(*Enable) (GLenum cap); and the row for GetString gives
// a pointer returning const GLubyte*. The parameters stand in their own parentheses in the list so
// that their commas do not split them into several macro arguments. The argument names at the end
// of a row land in the variadic part and are dropped here; they serve an expansion that has to
// pass the call on, such as a recording function. GetError and the other rows with (void) have
// none.
#define GL_DECLARE_FUNCTION_POINTER(result, name, params, ...) result(*name) params;

// A plain set of pointers that owns nothing, so a whole table can be replaced by assignment, as
// GLFunctions_UseSystem does. It has to stay an aggregate, without constructors or private
// members, because SystemFunctions fills it with a brace list by position; a member written by
// hand ahead of the list would shift the values. Code calls straight through the members without
// testing them, so a replacement table has to fill every entry that will be used. A layer that
// passes calls on needs its own copy of the earlier table, since calling through g_GL would lead
// back to itself.
struct SGLFunctions {
    // Members follow the order of the rows, from Enable to BufferSubData. To add a GL function,
    // add one row: this expansion declares the pointer and the one in SystemFunctions fills it, so
    // the two cannot drift apart. The result and parameter types in a row have to agree with the
    // prototype in the GL headers, because a function pointer of another type does not convert
    // implicitly and the initialiser would fail to compile. A wrong row is therefore caught when
    // the table is built, not when the function is first called.
    GL_FUNCTION_LIST(GL_DECLARE_FUNCTION_POINTER)
};

// The table the back end calls through; it starts out pointing at the system's OpenGL library.
extern SGLFunctions g_GL;

// Points every entry of the table at the system's OpenGL library again.
void GLFunctions_UseSystem();

// The start-up GL error check: reads one error and, when there is one, prints the tag and the code,
// then the line and unit of the check. The place is remembered as the last checked GL call site.
void Graphics_CheckGLError(const char* tag, int line, const char* unit);

// The last GL call site recorded by a check (unit and line), for messages that name it.
const char* Graphics_LastGLCheckFile();
// Gives 0 until the first check has run, while the unit is an empty string until then. Line and
// unit are stored together by Graphics_CheckGLError, so read both before another check replaces
// them. They are updated by checks that find no error as well, which means they mark how far the
// code got, not where something failed: a GL call that goes wrong after this place has not been
// looked at yet. CheckGLErrorTag does not touch them, so its messages cannot be placed with these
// two functions.
int Graphics_LastGLCheckLine();

// Prints "OpenGL Error: %s  -  0x%04X\n" when GL reports an error.
void CheckGLErrorTag(const char* tag);

// This is a macro so that __LINE__ gives the line of the caller. GL_ERROR_UNIT is not defined
// here: each source file that uses the check defines it as its own unit name before the first use.
// Give it a string literal, because the pointer is kept for Graphics_LastGLCheckFile and the text
// is not copied. GL holds an error until it is read, so a check also reports a failure left by an
// earlier call that nobody checked; put one after each call whose errors should be told apart. One
// check reads one error, and another may remain.
#define GL_CHECK_ERROR(tag) Graphics_CheckGLError((tag), __LINE__, GL_ERROR_UNIT)

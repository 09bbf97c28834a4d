// RecordingGL: a GL function table for tests that records every call the back end makes instead of drawing.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "Files/Graphics_API/CommonOpenGL/GLFunctions.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"

namespace RecordingGL {

// Stands in for the OpenGL driver: Install fills the g_GL table with functions that note their
// name and arguments in one shared Driver and return zero. Entries whose result matters to the
// back end, such as statuses, object names and locations, get Answer_ functions instead, which
// reply from the Driver's fields. A test calls Install first, then sets the answers it wants
// through State(), runs the back end and looks at the calls. Records and answers last until the
// next Install.
struct Call {
    std::string name;
    std::vector<double> args;         // numbers, in argument order (pointers count as 0)
    std::vector<const void*> pointers;  // pointer arguments, in argument order
};

// The position in the driver's list is the index a caller passes to GetActiveUniform.
struct ActiveUniform {
    std::string name;
    GLenum type;
    GLint size;
};

// What the fake driver answers.
struct Driver {
    std::vector<Call> calls;
    std::map<std::string, GLint> uniformLocations;  // unknown names give -1
    std::map<std::string, GLint> attribLocations;   // unknown names give -1
    std::vector<ActiveUniform> activeUniforms;      // the same list for every program
    GLint compileStatus = 1;
    GLint failFragment = 0;  // when set, fragment shaders do not compile
    GLint linkStatus = 1;
    GLint infoLogLength = 0;
    std::vector<GLenum> errors;  // returned by GetError in order, then 0
    // Starts at 1 because 0 means no object in OpenGL. Shaders, programs, textures, buffers and
    // framebuffers all draw from this one counter, so a name is not reused between kinds.
    GLuint nextName = 1;
    std::map<GLuint, GLenum> shaderTypes;
    std::map<GLenum, std::string> strings;  // GetString answers; missing names give null
    GLint maxTextureSize = 0;
    GLint maxColourAttachments = 4;
    size_t keep = SIZE_MAX;  // calls past this many are answered but not recorded
};

// The static inside an inline function is a single object for the whole program, so test files
// that include this header share one driver.
inline Driver& State()
{
    static Driver driver;
    return driver;
}

// The 0 holds the pointer's place, so later numbers keep their argument position: (5, p, 7) gives
// args {5, 0, 7} and pointers {p}.
inline void Add(Call& call, const void* p)
{
    call.args.push_back(0);
    call.pointers.push_back(p);
}
template <typename T>
inline void Add(Call& call, T value)
{
    // A typed pointer matches this template better than the overload above, so it is passed on
    // from here. A double holds any 32-bit integer or enum exactly.
    if constexpr (std::is_pointer_v<T>) {
        Add(call, static_cast<const void*>(value));
    } else {
        call.args.push_back(static_cast<double>(value));
    }
}

template <typename... A>
inline void Record(const char* name, A... args)
{
    // With keep at 3, the fourth call finds three recorded and is dropped, while the stub still
    // returns its answer.
    if (State().calls.size() >= State().keep) return;
    Call call{name, {}, {}};
    (Add(call, args), ...);
    State().calls.push_back(call);
}

// Makes one recording function per table entry. __VA_OPT__ adds the comma only when there are
// arguments, and casting 0 to the result type gives zero, a null pointer or, for void, nothing.
#define RECORDING_GL_STUB(result, name, params, ...)        \
    inline result Stub_##name params                        \
    {                                                       \
        Record(#name __VA_OPT__(, ) __VA_ARGS__);           \
        return static_cast<result>(0);                      \
    }
// The stubs come from the same list as the table, so a function added to that list is recorded
// without a change here.
GL_FUNCTION_LIST(RECORDING_GL_STUB)
#undef RECORDING_GL_STUB

inline GLenum Answer_GetError()
{
    // Hands out the queued errors once each and then reports none, so a loop that drains errors
    // comes to an end. The call itself is not recorded.
    auto& errors = State().errors;
    if (errors.empty()) return GL_NO_ERROR;
    GLenum error = errors.front();
    errors.erase(errors.begin());
    return error;
}

inline GLuint Answer_CreateShader(GLenum type)
{
    Record("CreateShader", type);
    GLuint name = State().nextName++;
    // Remembered so that GetShaderiv can make fragment shaders fail while vertex shaders still
    // compile.
    State().shaderTypes[name] = type;
    return name;
}

inline GLuint Answer_CreateProgram()
{
    Record("CreateProgram");
    return State().nextName++;
}

inline void Answer_GetShaderiv(GLuint shader, GLenum pname, GLint* params)
{
    Record("GetShaderiv", shader, pname);
    // failFragment wins over compileStatus: with both at 1, a vertex shader reports 1 and a
    // fragment shader 0. A pname not handled here leaves *params as it was.
    if (pname == GL_COMPILE_STATUS)
        *params = (State().failFragment && State().shaderTypes[shader] == GL_FRAGMENT_SHADER) ? 0 : State().compileStatus;
    else if (pname == GL_INFO_LOG_LENGTH)
        *params = State().infoLogLength;
}

inline void Answer_GetProgramiv(GLuint program, GLenum pname, GLint* params)
{
    Record("GetProgramiv", program, pname);
    // The uniform count is the size of the list, so a caller that loops up to it stays within the
    // indices GetActiveUniform can answer.
    if (pname == GL_LINK_STATUS) *params = State().linkStatus;
    else if (pname == GL_INFO_LOG_LENGTH) *params = State().infoLogLength;
    else if (pname == GL_ACTIVE_UNIFORMS) *params = static_cast<GLint>(State().activeUniforms.size());
}

inline void Answer_GetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* log)
{
    Record("GetShaderInfoLog", shader, bufSize);
    // The log text is empty whatever infoLogLength says, and nothing is written into a buffer of
    // size 0.
    if (bufSize > 0) log[0] = '\0';
    if (length) *length = 0;
}

inline void Answer_GetProgramInfoLog(GLuint program, GLsizei bufSize, GLsizei* length, GLchar* log)
{
    Record("GetProgramInfoLog", program, bufSize);
    if (bufSize > 0) log[0] = '\0';
    if (length) *length = 0;
}

inline void Answer_GetActiveUniform(GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size,
                                    GLenum* type, GLchar* name)
{
    Record("GetActiveUniform", program, index);
    // An index past the end of the list throws std::out_of_range.
    const ActiveUniform& u = State().activeUniforms.at(index);
    // Leaves room for the closing zero: with a bufSize of 8, a name of ten characters is cut to
    // seven. It counts on a bufSize of at least 1.
    std::string text = u.name.substr(0, static_cast<size_t>(bufSize) - 1);
    std::copy(text.begin(), text.end(), name);
    name[text.size()] = '\0';
    *length = static_cast<GLsizei>(text.size());
    *size = u.size;
    *type = u.type;
}

inline GLint Answer_GetUniformLocation(GLuint program, const GLchar* name)
{
    // Only the program is recorded. The name is used for the lookup but does not appear in the
    // call.
    Record("GetUniformLocation", program);
    auto it = State().uniformLocations.find(name);
    return it == State().uniformLocations.end() ? -1 : it->second;
}

inline GLint Answer_GetAttribLocation(GLuint program, const GLchar* name)
{
    Record("GetAttribLocation", program);
    auto it = State().attribLocations.find(name);
    return it == State().attribLocations.end() ? -1 : it->second;
}

inline const GLubyte* Answer_GetString(GLenum name)
{
    Record("GetString", name);
    auto it = State().strings.find(name);
    // The pointer leads into the stored string, so it holds only until that entry changes or
    // Install replaces the driver.
    return it == State().strings.end() ? nullptr : reinterpret_cast<const GLubyte*>(it->second.c_str());
}

inline void Answer_GetIntegerv(GLenum pname, GLint* params)
{
    // Answers the two limits and gives 0 for any other pname, writing a single value each time.
    Record("GetIntegerv", pname);
    *params = pname == GL_MAX_TEXTURE_SIZE         ? State().maxTextureSize
              : pname == GL_MAX_COLOR_ATTACHMENTS ? State().maxColourAttachments
                                                  : 0;
}

// Generated names count up from the driver's next name, so tests can tell objects apart.
inline void GiveNames(GLsizei n, GLuint* names)
{
    for (GLsizei i = 0; i < n; i++) names[i] = State().nextName++;
}
inline void Answer_GenTextures(GLsizei n, GLuint* names)
{
    Record("GenTextures", n);
    GiveNames(n, names);
}
inline void Answer_GenFramebuffers(GLsizei n, GLuint* names)
{
    Record("GenFramebuffers", n);
    GiveNames(n, names);
}
inline void Answer_GenRenderbuffers(GLsizei n, GLuint* names)
{
    Record("GenRenderbuffers", n);
    GiveNames(n, names);
}
inline void Answer_GenBuffers(GLsizei n, GLuint* names)
{
    Record("GenBuffers", n);
    GiveNames(n, names);
}
inline GLenum Answer_CheckFramebufferStatus(GLenum target)
{
    Record("CheckFramebufferStatus", target);
    // Every framebuffer counts as complete, so code that checks the status goes on as if its
    // attachments were accepted.
    return GL_FRAMEBUFFER_COMPLETE;
}

// Uniform uploads keep their values, so tests can look at what was sent.
inline void Answer_Uniform1fv(GLint location, GLsizei count, const GLfloat* v)
{
    Record("Uniform1fv", location, count);
    // The values follow location and count in the same call: location 3 with the two values 0.5
    // and 1 gives args {3, 2, 0.5, 1}. The pointer is not recorded.
    for (GLsizei i = 0; i < count; i++) State().calls.back().args.push_back(v[i]);
}

inline void Answer_Uniform4fv(GLint location, GLsizei count, const GLfloat* v)
{
    Record("Uniform4fv", location, count);
    // One element is four floats, so a count of 2 adds eight values after location and count.
    for (GLsizei i = 0; i < 4 * count; i++) State().calls.back().args.push_back(v[i]);
}

// Puts the recording table in place of the driver with a fresh driver state.
inline void Install()
{
    // Drops recorded calls, queued errors and prepared answers together, so a test has to set its
    // answers after Install.
    State() = Driver{};
    // Buffer names made by another driver mean nothing to this one.
    Graphics::ForgetBatchBuffers();
// The plain stubs go in first and the answering functions replace some of them afterwards. In the
// other order the stubs would overwrite the answers.
#define RECORDING_GL_ENTRY(result, name, params, ...) g_GL.name = &Stub_##name;
    GL_FUNCTION_LIST(RECORDING_GL_ENTRY)
#undef RECORDING_GL_ENTRY
    g_GL.GetError = &Answer_GetError;
    g_GL.CreateShader = &Answer_CreateShader;
    g_GL.CreateProgram = &Answer_CreateProgram;
    g_GL.GetShaderiv = &Answer_GetShaderiv;
    g_GL.GetProgramiv = &Answer_GetProgramiv;
    g_GL.GetShaderInfoLog = &Answer_GetShaderInfoLog;
    g_GL.GetProgramInfoLog = &Answer_GetProgramInfoLog;
    g_GL.GetActiveUniform = &Answer_GetActiveUniform;
    g_GL.GetUniformLocation = &Answer_GetUniformLocation;
    g_GL.GetAttribLocation = &Answer_GetAttribLocation;
    g_GL.Uniform1fv = &Answer_Uniform1fv;
    g_GL.Uniform4fv = &Answer_Uniform4fv;
    g_GL.GetString = &Answer_GetString;
    g_GL.GetIntegerv = &Answer_GetIntegerv;
    g_GL.GenTextures = &Answer_GenTextures;
    g_GL.GenFramebuffers = &Answer_GenFramebuffers;
    g_GL.GenRenderbuffers = &Answer_GenRenderbuffers;
    g_GL.GenBuffers = &Answer_GenBuffers;
    g_GL.CheckFramebufferStatus = &Answer_CheckFramebufferStatus;
}

// Gives the live list and not a copy, so clearing it forgets earlier calls but keeps the prepared
// answers.
inline std::vector<Call>& Calls()
{
    return State().calls;
}

// The recorded calls of one function, in order.
inline std::vector<Call> CallsOf(const std::string& name)
{
    std::vector<Call> found;
    // The matches are copied, so they stay valid when more calls are recorded, and a function that
    // was not called gives an empty list.
    for (const Call& call : Calls())
        if (call.name == name) found.push_back(call);
    return found;
}

inline int CountOf(const std::string& name)
{
    return static_cast<int>(CallsOf(name).size());
}

}  // namespace RecordingGL

// The floors of the benchmarks: what any OpenGL program pays on this machine.
//   glx_floor [WIDTH HEIGHT]   the least a program pays to show its first frame: open the X display, choose
//                              a double-buffered visual, create the context and the window, map it, make
//                              the context current, clear and swap once; then print "first frame" and end
//                              (default 960 x 544). The start-up benchmark times it beside the runner.
//   glx_floor sprites N        the fill-rate floor of the sprite benchmark: the same N soft-edged sprites,
//                              placed, moved and stacked as the runner's bunnies, drawn each frame with the
//                              same texture and blending as one pass of textured quads (one draw call from
//                              one buffer object) in an 800 x 600 window. Frame 30 is read back before it is
//                              shown for the check ("bench: check ...", as the runner prints it); then the
//                              frames of BENCH_SECONDS (default 3) are counted and "bench: F fps" is printed.
//   glx_floor paced clear|ground
//                              the floor of the paced game: a 960 x 544 window with a depth buffer, paced at
//                              60 frames a second, each frame cleared (colour, depth and stencil, as the
//                              runner clears) and swapped; with "ground", a textured ground in perspective
//                              and two hedges along it (about 340,000 pixels, as many as the game's busiest
//                              room draws) are drawn between them, depth-tested, through a program that
//                              multiplies the texel by a constant colour, as the runner's 3-D shapes in white
//                              are drawn. Frame 30 is read back for the check ("bench: check N pixels
//                              covered"); it runs until it is ended.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BenchLayout.h"

namespace {

struct SWindow {
    Display* display = nullptr;
    XVisualInfo* visual = nullptr;
    GLXContext context = nullptr;
    Window window = 0;
};

// Opens a double-buffered window with a depth buffer of at least depthBits (none with 0) and a stencil
// buffer of at least stencilBits, and makes its context current.
bool Open(SWindow* w, int width, int height, int depthBits, int stencilBits = 0)
{
    w->display = XOpenDisplay(nullptr);
    if (w->display == nullptr) {
        std::fprintf(stderr, "glx_floor: cannot open the X display\n");
        return false;
    }
    int screen = DefaultScreen(w->display);
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 4, GLX_GREEN_SIZE, 4, GLX_BLUE_SIZE, 4,
                        GLX_DEPTH_SIZE, depthBits, GLX_STENCIL_SIZE, stencilBits, None};
    w->visual = glXChooseVisual(w->display, screen, attributes);
    if (w->visual == nullptr) {
        std::fprintf(stderr, "glx_floor: no double-buffered OpenGL visual\n");
        return false;
    }
    w->context = glXCreateContext(w->display, w->visual, nullptr, True);
    if (w->context == nullptr) {
        std::fprintf(stderr, "glx_floor: the OpenGL context could not be created\n");
        return false;
    }
    Window root = RootWindow(w->display, w->visual->screen);
    XSetWindowAttributes windowAttributes = {};
    windowAttributes.colormap = XCreateColormap(w->display, root, w->visual->visual, AllocNone);
    windowAttributes.event_mask = ExposureMask | StructureNotifyMask;
    w->window = XCreateWindow(w->display, root, 0, 0, unsigned(width), unsigned(height), 0, w->visual->depth,
                              InputOutput, w->visual->visual, CWColormap | CWEventMask, &windowAttributes);
    XMapWindow(w->display, w->window);
    glXMakeCurrent(w->display, w->window, w->context);
    return true;
}

void Close(SWindow* w)
{
    glXMakeCurrent(w->display, None, nullptr);
    glXDestroyContext(w->display, w->context);
    XDestroyWindow(w->display, w->window);
    XFree(w->visual);
    XCloseDisplay(w->display);
}

double Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The runner's generators: mkbench places the bunnies with one, their create events speed them with the other.
uint32_t s_PlaceSeed = 2024, s_SpeedSeed = 12345;
int Place(int range)
{
    s_PlaceSeed = s_PlaceSeed * 1664525u + 1013904223u;
    return int((s_PlaceSeed >> 8) % uint32_t(range));
}
float Speed(float range)
{
    s_SpeedSeed = s_SpeedSeed * 1664525u + 1013904223u;
    return float(s_SpeedSeed >> 8) / float(1u << 24) * range;
}

void PrintPixelCheck()
{
    std::vector<uint8_t> pixels(size_t(BENCH_WIDTH) * BENCH_HEIGHT * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, BENCH_WIDTH, BENCH_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    long covered = 0;
    double level = 0.0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
        if (std::abs(r - 32) > 2 || std::abs(g - 32) > 2 || std::abs(b - 32) > 2) ++covered;
        level += r + g + b;
    }
    std::printf("bench: check %ld pixels covered, mean level %.1f\n", covered, level / double(BENCH_WIDTH * BENCH_HEIGHT * 3));
    std::fflush(stdout);
}

// The floor's programs: positions in window pixels (y down) to clip space, and the texture's texel alone,
// which is the sprite's colour and alpha (drawn in white, the runner's built-in program reads no vertex
// colour either).
const char* const VERTEX_SHADER = R"(
attribute vec2 a_position;
attribute vec2 a_texcoord;
uniform vec2 u_scale;
varying vec2 v_texcoord;
void main()
{
    gl_Position = vec4(a_position * u_scale + vec2(-1.0, 1.0), 0.0, 1.0);
    v_texcoord = a_texcoord;
}
)";
const char* const FRAGMENT_SHADER = R"(
uniform sampler2D u_texture;
varying vec2 v_texcoord;
void main()
{
    gl_FragColor = texture2D(u_texture, v_texcoord);
}
)";

GLuint CompileShader(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char text[1024] = "";
        glGetShaderInfoLog(shader, sizeof text, nullptr, text);
        std::fprintf(stderr, "glx_floor: a shader did not compile: %s\n", text);
        return 0;
    }
    return shader;
}

// The linked program of two shader texts, attributes 0 and 1 bound to a_position and a_texcoord; 0 when
// it could not be made.
GLuint LinkProgram(const char* vertexSource, const char* fragmentSource)
{
    GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, fragmentSource);
    if (vertex == 0 || fragment == 0) return 0;
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_texcoord");
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        std::fprintf(stderr, "glx_floor: the program did not link\n");
        return 0;
    }
    return program;
}

// The floor's program, in use; 0 when it could not be made.
GLuint UseSpriteProgram()
{
    GLuint program = LinkProgram(VERTEX_SHADER, FRAGMENT_SHADER);
    if (program == 0) return 0;
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "u_scale"), 2.0f / float(BENCH_WIDTH), -2.0f / float(BENCH_HEIGHT));
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
    return program;
}

// The fill-rate floor: each sprite two triangles of a vertex buffer, all drawn by one call with one program,
// one texture and the blending set before the first frame; a frame is the clear, the sprites' new corners
// (they move) written into fresh storage of the buffer, the draw and the swap. The window has no depth
// buffer: a sprite pass needs none, and without one the software renderer sets up and fills these quads on a
// faster path (measured: half the main thread's time a frame); the runner draws into its application
// surface, which has none either.
int Sprites(int count)
{
    SWindow w;
    if (!Open(&w, BENCH_WIDTH, BENCH_HEIGHT, 0)) return 1;
    std::vector<uint8_t> texels(size_t(BENCH_SPRITE) * BENCH_SPRITE * 4);
    for (int y = 0; y < BENCH_SPRITE; y++)
        for (int x = 0; x < BENCH_SPRITE; x++) BenchSpritePixel(x, y, &texels[(size_t(y) * BENCH_SPRITE + x) * 4]);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, BENCH_SPRITE, BENCH_SPRITE, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    GLuint program = UseSpriteProgram();
    if (program == 0) return 1;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, BENCH_WIDTH, BENCH_HEIGHT);
    glClearColor(32.0f / 255.0f, 32.0f / 255.0f, 32.0f / 255.0f, 1.0f);

    struct SBunny {
        float x, y, hs, vs;
    };
    std::vector<SBunny> bunnies(static_cast<size_t>(count));
    for (SBunny& b : bunnies) {
        b.x = float(Place(BENCH_WIDTH - BENCH_SPRITE));
        b.y = float(Place(BENCH_HEIGHT - BENCH_SPRITE));
    }
    for (SBunny& b : bunnies) {
        b.hs = Speed(10.0f) - 5.0f;
        b.vs = Speed(10.0f) - 5.0f;
    }
    // Six corners a sprite (two triangles), each x, y, u, v: on the software renderer one draw of plain
    // triangles measured faster than quads, points or an index buffer over four corners a sprite.
    constexpr int FLOATS = 24;
    std::vector<float> vertices(static_cast<size_t>(count) * FLOATS);
    const GLsizeiptr bytes = GLsizeiptr(vertices.size() * sizeof(float));
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<const void*>(2 * sizeof(float)));

    const char* text = std::getenv("BENCH_SECONDS");
    double seconds = text != nullptr ? std::atof(text) : 3.0;
    double start = 0.0;
    const float side = float(BENCH_SPRITE);
    for (int frame = 1;; ++frame) {
        if (frame == 31) start = Now();
        if (frame > 31 && Now() - start >= seconds) {
            std::printf("bench: %.2f fps\n", double(frame - 32) / (Now() - start));
            std::fflush(stdout);
            break;
        }
        // The runner draws the instance made last first: the sprites go into the buffer from its end.
        float* v = vertices.data() + vertices.size();
        for (SBunny& b : bunnies) {
            if ((b.x < 0.0f && b.hs < 0.0f) || (b.x > BENCH_WIDTH - side && b.hs > 0.0f)) b.hs = -b.hs;
            if ((b.y < 0.0f && b.vs < 0.0f) || (b.y > BENCH_HEIGHT - side && b.vs > 0.0f)) b.vs = -b.vs;
            b.x += b.hs;
            b.y += b.vs;
            const float r = b.x + side, d = b.y + side;
            const float corners[FLOATS] = {b.x, b.y, 0, 0, r, b.y, 1, 0, r, d, 1, 1, b.x, b.y, 0, 0, r, d, 1, 1, b.x, d, 0, 1};
            v -= FLOATS;
            std::memcpy(v, corners, sizeof corners);
        }
        glClear(GL_COLOR_BUFFER_BIT);
        // Fresh storage each frame: the driver never waits for the last frame's draw to let go of it.
        glBufferData(GL_ARRAY_BUFFER, bytes, vertices.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, count * 6);
        if (frame == 30) PrintPixelCheck();
        glXSwapBuffers(w.display, w.window);
    }
    glDeleteBuffers(1, &buffer);
    glDeleteProgram(program);
    glDeleteTextures(1, &texture);
    Close(&w);
    return 0;
}

// The paced floor's scene: a ground plane below the eye from just in front of it to far away, its texture
// repeating 40 times each way, two hedges standing on it to the left and right, and a wall under the
// ground's near part, drawn last, that fails the depth test.
const char* const GROUND_VERTEX_SHADER = R"(
attribute vec3 a_position;
attribute vec2 a_texcoord;
uniform mat4 u_projection;
varying vec2 v_texcoord;
void main()
{
    gl_Position = u_projection * vec4(a_position, 1.0);
    v_texcoord = a_texcoord;
}
)";
const char* const GROUND_FRAGMENT_SHADER = R"(
uniform sampler2D u_texture;
varying vec2 v_texcoord;
void main()
{
    gl_FragColor = vec4(254.0 / 255.0, 1.0, 1.0, 1.0) * texture2D(u_texture, v_texcoord);
}
)";

// Sets up the ground's texture, program and vertex buffer; false when the program could not be made.
bool SetUpGround()
{
    constexpr int SIDE = 128;
    std::vector<uint32_t> texels(SIDE * SIDE);
    for (int i = 0; i < SIDE * SIDE; i++)
        texels[i] = 0xFF000000u | uint32_t((i & 127) * 2) << 8 | uint32_t((i >> 7) * 2) << 16 | uint32_t((i ^ (i >> 7)) & 0x3F);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, SIDE, SIDE, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    GLuint program = LinkProgram(GROUND_VERTEX_SHADER, GROUND_FRAGMENT_SHADER);
    if (program == 0) return false;
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
    // A frustum of near 0.1 and far 100 with the window's shape, as glFrustum builds it (column-major).
    const float n = 0.1f, f = 100.0f, r = 0.1f, t = 0.1f * 544.0f / 960.0f;
    const float projection[16] = {n / r, 0, 0, 0, 0, n / t, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
    glUniformMatrix4fv(glGetUniformLocation(program, "u_projection"), 1, GL_FALSE, projection);
    // Two triangles of ground, two of each hedge along its sides, then two of the hidden wall; each corner
    // x, y, z, u, v.
    const float corners[] = {-30, -0.5f, -0.2f, 0, 0,   30, -0.5f, -0.2f, 40, 0,  30, -0.5f, -90, 40, 40,
                             -30, -0.5f, -0.2f, 0, 0,   30, -0.5f, -90, 40, 40,   -30, -0.5f, -90, 0, 40,
                             -2, -0.5f, -1, 0, 0,       -2, -0.5f, -40, 20, 0,    -2, 0.7f, -40, 20, 1,
                             -2, -0.5f, -1, 0, 0,       -2, 0.7f, -40, 20, 1,     -2, 0.7f, -1, 0, 1,
                             2, -0.5f, -1, 0, 0,        2, -0.5f, -40, 20, 0,     2, 0.7f, -40, 20, 1,
                             2, -0.5f, -1, 0, 0,        2, 0.7f, -40, 20, 1,      2, 0.7f, -1, 0, 1,
                             -3, -2, -5, 0, 0,          3, -2, -5, 4, 0,          3, -1, -60, 4, 4,
                             -3, -2, -5, 0, 0,          3, -1, -60, 4, 4,         -3, -1, -60, 0, 4};
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    return true;
}

// Frame 30's pixels that are not the clear colour.
long CountCovered(int width, int height, const uint8_t clear[3])
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    long covered = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        if (pixels[i] != clear[0] || pixels[i + 1] != clear[1] || pixels[i + 2] != clear[2]) ++covered;
    return covered;
}

int Paced(bool ground)
{
    constexpr int WIDTH = 960, HEIGHT = 544;
    SWindow w;
    if (!Open(&w, WIDTH, HEIGHT, 24, 8)) return 1;
    if (ground && !SetUpGround()) return 1;
    const uint8_t clear[3] = {128, 204, 230};
    glClearColor(clear[0] / 255.0f, clear[1] / 255.0f, clear[2] / 255.0f, 1.0f);
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (int frame = 1;; ++frame) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (ground) glDrawArrays(GL_TRIANGLES, 0, 24);
        if (frame == 30) {
            std::printf("bench: check %ld pixels covered\n", CountCovered(WIDTH, HEIGHT, clear));
            std::fflush(stdout);
        }
        glXSwapBuffers(w.display, w.window);
        deadline.tv_nsec += 1000000000L / 60;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_nsec -= 1000000000L;
            deadline.tv_sec++;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "sprites") == 0) {
        int count = std::atoi(argv[2]);
        if (count < 0 || count > 1000000) {
            std::fprintf(stderr, "glx_floor: the count must be from 0 to 1,000,000\n");
            return 2;
        }
        return Sprites(count);
    }
    if (argc == 3 && std::strcmp(argv[1], "paced") == 0) {
        if (std::strcmp(argv[2], "clear") != 0 && std::strcmp(argv[2], "ground") != 0) {
            std::fprintf(stderr, "glx_floor: paced takes clear or ground\n");
            return 2;
        }
        return Paced(std::strcmp(argv[2], "ground") == 0);
    }
    int width = argc > 2 ? std::atoi(argv[1]) : 960;
    int height = argc > 2 ? std::atoi(argv[2]) : 544;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        std::fprintf(stderr, "glx_floor: the size must be two numbers from 1 to 16384\n");
        return 2;
    }
    SWindow w;
    if (!Open(&w, width, height, 24)) return 1;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glXSwapBuffers(w.display, w.window);
    XSync(w.display, False);  // the server has the frame
    std::printf("first frame\n");
    std::fflush(stdout);
    Close(&w);
    return 0;
}

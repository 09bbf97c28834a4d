// The floors of the benchmarks: what any OpenGL program pays on this machine.
//   glx_floor [WIDTH HEIGHT]   the least a program pays to show its first frame: open the X display, choose
//                              a double-buffered visual, create the context and the window, map it, make
//                              the context current, clear and swap once; then print "first frame" and end
//                              (default 960 x 544). The start-up benchmark times it beside the runner.
//   glx_floor sprites N        the fill-rate floor of the sprite benchmark: the same N soft-edged sprites,
//                              placed and moved as the runner's bunnies, drawn each frame with blending as
//                              one pass of textured quads (a single draw call from one vertex array) in an
//                              800 x 600 window. Frame 30 is read back before it is shown for the check ("bench: check ...",
//                              as the runner prints it); then the frames of BENCH_SECONDS (default 3) are
//                              counted and "bench: F fps" is printed.
#include <GL/gl.h>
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

bool Open(SWindow* w, int width, int height)
{
    w->display = XOpenDisplay(nullptr);
    if (w->display == nullptr) {
        std::fprintf(stderr, "glx_floor: cannot open the X display\n");
        return false;
    }
    int screen = DefaultScreen(w->display);
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 4, GLX_GREEN_SIZE, 4, GLX_BLUE_SIZE, 4,
                        GLX_DEPTH_SIZE, 24, None};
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

int Sprites(int count)
{
    SWindow w;
    if (!Open(&w, BENCH_WIDTH, BENCH_HEIGHT)) return 1;
    std::vector<uint8_t> texels(size_t(BENCH_SPRITE) * BENCH_SPRITE * 4);
    for (int y = 0; y < BENCH_SPRITE; y++)
        for (int x = 0; x < BENCH_SPRITE; x++) BenchSpritePixel(x, y, &texels[(size_t(y) * BENCH_SPRITE + x) * 4]);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, BENCH_SPRITE, BENCH_SPRITE, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, BENCH_WIDTH, BENCH_HEIGHT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, BENCH_WIDTH, BENCH_HEIGHT, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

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
    // Four corners a sprite: x, y, u, v.
    std::vector<float> vertices(static_cast<size_t>(count) * 16);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), vertices.data() + 2);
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
        float* v = vertices.data();
        for (SBunny& b : bunnies) {
            if ((b.x < 0.0f && b.hs < 0.0f) || (b.x > BENCH_WIDTH - side && b.hs > 0.0f)) b.hs = -b.hs;
            if ((b.y < 0.0f && b.vs < 0.0f) || (b.y > BENCH_HEIGHT - side && b.vs > 0.0f)) b.vs = -b.vs;
            b.x += b.hs;
            b.y += b.vs;
            const float quad[16] = {b.x, b.y, 0, 0, b.x + side, b.y, 1, 0, b.x + side, b.y + side, 1, 1, b.x, b.y + side, 0, 1};
            std::memcpy(v, quad, sizeof quad);
            v += 16;
        }
        glClearColor(32.0f / 255.0f, 32.0f / 255.0f, 32.0f / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_QUADS, 0, count * 4);
        if (frame == 30) PrintPixelCheck();
        glXSwapBuffers(w.display, w.window);
    }
    glDeleteTextures(1, &texture);
    Close(&w);
    return 0;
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
    int width = argc > 2 ? std::atoi(argv[1]) : 960;
    int height = argc > 2 ? std::atoi(argv[2]) : 544;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        std::fprintf(stderr, "glx_floor: the size must be two numbers from 1 to 16384\n");
        return 2;
    }
    SWindow w;
    if (!Open(&w, width, height)) return 1;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glXSwapBuffers(w.display, w.window);
    XSync(w.display, False);  // the server has the frame
    std::printf("first frame\n");
    std::fflush(stdout);
    Close(&w);
    return 0;
}

// The least any OpenGL program pays on this machine to show its first frame: open the X display, choose a
// double-buffered visual, create the context and the window, map it, make the context current, clear and
// swap once; then print "first frame" and end. The start-up benchmark times it beside the runner.
//   glx_floor [WIDTH HEIGHT]   (default 960 x 544)
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    int width = argc > 2 ? std::atoi(argv[1]) : 960;
    int height = argc > 2 ? std::atoi(argv[2]) : 544;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        std::fprintf(stderr, "glx_floor: the size must be two numbers from 1 to 16384\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "glx_floor: cannot open the X display\n");
        return 1;
    }
    int screen = DefaultScreen(display);
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 4, GLX_GREEN_SIZE, 4, GLX_BLUE_SIZE, 4,
                        GLX_DEPTH_SIZE, 24, None};
    XVisualInfo* visual = glXChooseVisual(display, screen, attributes);
    if (visual == nullptr) {
        std::fprintf(stderr, "glx_floor: no double-buffered OpenGL visual\n");
        return 1;
    }
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    if (context == nullptr) {
        std::fprintf(stderr, "glx_floor: the OpenGL context could not be created\n");
        return 1;
    }
    Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes windowAttributes = {};
    windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    windowAttributes.event_mask = ExposureMask | StructureNotifyMask;
    Window window = XCreateWindow(display, root, 0, 0, unsigned(width), unsigned(height), 0, visual->depth,
                                  InputOutput, visual->visual, CWColormap | CWEventMask, &windowAttributes);
    XMapWindow(display, window);
    glXMakeCurrent(display, window, context);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glXSwapBuffers(display, window);
    XSync(display, False);  // the server has the frame
    std::printf("first frame\n");
    std::fflush(stdout);

    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XFree(visual);
    XCloseDisplay(display);
    return 0;
}

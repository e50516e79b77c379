// Measures how long a program takes from exec until its window of a given
// title is mapped on the X server, and prints the milliseconds. The program
// is then killed.
//
// usage: time_to_window TITLE COMMAND [ARGS...]   (DISPLAY must be set)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool HasTitle(Display* display, Window window, const char* title) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) {
        return false;
    }
    const bool same = std::strcmp(name, title) == 0;
    XFree(name);
    return same;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: time_to_window TITLE COMMAND [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "time_to_window: cannot open the display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    // Top-level windows are the root's children when no window manager runs;
    // their title may be set just before or after they are mapped.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    for (;;) {
        while (XPending(display) == 0) {
            if (waitpid(child, &status, WNOHANG) == child) {
                std::fprintf(stderr, "time_to_window: the program ended before its window\n");
                return 1;
            }
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) {
                kill(child, SIGKILL);
                std::fprintf(stderr, "time_to_window: no window after 30 s\n");
                return 1;
            }
            usleep(200);
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify) {
            XSelectInput(display, event.xcreatewindow.window, PropertyChangeMask);
        }
        Window window = 0;
        if (event.type == MapNotify) {
            window = event.xmap.window;
        } else if (event.type == PropertyNotify) {
            window = event.xproperty.window;
            XWindowAttributes attrs;
            if (XGetWindowAttributes(display, window, &attrs) == 0 ||
                attrs.map_state != IsViewable) {
                window = 0;
            }
        }
        if (window != 0 && HasTitle(display, window, argv[1])) {
            break;
        }
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.1f\n", std::chrono::duration<double, std::milli>(elapsed).count());
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    XCloseDisplay(display);
    return 0;
}

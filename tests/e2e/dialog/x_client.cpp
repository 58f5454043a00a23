// lumissa-dialog-xclient: what the about box tests need of X beyond xdotool.
//   owner        maps a window, prints its ID and keeps it until standard input closes
//   close WID    asks the window to close as a window manager does (WM_DELETE_WINDOW)
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

int Owner(Display* d) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 20, 20, 400, 300, 0, 0,
                                   BlackPixel(d, DefaultScreen(d)));
    XStoreName(d, w, "owner");
    XMapWindow(d, w);
    XSync(d, False);
    std::printf("%lu\n", w);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

int Close(Display* d, Window w) {
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &ev);
    XSync(d, False);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fputs("lumissa-dialog-xclient: cannot open the display\n", stderr);
        return 2;
    }
    int rc = 2;
    if (argc == 2 && std::strcmp(argv[1], "owner") == 0) {
        rc = Owner(d);
    } else if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
        rc = Close(d, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
    } else {
        std::fputs("usage: lumissa-dialog-xclient owner | close WID\n", stderr);
    }
    XCloseDisplay(d);
    return rc;
}

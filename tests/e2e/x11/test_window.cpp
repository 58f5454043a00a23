// A window for the end-to-end tests to hand to the saver: created and mapped on the display
// of DISPLAY, its ID printed as "DECIMAL 0xHEX", then driven by commands on standard input,
// each answered with "ok" once the server has done it:
//   resize W H   change the size       destroy   destroy the window
//   raise        raise it              focus     give it the keyboard focus
//   pixel X Y    answers with the pixel value there, in hex, instead of "ok"
//   storm N      N resizes in quick succession, ending at the size it had
//   storm N W H  the same, ending at W x H
// The window goes away when standard input ends.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Options {
    int x = 0, y = 0;
    unsigned width = 320, height = 240;
    unsigned long rgb = 0xC04020;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size") == 0) {
            if (std::sscanf(argv[i + 1], "%ux%u", &o.width, &o.height) != 2)
                return false;
        } else if (std::strcmp(argv[i], "--at") == 0) {
            if (std::sscanf(argv[i + 1], "%d,%d", &o.x, &o.y) != 2)
                return false;
        } else if (std::strcmp(argv[i], "--colour") == 0) {
            o.rgb = std::strtoul(argv[i + 1], nullptr, 16);
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

unsigned long Pixel(Display* display, unsigned long rgb) {
    XColor colour = {};
    colour.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 257);
    colour.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 257);
    colour.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
    XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &colour);
    return colour.pixel;
}

void WaitFor(Display* display, Window window, int type) {
    XEvent event;
    do {
        XWindowEvent(display, window, StructureNotifyMask, &event);
    } while (event.type != type);
}

// The window's contents at one point, whoever drew them, in hex.
std::string PixelAt(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    char text[16];
    std::snprintf(text, sizeof text, "%06lx", XGetPixel(image, 0, 0));
    XDestroyImage(image);
    return text;
}

// Resizes that a client can send far faster than a saver can draw: sizes around the window's
// own, the last one the size it started at, or the given one.
void ResizeStorm(Display* display, Window window, unsigned count, unsigned lastWidth = 0,
                 unsigned lastHeight = 0) {
    XWindowAttributes attrs;
    XGetWindowAttributes(display, window, &attrs);
    for (unsigned i = 1; i < count; ++i) {
        XResizeWindow(display, window, attrs.width + 1 + i % 7, attrs.height + 1 + i % 5);
        if (i % 256 == 0)
            XFlush(display);
    }
    if (lastWidth == 0)
        XResizeWindow(display, window, attrs.width, attrs.height);
    else
        XResizeWindow(display, window, lastWidth, lastHeight);
}

// Carries out one command; returns the answer.
std::string RunCommand(Display* display, Window window, const std::string& line) {
    unsigned w, h, n;
    int x, y;
    if (std::sscanf(line.c_str(), "pixel %d %d", &x, &y) == 2) {
        return PixelAt(display, window, x, y);
    } else if (std::sscanf(line.c_str(), "resize %u %u", &w, &h) == 2) {
        XResizeWindow(display, window, w, h);
    } else if (std::sscanf(line.c_str(), "storm %u %u %u", &n, &w, &h) == 3) {
        ResizeStorm(display, window, n, w, h);
    } else if (std::sscanf(line.c_str(), "storm %u", &w) == 1) {
        ResizeStorm(display, window, w);
    } else if (line == "destroy") {
        XDestroyWindow(display, window);
    } else if (line == "raise") {
        XRaiseWindow(display, window);
    } else if (line == "focus") {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    } else {
        return "unknown command";
    }
    XSync(display, False);
    return "ok";
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fputs("usage: lumissa-test-window [--size WxH] [--at X,Y] [--colour RRGGBB]\n",
                   stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("lumissa-test-window: cannot open the display\n", stderr);
        return 1;
    }
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), o.x, o.y, o.width,
                                        o.height, 0, 0, Pixel(display, o.rgb));
    XStoreName(display, window, "lumissa test window");
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    WaitFor(display, window, MapNotify);
    std::printf("%lu 0x%lx\n", window, window);
    std::fflush(stdout);
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        std::string line(buffer, std::strcspn(buffer, "\r\n"));
        std::puts(RunCommand(display, window, line).c_str());
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}

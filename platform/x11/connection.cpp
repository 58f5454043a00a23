#include "connection.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace lumissa::x11 {

namespace {

ErrorTrap* innermostTrap = nullptr;
bool untrapped = false;
char untrappedText[256];
LostConnectionReport lostConnectionReport = nullptr;

// Xlib calls this when the connection breaks and ends the process when it returns, so it ends
// the process itself, without running exit handlers that would talk to the dead server.
int OnIoError(Display* display) {
    std::string line = std::string("lost the connection to the X server ") + DisplayString(display);
    if (lostConnectionReport) {
        lostConnectionReport(line);
    } else {
        std::fprintf(stderr, "lumissa: %s\n", line.c_str());
        std::fflush(stderr);
    }
    _exit(kExitXFailure);
}

}  // namespace

// Keeps the first error outside a trap; no requests may be made from here.
int OnXError(Display* display, XErrorEvent* event) {
    if (innermostTrap) {
        innermostTrap->failed_ = true;
        return 0;
    }
    if (untrapped)
        return 0;
    untrapped = true;
    char name[128];
    XGetErrorText(display, event->error_code, name, sizeof name);
    std::snprintf(untrappedText, sizeof untrappedText, "X error %s, request %d.%d, resource 0x%lx",
                  name, event->request_code, event->minor_code, event->resourceid);
    return 0;
}

Display* OpenDisplay(std::string& problem) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        problem = "no X display: DISPLAY is not set";
        return nullptr;
    }
    Display* display = XOpenDisplay(name);
    if (!display) {
        problem = std::string("cannot open the X display '") + name + "'";
        return nullptr;
    }
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnIoError);
    return display;
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), outer_(innermostTrap) {
    XSync(display_, False);
    innermostTrap = this;
}

ErrorTrap::~ErrorTrap() {
    XSync(display_, False);
    innermostTrap = outer_;
}

bool ErrorTrap::Failed() {
    XSync(display_, False);
    return failed_;
}

void SetLostConnectionReport(LostConnectionReport report) {
    lostConnectionReport = report;
}

bool HaveUntrappedError() {
    return untrapped;
}

std::string DescribeUntrappedError() {
    return untrappedText;
}

}  // namespace lumissa::x11

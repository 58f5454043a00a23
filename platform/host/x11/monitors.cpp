/*
 * Finds the rectangles of the monitors by asking one source after another, from the most detailed
 * to the plainest, until one gives a usable list. The source readers report failure as an empty
 * list, so QueryMonitors falls through without error codes. Name and ParseMonitor turn a rectangle
 * into text and back, which lets it pass to another process as a plain string.
 */
#include "monitors.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace lumissa::host::x11 {

namespace {

// The largest signed 16-bit number, the range of X window coordinates.
constexpr long kMaxExtent = 32767;

// Moves p past the digits it reads, so calls can be chained over one string. At least one digit
// must stand at p, which refuses signs and blanks.
bool ReadNumber(const char*& p, long& value) {
    if (*p < '0' || *p > '9')
        return false;
    for (value = 0; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Checked at each digit, so value is at most 32767 before the next multiplication and a
        // long run of digits can't overflow. "32768" fails at its last digit.
        if (value > kMaxExtent)
            return false;
    }
    return true;
}

bool HasRandr(Display* display, int major, int minor) {
    int event, error, haveMajor, haveMinor;
    if (!XRRQueryExtension(display, &event, &error) ||
        !XRRQueryVersion(display, &haveMajor, &haveMinor)) {
        return false;
    }
    // A higher major version suffices whatever its minor: 2.0 satisfies a request for 1.5.
    return haveMajor > major || (haveMajor == major && haveMinor >= minor);
}

std::vector<Monitor> RandrMonitors(Display* display, Window root) {
    std::vector<Monitor> found;
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; info && i < count; ++i)
        found.push_back({info[i].x, info[i].y, info[i].width, info[i].height});
    if (info)
        XRRFreeMonitors(info);
    return found;
}

std::vector<Monitor> RandrCrtcs(Display* display, Window root) {
    std::vector<Monitor> found;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    for (int i = 0; resources && i < resources->ncrtc; ++i) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        // A CRTC without a mode is switched off and shows no part of the screen.
        if (crtc && crtc->mode != None) {
            found.push_back(
                {crtc->x, crtc->y, static_cast<int>(crtc->width), static_cast<int>(crtc->height)});
        }
        if (crtc)
            XRRFreeCrtcInfo(crtc);
    }
    if (resources)
        XRRFreeScreenResources(resources);
    return found;
}

std::vector<Monitor> XineramaMonitors(Display* display) {
    std::vector<Monitor> found;
    int event, error, count = 0;
    if (!XineramaQueryExtension(display, &event, &error) || !XineramaIsActive(display))
        return found;
    XineramaScreenInfo* screens = XineramaQueryScreens(display, &count);
    for (int i = 0; screens && i < count; ++i) {
        found.push_back({screens[i].x_org, screens[i].y_org, screens[i].width, screens[i].height});
    }
    if (screens)
        XFree(screens);
    return found;
}

}  // namespace

// A 1280 by 1024 monitor to the right of a 1920 wide one is "1280x1024+1920+0".
std::string Monitor::Name() const {
    return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
           std::to_string(y);
}

bool ParseMonitor(const char* text, Monitor& monitor) {
    const char* p = text;
    long w, h, x, y;
    // The chain stops at the first mismatch, so nothing after the terminating NUL is read. On
    // failure monitor keeps its old value.
    if (!ReadNumber(p, w) || *p++ != 'x' || !ReadNumber(p, h) || *p++ != '+' || !ReadNumber(p, x) ||
        *p++ != '+' || !ReadNumber(p, y) || *p != '\0' || w == 0 || h == 0) {
        return false;
    }
    monitor = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
    return true;
}

std::vector<Monitor> DistinctMonitors(const std::vector<Monitor>& monitors) {
    std::vector<Monitor> distinct;
    for (const Monitor& m : monitors) {
        if (m.width > 0 && m.height > 0 &&
            std::find(distinct.begin(), distinct.end(), m) == distinct.end()) {
            distinct.push_back(m);
        }
    }
    return distinct;
}

std::vector<Monitor> QueryMonitors(Display* display) {
    Window root = DefaultRootWindow(display);
    std::vector<Monitor> found;
    if (HasRandr(display, 1, 5))
        found = DistinctMonitors(RandrMonitors(display, root));
    if (found.empty() && HasRandr(display, 1, 2))
        found = DistinctMonitors(RandrCrtcs(display, root));
    if (found.empty())
        found = DistinctMonitors(XineramaMonitors(display));
    // The last resort keeps the result from being empty.
    if (found.empty()) {
        int screen = DefaultScreen(display);
        found.push_back({0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)});
    }
    return found;
}

int WatchMonitors(Display* display) {
    // HasRandr keeps its event base to itself, so the extension is queried again here.
    int event, error;
    if (!HasRandr(display, 1, 2) || !XRRQueryExtension(display, &event, &error))
        return -1;
    XRRSelectInput(display, DefaultRootWindow(display),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    return event;
}

}  // namespace lumissa::host::x11

// The monitors of an X screen, where full screen puts one show each: RandR 1.5's monitors,
// else the active CRTCs of RandR 1.2, else Xinerama's screens, else the screen itself.
// Monitors showing the same part of the screen (clones) are one.
#ifndef LUMISSA_X11_MONITORS_H
#define LUMISSA_X11_MONITORS_H

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace lumissa::host::x11 {

struct Monitor {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    // WxH+X+Y, the monitor's name between the parent and its child.
    std::string Name() const;
    bool operator==(const Monitor&) const = default;
};

// Reads WxH+X+Y, sizes from 1 to 32767 and offsets from 0 to 32767; false for anything else.
bool ParseMonitor(const char* text, Monitor& monitor);

// Keeps the first of monitors that cover the same rectangle, and drops empty ones.
std::vector<Monitor> DistinctMonitors(const std::vector<Monitor>& monitors);

// The monitors of the default screen, in the order the server lists them.
std::vector<Monitor> QueryMonitors(Display* display);

// Asks for the events that tell of monitors changing (none without RandR); the event base of
// RandR, -1 without it.
int WatchMonitors(Display* display);

}  // namespace lumissa::host::x11

#endif

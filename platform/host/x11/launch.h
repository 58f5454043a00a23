// The command line of the Linux saver: the words of the xscreensaver family's protocol
// (--root, --window-id ID) taken out first, the rest read by the screen-saver switch table.
#ifndef LUMISSA_X11_LAUNCH_H
#define LUMISSA_X11_LAUNCH_H

#include <cstdint>
#include <string>

#include "../cmdline.h"

namespace lumissa::host::x11 {

enum class LaunchMode {
    FullScreen,  // /s
    Preview,     // /p ID, /l ID: a child window of ID
    Embedded,    // --root or --window-id: draw into a window handed over by the daemon
    Configure,   // /c, /c:ID or nothing: the about box
    Invalid,     // exit -1
};

// Where an embedded saver draws.
enum class EmbedTarget {
    WindowId,     // the window of --window-id
    Environment,  // XSCREENSAVER_WINDOW, or the root window when it is unset
};

struct Launch {
    LaunchMode mode = LaunchMode::Invalid;
    EmbedTarget target = EmbedTarget::Environment;
    uint64_t window = 0;  // preview parent, --window-id, or configuration owner
    bool hasWindow = false;
    std::string problem;  // for Invalid: what was wrong, for the one line on standard error
};

// Reads the arguments after the program name.
Launch ParseLaunch(int argc, const char* const* argv);

// An X window ID as the daemons write it: decimal, or hexadecimal after 0x; surrounding blanks
// are allowed, nothing else. IDs above 2^32 - 1 are refused.
bool ParseWindowId(const char* text, uint64_t& id);

}  // namespace lumissa::host::x11

#endif

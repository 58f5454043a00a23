// The command line of the Linux saver, the same for the X11 and the Wayland back end. Words
// that begin with "--" are long options, never switches; the words of the xscreensaver
// family's protocol (--root, --window-id ID), the window mode, the choice of back end and the
// X toolkit options that display modes take are whole words; every other word goes to the
// screen-saver switch table.
#ifndef LUMISSA_HOST_LAUNCH_H
#define LUMISSA_HOST_LAUNCH_H

#include <cstdint>
#include <string>

#include "cmdline.h"

namespace lumissa::host {

enum class LaunchMode {
    FullScreen,  // /s
    Preview,     // /p ID, /l ID: a child window of ID
    Embedded,    // --root or --window-id: draw into a window handed over by the daemon
    Window,      // --window: an ordinary top-level window
    Configure,   // /c, /c:ID or nothing: the about box
    Help,        // --help
    Version,     // --version
    Invalid,     // exit -1
};

// The display system asked for on the command line: --x11, --wayland, or neither.
enum class BackendRequest {
    Any,
    X11,
    Wayland,
};

// Where an embedded saver draws.
enum class EmbedTarget {
    WindowId,     // the window of --window-id
    Environment,  // XSCREENSAVER_WINDOW, or the root window when it is unset
};

// -geometry WxH[+X+Y], as X programs take it; the window mode's size and place (on Wayland
// the size only: there the compositor places windows).
struct Geometry {
    static constexpr unsigned kDefaultWidth = 1024;
    static constexpr unsigned kDefaultHeight = 768;
    unsigned width = kDefaultWidth;
    unsigned height = kDefaultHeight;
    bool hasPosition = false;
    bool hasSize = false;
    int x = 0;
    int y = 0;
    bool xFromRight = false;  // -X: the offset counts from the right edge of the screen
    bool yFromBottom = false;
};

struct Launch {
    LaunchMode mode = LaunchMode::Invalid;
    EmbedTarget target = EmbedTarget::Environment;
    uint64_t window = 0;  // preview parent, --window-id, or configuration owner
    bool hasWindow = false;
    BackendRequest backend = BackendRequest::Any;
    std::string display;  // -display DPY; empty: the DISPLAY variable
    Geometry geometry;
    std::string problem;     // for Invalid: what was wrong, for the one line on standard error
    bool showUsage = false;  // for Invalid: the usage follows that line
};

// Reads the arguments after the program name.
Launch ParseLaunch(int argc, const char* const* argv);

// The text of --help.
const char* UsageText();

// An X window ID as the daemons write it: decimal, or hexadecimal after 0x; surrounding blanks
// are allowed, nothing else. IDs above 2^32 - 1 are refused.
bool ParseWindowId(const char* text, uint64_t& id);

// WxH, WxH+X+Y or +X+Y with signed offsets; sizes from 1 to 32767 (the X protocol's limit).
bool ParseGeometry(const char* text, Geometry& geometry);

}  // namespace lumissa::host

#endif

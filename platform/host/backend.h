// Which display system the Linux saver runs on: the X display, the Wayland compositor, or
// none, from the environment and the command line.
#ifndef LUMISSA_HOST_BACKEND_H
#define LUMISSA_HOST_BACKEND_H

#include <string>

#include "launch.h"

namespace lumissa::host {

enum class Backend {
    X11,
    Wayland,
    None,
};

// What the environment offers.
struct DisplayEnvironment {
    bool x11 = false;      // DISPLAY is set
    bool wayland = false;  // WAYLAND_DISPLAY is set, or XDG_RUNTIME_DIR holds wayland-0

    static DisplayEnvironment OfProcess();
};

// --x11 and --wayland choose alone; without them the X display wins, since Wayland sessions
// run X programs too, and the compositor serves when it is all there is. None, with the one
// line that names both, when neither is there.
Backend ChooseBackend(BackendRequest request, const DisplayEnvironment& env, std::string& problem);

}  // namespace lumissa::host

#endif

// The saver's run on a Wayland compositor, for the modes of the command line that Wayland has:
// full screen and the window mode. A preview, embedding and the about box need an X display.
#ifndef LUMISSA_WAYLAND_RUNNER_H
#define LUMISSA_WAYLAND_RUNNER_H

#include "../launch.h"

namespace lumissa::host::wayland {

// Returns the exit code.
int RunSaver(const Launch& launch);

}  // namespace lumissa::host::wayland

#endif

// The saver's run on a Wayland compositor, for the modes of the command line that Wayland has:
// full screen, the window mode and the about box. A preview and embedding need an X display.
#ifndef LUMISSA_WAYLAND_RUNNER_H
#define LUMISSA_WAYLAND_RUNNER_H

#include "../launch.h"

namespace lumissa::host::wayland {

// Returns the exit code.
int RunSaver(const Launch& launch);

// The about box as a window of the compositor, with no owner: Wayland has no windows of
// other programs to own it, so the window of /c:ID is not used. Returns the exit code.
int RunConfiguration(const Launch& launch);

}  // namespace lumissa::host::wayland

#endif

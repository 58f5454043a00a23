// The saver's run on an X display, and the about box, for the modes of the command line.
#ifndef LUMISSA_X11_RUNNER_H
#define LUMISSA_X11_RUNNER_H

#include "../launch.h"

namespace lumissa::host::x11 {

// Full screen, preview or embedded; returns the exit code.
int RunSaver(const Launch& launch);

// The about box, owned by the launch's window if it names one; returns the exit code.
int RunConfiguration(const Launch& launch);

}  // namespace lumissa::host::x11

#endif

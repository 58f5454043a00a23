// The saver's run on an X display, for the modes of the command line.
#ifndef LUMISSA_X11_RUNNER_H
#define LUMISSA_X11_RUNNER_H

#include "../launch.h"

namespace lumissa::host::x11 {

// Full screen, preview or embedded; returns the exit code.
int RunSaver(const Launch& launch);

}  // namespace lumissa::host::x11

#endif

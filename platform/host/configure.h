// The about box of the configuration switch, on the display that the dialog manager shows its
// dialogs on.
#ifndef LUMISSA_HOST_CONFIGURE_H
#define LUMISSA_HOST_CONFIGURE_H

#include "launch.h"

namespace lumissa::host {

// The about box, owned by the launch's window if it names one; returns the exit code.
int RunConfiguration(const Launch& launch);

}  // namespace lumissa::host

#endif

// Full screen on an X screen: this process takes the session's claim and the input (an X
// server lets one client grab the keyboard), and supervises one drawing process per monitor
// (see ../supervisor.h), even where there is one monitor, so that one added later gets its
// show; the children draw and take no input. Input, the focus
// taken away while the grab holds, or the end of a child ends every show together.
#ifndef LUMISSA_X11_OUTPUTS_H
#define LUMISSA_X11_OUTPUTS_H

#include <X11/Xlib.h>

namespace lumissa::host::x11 {

// Returns the exit code; after a close signal the caller ends by it.
int RunOnMonitors(Display* display);

}  // namespace lumissa::host::x11

#endif

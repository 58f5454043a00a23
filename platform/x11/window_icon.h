// The program's icon on an X window, for window managers and task bars.
#ifndef LUMISSA_X11_WINDOW_ICON_H
#define LUMISSA_X11_WINDOW_ICON_H

#include <X11/Xlib.h>

namespace lumissa::x11 {

// Sets _NET_WM_ICON to the program's icon; does nothing when the icon is missing.
void SetProgramIcon(Display* display, Window window);

}  // namespace lumissa::x11

#endif

// The program's icon on an X window, for window managers and task bars.
#ifndef LUMISSA_DIALOG_X11_ICON_H
#define LUMISSA_DIALOG_X11_ICON_H

#include <X11/Xlib.h>

namespace lumissa::dialog {

// Sets _NET_WM_ICON to the program's icon; does nothing when the icon is missing.
void SetProgramIcon(Display* display, Window window);

}  // namespace lumissa::dialog

#endif

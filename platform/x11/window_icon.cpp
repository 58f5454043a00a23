#include "window_icon.h"

#include <X11/Xatom.h>

#include <vector>

#include "dialog/icon.h"

namespace lumissa::x11 {

// _NET_WM_ICON is width, height and the ARGB pixels, each a 32-bit CARDINAL, which Xlib takes
// as a long whatever the size of long.
void SetProgramIcon(Display* display, Window window) {
    dialog::IconImage icon = dialog::LoadIconImage(dialog::kProgramIcon);
    if (icon.argb.empty())
        return;
    std::vector<long> data = {icon.width, icon.height};
    data.insert(data.end(), icon.argb.begin(), icon.argb.end());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<int>(data.size()));
}

}  // namespace lumissa::x11

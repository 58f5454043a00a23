#include "window_icon.h"

#include <X11/Xatom.h>

#include <vector>

#include "dialog/icon.h"

namespace lumissa::x11 {

// _NET_WM_ICON is, for every size of the icon, width, height and the ARGB pixels, each a 32-bit
// CARDINAL, which Xlib takes as a long whatever the size of long. The largest sizes need the
// BIG-REQUESTS extension, which Xlib uses by itself.
void SetProgramIcon(Display* display, Window window) {
    std::vector<long> data;
    for (const dialog::IconImage& icon : dialog::LoadIconImages(dialog::kProgramIcon)) {
        data.push_back(icon.width);
        data.push_back(icon.height);
        data.insert(data.end(), icon.argb.begin(), icon.argb.end());
    }
    if (data.empty())
        return;
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<int>(data.size()));
}

}  // namespace lumissa::x11

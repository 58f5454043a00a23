// The X11 layer that the back end shares with the dialog manager, under the back end's names.
#ifndef LUMISSA_X11_XLIB_H
#define LUMISSA_X11_XLIB_H

#include "connection.h"
#include "pixel_format.h"
#include "presenter.h"
#include "window_icon.h"

namespace lumissa::host::x11 {
using namespace lumissa::x11;
}  // namespace lumissa::host::x11

#endif

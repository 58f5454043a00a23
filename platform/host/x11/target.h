// The X window a saver draws in, for each way the saver runs: a full-screen window of its own,
// a preview child of a given window, a window handed over by a screen-saver daemon, or an
// ordinary top-level window.
#ifndef LUMISSA_X11_TARGET_H
#define LUMISSA_X11_TARGET_H

#include <X11/Xlib.h>

#include <string>

#include "../launch.h"
#include "monitors.h"
#include "xlib.h"

namespace lumissa::host::x11 {

// The class and titles of the saver window, as the screen-saver library names them.
inline constexpr char kSaverClass[] = "WindowsScreenSaverClass";
inline constexpr char kFullScreenTitle[] = "Screen Saver";
inline constexpr char kPreviewTitle[] = "Preview";
// The window mode's title and class.
inline constexpr char kWindowTitle[] = "Lumissa";
inline constexpr char kWindowClass[] = "Lumissa";

struct Target {
    Surface surface;
    int width = 0;
    int height = 0;
    bool ours = false;           // created here, so destroyed at the end
    bool fullScreen = false;     // one monitor's show: stays on top; the parent takes the input
    bool followsResize = false;  // the show starts again at every new size of the window
    bool windowMode = false;     // closed by q, Escape, Ctrl+C and the close request only
    Window parent = 0;           // a preview's parent: the preview takes its size
    Atom deleteWindow = 0;       // WM_DELETE_WINDOW, the window manager's close request
    Cursor blankCursor = 0;
};

// A cursor that shows nothing, for the full-screen saver.
Cursor BlankCursor(Display* display, Window window);

// Makes the window the one full-screen saver of its display; false, with the window of the
// saver that runs already, when another one has the claim.
bool ClaimFullScreen(Display* display, Window window, Window& running);

// A new override-redirect window over one monitor, for the show of that monitor, which leaves
// the input to its parent (outputs.h): black, blank cursor, not yet mapped.
Target CreateFullScreen(Display* display, const Monitor& monitor);

// A child of the given window at (0, 0) with the parent's size, which it follows; false when
// ID is no window.
bool CreatePreview(Display* display, uint64_t parent, Target& target, std::string& problem);

// The window of --window-id, XSCREENSAVER_WINDOW, or the root window; false when the ID names
// no window.
bool OpenEmbedded(Display* display, const Launch& launch, Target& target, std::string& problem);

// An ordinary top-level window of the geometry's size and place, titled "Lumissa", with the
// program's icon; not yet mapped.
Target CreateTopLevel(Display* display, const Geometry& geometry);

// Frees what CreateFullScreen and CreatePreview made, unless the window is gone already.
void ReleaseTarget(Display* display, Target& target, bool windowGone);

}  // namespace lumissa::host::x11

#endif

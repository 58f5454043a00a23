/*
 * Prepares the window for each way of running and records in a Target what the drawing code needs:
 * window, visual, depth, size and which changes to follow. The functions that accept a foreign
 * window ID check it first and trap X errors, since that window can vanish at any moment.
 * ReleaseTarget ends a Target's life and relies on the flags set at its creation to know what
 * belongs to this process.
 */
#include "target.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace lumissa::host::x11 {

namespace {

// The window's attributes, or false when the ID names no window.
bool QueryWindow(Display* display, uint64_t id, XWindowAttributes& attrs) {
    // Zero is None in X, so it is turned down without asking the server.
    if (id == 0)
        return false;
    // An ID that names no window raises BadWindow, and Xlib's default handler would end the
    // process on it.
    ErrorTrap trap(display);
    Status ok = XGetWindowAttributes(display, static_cast<Window>(id), &attrs);
    return !trap.Failed() && ok != 0;
}

std::string NotAWindow(uint64_t id) {
    char text[96];
    // ID 255 gives "255 (0xff) is not a window", so it can be matched with tools that print either
    // form.
    std::snprintf(text, sizeof text, "%llu (0x%llx) is not a window",
                  static_cast<unsigned long long>(id), static_cast<unsigned long long>(id));
    return text;
}

void NameWindow(Display* display, Window window, const char* title,
                const char* windowClass = kSaverClass) {
    // The title is set twice: WM_NAME for older window managers, _NET_WM_NAME in UTF-8 for those
    // that follow the newer convention.
    XStoreName(display, window, title);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                    static_cast<int>(std::strlen(title)));
    // XClassHint has non-const members, but XSetClassHint only reads them, so casting the literals
    // is sound.
    XClassHint hint = {const_cast<char*>("lumissa"), const_cast<char*>(windowClass)};
    XSetClassHint(display, window, &hint);
}

// Black in the window's visual, with any alpha bits set.
unsigned long OpaqueBlack(Visual* visual, int depth) {
    // With alpha bits in the pixel, a plain 0 could show as transparent under a compositor. It
    // remains the fallback for masks that PixelFormat refuses.
    PixelFormat format;
    return format.Init(visual->red_mask, visual->green_mask, visual->blue_mask, depth)
               ? format.Pixel(0)
               : 0;
}

}  // namespace

// The single bit is clear in the mask too, so no pixel is drawn and the colours don't matter. The
// pixmap can go once the cursor exists; the cursor is the caller's to free.
Cursor BlankCursor(Display* display, Window window) {
    static const char kEmpty[1] = {0};
    Pixmap bits = XCreateBitmapFromData(display, window, kEmpty, 1, 1);
    XColor black = {};
    Cursor cursor = XCreatePixmapCursor(display, bits, bits, &black, &black, 0, 0);
    XFreePixmap(display, bits);
    return cursor;
}

// The claim is the ownership of a selection of the display, taken under a server grab, so
// that of savers started together exactly one finds it free. The server gives it up when the
// owner's connection ends, however that ends.
bool ClaimFullScreen(Display* display, Window window, Window& running) {
    Atom selection = XInternAtom(display, "_LUMISSA_SAVER", False);
    // Without the grab, two savers could both read None before either sets the owner, and both
    // would believe they hold the claim.
    XGrabServer(display);
    running = XGetSelectionOwner(display, selection);
    // The selection belongs to this window, so destroying the window also gives up the claim; the
    // caller must keep it for as long as the show runs.
    if (running == None)
        XSetSelectionOwner(display, selection, window, CurrentTime);
    XUngrabServer(display);
    XSync(display, False);
    return running == None;
}

Target CreateFullScreen(Display* display, const Monitor& place) {
    int screen = DefaultScreen(display);
    Window root = RootWindow(display, screen);
    Target t;
    t.width = place.width;
    t.height = place.height;
    t.ours = true;
    t.fullScreen = true;
    t.surface.visual = DefaultVisual(display, screen);
    t.surface.depth = DefaultDepth(display, screen);
    // No input: it comes up to the root window, for the parent.
    XSetWindowAttributes attrs = {};
    // The window manager leaves such a window alone, so it gets no frame and stays exactly over
    // the monitor's rectangle.
    attrs.override_redirect = True;
    attrs.background_pixel = OpaqueBlack(t.surface.visual, t.surface.depth);
    attrs.event_mask = StructureNotifyMask | ExposureMask | VisibilityChangeMask;
    t.surface.window = XCreateWindow(display, root, place.x, place.y, t.width, t.height, 0,
                                     CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
    // Kept in the Target because ReleaseTarget has to free it.
    t.blankCursor = BlankCursor(display, t.surface.window);
    XDefineCursor(display, t.surface.window, t.blankCursor);
    NameWindow(display, t.surface.window, kFullScreenTitle);
    return t;
}

bool CreatePreview(Display* display, uint64_t parent, Target& t, std::string& problem) {
    XWindowAttributes parentAttrs;
    // An InputOnly window can't have a child that draws, so it is refused like an ID that names
    // nothing.
    if (!QueryWindow(display, parent, parentAttrs) || parentAttrs.c_class == InputOnly) {
        problem = NotAWindow(parent);
        return false;
    }
    t.width = parentAttrs.width;
    t.height = parentAttrs.height;
    t.ours = true;
    // The child is created with CopyFromParent, so its visual and depth are the parent's, not the
    // screen's defaults.
    t.surface.visual = parentAttrs.visual;
    t.surface.depth = parentAttrs.depth;
    XSetWindowAttributes attrs = {};
    attrs.background_pixel = OpaqueBlack(t.surface.visual, t.surface.depth);
    attrs.event_mask = StructureNotifyMask | ExposureMask;
    // The parent was there a moment ago but may be destroyed before these requests reach the
    // server.
    ErrorTrap trap(display);
    t.surface.window = XCreateWindow(display, static_cast<Window>(parent), 0, 0, t.width, t.height,
                                     0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWBackPixel | CWEventMask, &attrs);
    NameWindow(display, t.surface.window, kPreviewTitle);
    // Only this client's interest in the parent changes: its size changes come here too.
    XSelectInput(display, static_cast<Window>(parent), StructureNotifyMask);
    // Xlib requests report errors later, so one check after the last of them covers them all.
    if (trap.Failed()) {
        problem = NotAWindow(parent);  // the parent went away meanwhile
        return false;
    }
    t.parent = static_cast<Window>(parent);
    t.followsResize = true;
    return true;
}

bool OpenEmbedded(Display* display, const Launch& launch, Target& t, std::string& problem) {
    uint64_t id = launch.window;
    // With --window-id the ID from the command line stands and the environment isn't read.
    if (launch.target == EmbedTarget::Environment) {
        const char* env = std::getenv("XSCREENSAVER_WINDOW");
        // An empty variable counts as unset. A malformed one is an error and doesn't fall back to
        // the root window.
        if (!env || !*env) {
            id = DefaultRootWindow(display);
        } else if (!ParseWindowId(env, id)) {
            problem = std::string("XSCREENSAVER_WINDOW='") + env + "' is not a window ID";
            return false;
        }
    }
    XWindowAttributes attrs;
    if (!QueryWindow(display, id, attrs) || attrs.c_class == InputOnly) {
        problem = NotAWindow(id);
        return false;
    }
    // The window keeps the visual it was made with, so drawing must adapt to it. The flag ours
    // stays false, and ReleaseTarget therefore leaves the window alone.
    t.surface = {static_cast<Window>(id), attrs.visual, attrs.depth};
    t.width = attrs.width;
    t.height = attrs.height;
    t.followsResize = true;
    // Only this client's interest in the window changes; the daemon keeps its own.
    ErrorTrap trap(display);
    // Several clients may select these two masks on one window; button presses, by contrast, are
    // granted to one client only.
    XSelectInput(display, t.surface.window, StructureNotifyMask | ExposureMask);
    if (trap.Failed()) {
        problem = NotAWindow(id);
        return false;
    }
    return true;
}

namespace {

// A negative offset of -geometry places the window's far edge that far from the screen's.
int Place(int offset, bool fromFar, unsigned size, int screenSize) {
    // On a 1920 wide screen, a 640 wide window with offset 10 from the right starts at 1920 - 640
    // - 10 = 1270. The cast keeps the sum signed, so a window larger than the screen gets a
    // negative start.
    return fromFar ? screenSize - static_cast<int>(size) - offset : offset;
}

// The corner that -geometry counts from, as the window's gravity: a window manager then keeps
// that corner of the frame where the window's own corner would be, as XWMGeometry has it.
int GravityOf(const Geometry& geometry) {
    // A window placed from the right and the top gets NorthEastGravity.
    if (geometry.xFromRight)
        return geometry.yFromBottom ? SouthEastGravity : NorthEastGravity;
    return geometry.yFromBottom ? SouthWestGravity : NorthWestGravity;
}

}  // namespace

Target CreateTopLevel(Display* display, const Geometry& geometry) {
    int screen = DefaultScreen(display);
    Target t;
    t.width = static_cast<int>(geometry.width);
    t.height = static_cast<int>(geometry.height);
    t.ours = true;
    t.followsResize = true;
    t.windowMode = true;
    t.surface.visual = DefaultVisual(display, screen);
    t.surface.depth = DefaultDepth(display, screen);
    int x = Place(geometry.x, geometry.xFromRight, geometry.width, DisplayWidth(display, screen));
    int y =
        Place(geometry.y, geometry.yFromBottom, geometry.height, DisplayHeight(display, screen));
    XSetWindowAttributes attrs = {};
    attrs.background_pixel = OpaqueBlack(t.surface.visual, t.surface.depth);
    attrs.event_mask = KeyPressMask | StructureNotifyMask | ExposureMask;
    t.surface.window = XCreateWindow(display, RootWindow(display, screen), x, y, geometry.width,
                                     geometry.height, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWBackPixel | CWEventMask, &attrs);
    XSizeHints* hints = XAllocSizeHints();
    // The US flags mark values as the user's own choice, which window managers respect more than a
    // program's. Without a given position neither place nor gravity is flagged, so the window
    // manager is free to place the window.
    hints->flags =
        (geometry.hasSize ? USSize : PSize) | (geometry.hasPosition ? USPosition | PWinGravity : 0);
    hints->win_gravity = GravityOf(geometry);
    hints->x = x;
    hints->y = y;
    hints->width = t.width;
    hints->height = t.height;
    XSetWMNormalHints(display, t.surface.window, hints);
    XFree(hints);
    NameWindow(display, t.surface.window, kWindowTitle, kWindowClass);
    // By announcing this protocol the window gets a message when the user closes it, where a
    // window manager might otherwise cut the connection. The atom is kept to recognise that
    // message.
    t.deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, t.surface.window, &t.deleteWindow, 1);
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, so the pid must
    // be widened before its address is passed.
    long pid = static_cast<long>(getpid());
    XChangeProperty(display, t.surface.window, XInternAtom(display, "_NET_WM_PID", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    SetProgramIcon(display, t.surface.window);
    return t;
}

void ReleaseTarget(Display* display, Target& t, bool windowGone) {
    // Destroying a window that is already gone would raise BadWindow, so the caller has to say
    // whether it saw the window end. The cursor is a separate resource and is freed in either
    // case.
    if (t.ours && !windowGone)
        XDestroyWindow(display, t.surface.window);
    if (t.blankCursor)
        XFreeCursor(display, t.blankCursor);
    XSync(display, False);
}

}  // namespace lumissa::host::x11

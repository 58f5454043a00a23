/*
 * Runs a Dialog in a top-level X11 window, from creating the window to destroying it. Run sets the
 * title, hints and owner before mapping, since window managers read them then, and afterwards
 * loops over events. Dispatch turns X events into calls on the dialog, and the presenter copies
 * the dialog's framebuffer to the window when something was painted or exposed. The loop ends once
 * the dialog reports that it has ended, so closing the window is only a request to it. The
 * connection outlives a run and closes with its X11Connection.
 */
#include "dialog/x11_dialog.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "connection.h"
#include "pixel_format.h"
#include "presenter.h"
#include "window_icon.h"

namespace lumissa::dialog {

namespace {

Atom Intern(Display* d, const char* name) {
    return XInternAtom(d, name, False);
}

}  // namespace

// The connection and its error handling are the host's: an X error on a request is kept (or
// caught by an ErrorTrap), a lost connection ends the process with one line.
std::unique_ptr<X11Connection> X11Connection::Open(std::string& problem) {
    Display* d = x11::OpenDisplay(problem);
    if (!d)
        return nullptr;
    // The constructor is private, which rules out std::make_unique; from here the object owns the
    // display.
    return std::unique_ptr<X11Connection>(new X11Connection(d));
}

X11Connection::~X11Connection() {
    XCloseDisplay(display_);
}

namespace {

// Interned once per run, so that Dispatch can compare client messages without asking the server
// again.
struct Atoms {
    Atom protocols, deleteWindow;
};

void SetUtf8Property(Display* d, Window w, const char* name, const std::string& value) {
    XChangeProperty(d, w, Intern(d, name), Intern(d, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value.data()),
                    static_cast<int>(value.size()));
}

// The title as WM_NAME (in the ICCCM's encodings) and as the UTF-8 _NET_WM_NAME.
void SetTitle(Display* d, Window w, const std::string& caption) {
    // Xlib takes the list as non-const char pointers, hence a writable copy with its own
    // terminator.
    std::vector<char> title(caption.begin(), caption.end());
    title.push_back('\0');
    char* list[] = {title.data()};
    XTextProperty name;
    // On any other result the older names stay unset, but the UTF-8 properties below are set
    // either way.
    if (Xutf8TextListToTextProperty(d, list, 1, XStdICCTextStyle, &name) == Success) {
        XSetWMName(d, w, &name);
        XSetWMIconName(d, w, &name);
        XFree(name.value);
    }
    SetUtf8Property(d, w, "_NET_WM_NAME", caption);
    SetUtf8Property(d, w, "_NET_WM_ICON_NAME", caption);
}

// A dialog window for window managers: of one fixed size, a dialog owned by its owner, with
// a title bar but no window menu, close, minimise or maximise button.
void SetWindowHints(Display* d, Window w, int width, int height, Window owner, const Atoms& atoms) {
    XSizeHints* size = XAllocSizeHints();
    size->flags = PMinSize | PMaxSize | PPosition;
    // Equal minimum and maximum sizes are what tell the window manager that the box cannot be
    // resized.
    size->min_width = size->max_width = width;
    size->min_height = size->max_height = height;
    XSetWMNormalHints(d, w, size);
    XFree(size);
    XWMHints wm = {};
    wm.flags = InputHint | StateHint;
    wm.input = True;
    wm.initial_state = NormalState;
    XSetWMHints(d, w, &wm);
    XClassHint cls = {const_cast<char*>("lumissa"), const_cast<char*>("Lumissa")};
    XSetClassHint(d, w, &cls);
    // With this protocol announced, a close arrives as a ClientMessage that the dialog can answer,
    // instead of the window manager cutting the connection.
    Atom protocols[] = {atoms.deleteWindow};
    XSetWMProtocols(d, w, protocols, 1);
    // The first field marks the functions and decorations fields as valid. Xlib expects format 32
    // data as an array of long, even where long has 64 bits; the process ID below is a long for
    // the same reason.
    long motif[5] = {1 | 2, 4 /* move */, 2 | 8 /* border, title */, 0, 0};
    Atom motifAtom = Intern(d, "_MOTIF_WM_HINTS");
    XChangeProperty(d, w, motifAtom, motifAtom, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);
    Atom type = Intern(d, "_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(d, w, Intern(d, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    long pid = static_cast<long>(getpid());
    XChangeProperty(d, w, Intern(d, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    x11::SetProgramIcon(d, w);
    // The modal state is written straight to the property, which works only before the window is
    // mapped; afterwards a window manager expects a client message instead.
    if (owner) {
        XSetTransientForHint(d, w, owner);
        Atom modal = Intern(d, "_NET_WM_STATE_MODAL");
        XChangeProperty(d, w, Intern(d, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&modal), 1);
    }
}

// The owner if it is a live window, with the box's position relative to its top-left
// corner in root coordinates; else no owner and the position on the screen.
Window PlaceBox(Display* d, Window root, uintptr_t owner, int& x, int& y) {
    // X resource IDs use at most 29 bits, so a larger value cannot be a window. Returning early
    // leaves x and y as screen coordinates.
    if (owner == 0 || owner > 0x1FFFFFFF)
        return 0;
    x11::ErrorTrap trap(d);  // a stale owner is no owner
    XWindowAttributes attrs;
    Status ok = XGetWindowAttributes(d, static_cast<Window>(owner), &attrs);
    if (!ok || trap.Failed())
        return 0;
    Window child;
    int rx = 0, ry = 0;
    // For an owner whose corner is at (300, 200) on the root, a position of (10, 20) becomes (310,
    // 220).
    XTranslateCoordinates(d, static_cast<Window>(owner), root, x, y, &rx, &ry, &child);
    x = rx;
    y = ry;
    return static_cast<Window>(owner);
}

}  // namespace

namespace {

// Maps the keys that the dialog is given; 0 marks any other key, which Dispatch drops.
UINT VirtualKey(KeySym sym) {
    switch (sym) {
        case XK_Return:
        case XK_KP_Enter: return VK_RETURN;
        case XK_space: return VK_SPACE;
        case XK_Escape: return VK_ESCAPE;
        case XK_Tab:
        case XK_ISO_Left_Tab: return VK_TAB;
        default: return 0;
    }
}

// Hands one event to the dialog; answers whether the window must be drawn again.
bool Dispatch(Display* d, Window w, const XEvent& ev, Dialog& dialog, const Atoms& atoms) {
    switch (ev.type) {
        // The count tells how many Expose events still follow; the whole picture is presented at
        // once, so the last one is enough.
        case Expose: return ev.xexpose.count == 0;
        // X refuses the focus to a window that is not viewable, so this waits for the mapping.
        case MapNotify: XSetInputFocus(d, w, RevertToParent, CurrentTime); return false;
        case KeyPress: {
            // XLookupKeysym takes a non-const event, hence the copy. Index 0 gives the unshifted
            // symbol, so Shift has to be taken from the state mask.
            XKeyEvent key = ev.xkey;
            KeySym sym = XLookupKeysym(&key, 0);
            if (UINT vk = VirtualKey(sym)) {
                dialog.KeyDown(vk, (key.state & ShiftMask) || sym == XK_ISO_Left_Tab);
            }
            return false;
        }
        case KeyRelease: {
            XKeyEvent key = ev.xkey;
            if (UINT vk = VirtualKey(XLookupKeysym(&key, 0)))
                dialog.KeyUp(vk);
            return false;
        }
        case ButtonPress:
            if (ev.xbutton.button == Button1)
                dialog.ButtonDown(ev.xbutton.x, ev.xbutton.y);
            return false;
        case ButtonRelease:
            if (ev.xbutton.button == Button1)
                dialog.ButtonUp(ev.xbutton.x, ev.xbutton.y);
            return false;
        case MotionNotify: dialog.MouseMove(ev.xmotion.x, ev.xmotion.y); return false;
        case FocusOut:
            // Other modes come from keyboard grabs, such as a window manager's shortcuts, and do
            // not count as losing the focus.
            if (ev.xfocus.mode == NotifyNormal)
                dialog.FocusLost();
            return false;
        case ClientMessage:
            if (ev.xclient.message_type == atoms.protocols &&
                static_cast<Atom>(ev.xclient.data.l[0]) == atoms.deleteWindow) {
                dialog.CloseRequest();
            }
            return false;
        default: return false;
    }
}

}  // namespace

INT_PTR X11Connection::Run(Dialog& dialog, const DialogTemplate& dlg, uintptr_t owner) {
    Display* d = display_;
    int screen = DefaultScreen(d);
    Window root = RootWindow(d, screen);
    x11::Surface surface = {0, DefaultVisual(d, screen), DefaultDepth(d, screen)};
    x11::PixelFormat format;
    // Checked before any window exists, so the failure return has nothing to undo.
    if (!format.Init(surface.visual->red_mask, surface.visual->green_mask,
                     surface.visual->blue_mask, surface.depth)) {
        std::fputs("lumissa: the X display has no true-colour visual\n", stderr);
        return -1;
    }
    int width = dialog.ClientWidth(), height = dialog.ClientHeight();
    // Horizontal dialog units are quarters of the base width, vertical ones eighths of the base
    // height.
    int x = DialogUnitsToPixels(dlg.x, dialog.BaseUnitX(), 4);
    int y = DialogUnitsToPixels(dlg.y, dialog.BaseUnitY(), 8);
    Window ownerWindow = PlaceBox(d, root, owner, x, y);
    XSetWindowAttributes attrs = {};
    // The server fills newly exposed areas with this colour until the framebuffer is presented.
    attrs.background_pixel = format.Pixel(kFaceColour);
    attrs.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                       ButtonReleaseMask | PointerMotionMask | StructureNotifyMask |
                       FocusChangeMask;
    Window w = XCreateWindow(d, root, x, y, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWBackPixel | CWEventMask, &attrs);
    Atoms atoms = {Intern(d, "WM_PROTOCOLS"), Intern(d, "WM_DELETE_WINDOW")};
    SetTitle(d, w, dialog.Caption());
    SetWindowHints(d, w, width, height, ownerWindow, atoms);
    Bool detectable = False;
    // Without this, a held key sends a release before every repeated press, and the dialog would
    // see KeyUp while the key is still down.
    XkbSetDetectableAutoRepeat(d, True, &detectable);
    surface.window = w;
    {
        // The inner scope destroys the presenter while its window still exists.
        x11::Presenter presenter(d, surface, dialog.Fb());
        XMapRaised(d, w);
        while (!dialog.Ended()) {
            XEvent ev;
            XNextEvent(d, &ev);
            bool expose = Dispatch(d, w, ev, dialog, atoms);
            // Paint stands first so that it also runs on an expose; the other way round, || would
            // skip it and present a stale picture.
            if ((dialog.Paint() || expose) && !dialog.Ended()) {
                presenter.Present(0, dialog.Fb().Height());
                XFlush(d);
            }
        }
    }
    XDestroyWindow(d, w);
    // The connection stays open, so without a sync the destroy request could wait in Xlib's buffer
    // and leave the box on the screen.
    XSync(d, False);
    return dialog.Result();
}

}  // namespace lumissa::dialog

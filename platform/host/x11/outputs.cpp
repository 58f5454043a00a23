#include "outputs.h"

#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <set>
#include <string>

#include "../closing.h"
#include "../real_clock.h"
#include "../supervisor.h"
#include "input.h"
#include "monitors.h"
#include "target.h"

namespace lumissa::host::x11 {

namespace {

// While the grab holds, keys go to it wherever the focus is; someone moving the focus (a lock
// screen, say) is the loss of focus that closes the saver.
bool TakesFocus(const XFocusChangeEvent& e) {
    return e.mode == NotifyWhileGrabbed || e.mode == NotifyUngrab;
}

class MonitorsWatcher : public OutputWatcher {
  public:
    explicit MonitorsWatcher(Display* display)
        : display_(display),
          root_(DefaultRootWindow(display)),
          cursor_(BlankCursor(display, root_)),
          grabber_(display, root_, cursor_),
          randrEvent_(WatchMonitors(display)) {
        // Input on the children's windows, which select none, comes up to the root window: it
        // reaches this process even where the grabs could not be had. Only one client may
        // select button presses on a window, and a window manager may have them.
        XSelectInput(display_, root_, FocusChangeMask | KeyPressMask | PointerMotionMask);
        {
            ErrorTrap trap(display_);
            XSelectInput(display_, root_,
                         FocusChangeMask | KeyPressMask | PointerMotionMask | ButtonPressMask);
        }
        Window root, child;
        int x, y, winX, winY;
        unsigned mask;
        if (XQueryPointer(display_, root_, &root, &child, &x, &y, &winX, &winY, &mask))
            rule_.StartPointerAt(x, y);
    }
    ~MonitorsWatcher() override {
        XUngrabKeyboard(display_, CurrentTime);
        XUngrabPointer(display_, CurrentTime);
        XFreeCursor(display_, cursor_);
        XSync(display_, False);
    }

    int Fd() const override { return ConnectionNumber(display_); }
    int TimeoutMs() override { return static_cast<int>(grabIn_); }

    Verdict Handle(Supervisor& shows, bool) override {
        if (!started_) {
            started_ = true;
            if (!Follow(shows))
                return Verdict::Failed;
        }
        grabIn_ = grabber_.Attempt(clock_.NowMs());
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (Closes(event))
                return Verdict::Closed;
        }
        if (HaveUntrappedError()) {
            shows.Say(DescribeUntrappedError());
            return Verdict::Failed;
        }
        if (changed_ && !Follow(shows))
            return Verdict::Failed;
        XFlush(display_);
        return Verdict::Go;
    }

  private:
    bool Closes(XEvent& event) {
        if (randrEvent_ >= 0 && (event.type == randrEvent_ + RRScreenChangeNotify ||
                                 event.type == randrEvent_ + RRNotify)) {
            XRRUpdateConfiguration(&event);
            changed_ = true;
            return false;
        }
        switch (event.type) {
            case KeyPress: return rule_.Closes(WM_KEYDOWN, event.xkey.keycode, 0, 0);
            case ButtonPress: return rule_.Closes(WM_LBUTTONDOWN, 0, 0, 0);
            case MotionNotify:
                return rule_.Closes(WM_MOUSEMOVE, 0, event.xmotion.x_root, event.xmotion.y_root);
            case FocusIn:
            case FocusOut:
                return TakesFocus(event.xfocus) && rule_.Closes(WM_ACTIVATEAPP, FALSE, 0, 0);
            default: return false;
        }
    }

    // The monitors now: a show for each new one, none for those gone (a monitor of a new size
    // or place is a new one).
    bool Follow(Supervisor& shows) {
        changed_ = false;
        std::vector<std::string> now;
        for (const Monitor& m : QueryMonitors(display_))
            now.push_back(m.Name());
        return shows.Follow(now);
    }

    Display* display_;
    Window root_;
    Cursor cursor_;
    Grabber grabber_;
    CloseRule rule_;
    RealClock clock_;
    int randrEvent_;
    int64_t grabIn_ = 0;
    bool started_ = false;
    bool changed_ = false;
};

}  // namespace

namespace {

// The show whose lines this process passes on, and once it has ended the lines it wrote: the
// connection may be found lost while the shows run, or after they ended (the children saw it
// first), when the grab is let go or the display closed.
Supervisor* reporting = nullptr;
std::set<std::string> said;

void ReportLostConnection(const std::string& line) {
    if (reporting) {
        reporting->SayAfterChildren(line);
    } else if (said.count(line) == 0) {
        std::fprintf(stderr, "lumissa: %s\n", line.c_str());
        std::fflush(stderr);
    }
}

}  // namespace

int RunOnMonitors(Display* display) {
    // The claim's owner is a window that is never shown.
    Window owner = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, InputOnly,
                                 CopyFromParent, 0, nullptr);
    Window running;
    if (!ClaimFullScreen(display, owner, running)) {
        XRaiseWindow(display, running);
        XDestroyWindow(display, owner);
        XSync(display, False);
        return 0;
    }
    int code;
    {
        Supervisor shows;
        reporting = &shows;
        SetLostConnectionReport(ReportLostConnection);
        MonitorsWatcher watcher(display);
        code = Supervise(watcher, shows);
        said = shows.Said();
        reporting = nullptr;
    }
    XDestroyWindow(display, owner);
    XSync(display, False);
    return code;
}

}  // namespace lumissa::host::x11

#include "input.h"

#include <X11/keysym.h>

#include <cstdio>

#include "../host.h"

namespace lumissa::host::x11 {

namespace {

// Wheel and side buttons are buttons too: any press is a button press.
UINT ButtonMessage(unsigned button) {
    switch (button) {
        case Button2: return WM_MBUTTONDOWN;
        case Button3: return WM_RBUTTONDOWN;
        default: return WM_LBUTTONDOWN;
    }
}

// Our own grab moves the focus with mode NotifyGrab, and focus moving to a child of the
// window is no loss; anything else that takes the focus away deactivates the saver,
// including the end of the keyboard grab (NotifyUngrab), which only happens when the grab
// is broken.
bool LosesFocus(const XFocusChangeEvent& e) {
    return e.mode != NotifyGrab && e.detail != NotifyInferior;
}

}  // namespace

bool ClosesWindowMode(const XEvent& event, Atom deleteWindow) {
    if (event.type == ClientMessage) {
        return event.xclient.format == 32 &&
               static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow;
    }
    if (event.type != KeyPress)
        return false;
    XKeyEvent key = event.xkey;
    KeySym sym = XLookupKeysym(&key, 0);
    return sym == XK_q || sym == XK_Escape || (sym == XK_c && (key.state & ControlMask));
}

SaverMessage PointerAt(int rootX, int rootY) {
    return {WM_MOUSEMOVE, 0, PointerParam(rootX, rootY)};
}

bool InputTranslator::Translate(const XEvent& event, SaverMessage& out) {
    switch (event.type) {
        case KeyPress: out = {WM_KEYDOWN, event.xkey.keycode, 0}; return true;
        case ButtonPress:
            out = {ButtonMessage(event.xbutton.button), 0,
                   PointerParam(event.xbutton.x, event.xbutton.y)};
            return true;
        case MotionNotify: out = PointerAt(event.xmotion.x_root, event.xmotion.y_root); return true;
        case FocusIn: focused_ = true; return false;
        case FocusOut:
            if (!focused_ || !LosesFocus(event.xfocus))
                return false;
            focused_ = false;
            out = {WM_ACTIVATEAPP, FALSE, 0};
            return true;
        default: return false;
    }
}

int64_t Grabber::Attempt(int64_t nowMs) {
    if ((keyboard_ && pointer_) || attempts_ >= kAttempts)
        return -1;
    if (nowMs < nextMs_)
        return nextMs_ - nowMs;
    if (!keyboard_) {
        keyboard_ = XGrabKeyboard(display_, window_, True, GrabModeAsync, GrabModeAsync,
                                  CurrentTime) == GrabSuccess;
    }
    if (!pointer_) {
        unsigned mask = ButtonPressMask | PointerMotionMask;
        pointer_ = XGrabPointer(display_, window_, True, mask, GrabModeAsync, GrabModeAsync, None,
                                cursor_, CurrentTime) == GrabSuccess;
    }
    ++attempts_;
    if (keyboard_ && pointer_)
        return -1;
    if (attempts_ >= kAttempts) {
        std::fprintf(stderr, "lumissa: could not grab the %s; running without the grab\n",
                     keyboard_  ? "pointer"
                     : pointer_ ? "keyboard"
                                : "keyboard and pointer");
        return -1;
    }
    nextMs_ = nowMs + kRetryMs;
    return kRetryMs;
}

}  // namespace lumissa::host::x11

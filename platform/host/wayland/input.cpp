/*
 * Turns seat events into window messages for EventLoop to send. The pointer position is stored on
 * motion, because button and wheel events come without one and reuse it.
 */
#include "input.h"

#include <linux/input-event-codes.h>

#include "../host.h"

namespace lumissa::host::wayland {

SaverMessage SeatInput::PointerAt(int x, int y) {
    x_ = x;
    y_ = y;
    return {WM_MOUSEMOVE, 0, Position()};
}

LPARAM SeatInput::Position() const {
    return PointerParam(x_, y_);
}

SaverMessage SeatInput::ButtonPressed(uint32_t button) const {
    switch (button) {
        case BTN_RIGHT: return {WM_RBUTTONDOWN, 0, Position()};
        case BTN_MIDDLE: return {WM_MBUTTONDOWN, 0, Position()};
        default: return {WM_LBUTTONDOWN, 0, Position()};
    }
}

SaverMessage SeatInput::WheelTurned() const {
    return {WM_LBUTTONDOWN, 0, Position()};
}

SaverMessage SeatInput::KeyPressed(uint32_t key) const {
    return {WM_KEYDOWN, key, 0};
}

// Clearing focused_ makes a second leave, with no enter between, return false and keep out
// untouched.
bool SeatInput::KeyboardLeft(SaverMessage& out) {
    if (!focused_)
        return false;
    focused_ = false;
    out = {WM_ACTIVATEAPP, FALSE, 0};
    return true;
}

bool ClosesWindowMode(xkb_keysym_t symbol, bool controlDown) {
    switch (symbol) {
        case XKB_KEY_q:
        case XKB_KEY_Q:
        case XKB_KEY_Escape: return true;
        // A plain c gives false; with Control held it ends the show.
        case XKB_KEY_c:
        case XKB_KEY_C: return controlDown;
        default: return false;
    }
}

}  // namespace lumissa::host::wayland

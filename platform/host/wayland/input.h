// Input on the Wayland back end: what the seat reports, in surface pixels, Linux button codes
// and key symbols, becomes the window messages that Windows sends (what closes the saver is
// DefScreenSaverProc's rule, the same on every back end), and the keys of the window mode.
#ifndef LUMISSA_WAYLAND_INPUT_H
#define LUMISSA_WAYLAND_INPUT_H

#include <windows.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>

namespace lumissa::host::wayland {

struct SaverMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class SeatInput {
  public:
    // The pointer came over the saver's surface, or moved over it: both are motion, and
    // distances count from where the pointer first came.
    SaverMessage PointerAt(int x, int y);
    // A button pressed (a code of <linux/input-event-codes.h>, as wl_pointer.button has it);
    // the side buttons are left buttons, as the X11 back end has them.
    SaverMessage ButtonPressed(uint32_t button) const;
    // The wheel turned, or a touchpad scrolled: a button too, as on X11.
    SaverMessage WheelTurned() const;
    SaverMessage KeyPressed(uint32_t key) const;
    void KeyboardEntered() { focused_ = true; }
    bool KeyboardFocused() const { return focused_; }
    // The keyboard's focus went elsewhere: deactivation, but only after the surface had it.
    bool KeyboardLeft(SaverMessage& out);

  private:
    LPARAM Position() const;

    bool focused_ = false;
    int x_ = 0;
    int y_ = 0;
};

// Window mode: whether a key ends the show. q, Q, Escape and Ctrl+C do; other input is only
// watched.
bool ClosesWindowMode(xkb_keysym_t symbol, bool controlDown);

}  // namespace lumissa::host::wayland

#endif

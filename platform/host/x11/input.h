// Input of the full-screen window: X events become the window messages that Windows sends
// (what closes the saver is DefScreenSaverProc's rule, the same on every back end), and the
// keyboard and pointer grabs, retried for a while when another client holds them.
#ifndef LUMISSA_X11_INPUT_H
#define LUMISSA_X11_INPUT_H

#include <windows.h>
#include <X11/Xlib.h>

#include <cstdint>

namespace lumissa::host::x11 {

struct SaverMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class InputTranslator {
  public:
    // False for events that are no input for the saver.
    bool Translate(const XEvent& event, SaverMessage& out);

  private:
    // Focus lost counts only after the window had it (by the grab or otherwise).
    bool focused_ = false;
};

// Window mode: whether the event ends the show. q, Q, Escape and Ctrl+C do, and the window
// manager's close request (WM_DELETE_WINDOW); other input is only watched.
bool ClosesWindowMode(const XEvent& event, Atom deleteWindow);

// The pointer position as the first WM_MOUSEMOVE: distances count from here.
SaverMessage PointerAt(int rootX, int rootY);

class Grabber {
  public:
    static constexpr int64_t kRetryMs = 100;
    static constexpr int kAttempts = 50;

    Grabber(Display* display, Window window, Cursor cursor)
        : display_(display), window_(window), cursor_(cursor) {}

    // Tries to take the grabs not held yet when an attempt is due. Returns the milliseconds
    // until the next attempt, or -1 when both are held or the attempts are used up.
    int64_t Attempt(int64_t nowMs);

  private:
    Display* display_;
    Window window_;
    Cursor cursor_;
    bool keyboard_ = false;
    bool pointer_ = false;
    int attempts_ = 0;
    int64_t nextMs_ = 0;
};

}  // namespace lumissa::host::x11

#endif

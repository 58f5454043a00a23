// The rule that closes a full-screen saver, shared by every back end of the host, Win32
// included: which messages end the saver, and how far the pointer may move.
#ifndef LUMISSA_CLOSING_H
#define LUMISSA_CLOSING_H

#include <windows.h>

namespace lumissa::host {

class CloseRule {
  public:
    // Pointer motion of more than this many pixels, horizontal plus vertical distance from
    // where the pointer started, closes the saver.
    static constexpr int kMotionAllowed = 4;

    // Distances count from here; without it, from the first position seen.
    void StartPointerAt(int x, int y);

    // Whether the message ends a full-screen saver: a key, a mouse button, a power event,
    // deactivation, or the pointer gone too far. For WM_MOUSEMOVE, x and y are the pointer's
    // position on the screen.
    bool Closes(UINT message, WPARAM wParam, int x, int y);

  private:
    bool MovedFar(int x, int y);

    bool havePointer_ = false;
    int startX_ = 0;
    int startY_ = 0;
};

}  // namespace lumissa::host

#endif

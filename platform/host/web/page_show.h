// The show of the page's worker: the saver window at the canvas's size on the page's clock,
// its picture posted to the page as it is drawn; or, for tests, the first ticks of the show on
// the virtual clock.
#ifndef LUMISSA_WEB_PAGE_SHOW_H
#define LUMISSA_WEB_PAGE_SHOW_H

#include "host/closing.h"
#include "host/host.h"
#include "row_poster.h"
#include "web_clock.h"

namespace lumissa::host::web {

class PageShow {
  public:
    PageShow(int width, int height);
    ~PageShow();
    PageShow(const PageShow&) = delete;
    PageShow& operator=(const PageShow&) = delete;

    // Delivers the timer if it is due and posts what the tick drew; returns the milliseconds
    // until the timer is due next, or -1 when no timer runs.
    int Step();
    // The timer ticks delivered since the show started.
    int Ticks() const { return ticks_; }
    // The show starts again at a new size, as when the window of a saver is resized.
    void Resize(int width, int height);

  private:
    WebClock clock_;
    Host host_;
    RowPoster poster_;
    int ticks_ = 0;
};

// What the page tells the worker of its input in full screen.
enum class PageInput { Key = 0, Button = 1, Motion = 2, Deactivation = 3 };

// The saver's closing rule on the page's input: whether it leaves full screen. x and y are the
// pointer's position on the screen; detail is the mouse button (0 left, 1 middle, 2 right,
// others extra buttons).
bool LeavesFullScreen(CloseRule& rule, PageInput input, int detail, int x, int y);

// Draws ticks ticks of the show at the given size on the virtual clock, as fast as they draw,
// then posts the picture. Returns false if the show stopped before.
bool DrawTicks(int width, int height, int ticks);

}  // namespace lumissa::host::web

#endif

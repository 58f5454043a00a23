// The message loop of the X11 host on a real clock: X events and close signals are handled
// between drawings, and every few milliseconds while one runs, and the saver timer's WM_TIMER
// comes when it is due. The loop sleeps in poll() on the X connection and the signal pipe for
// the time to the next expiry.
#ifndef LUMISSA_X11_EVENT_LOOP_H
#define LUMISSA_X11_EVENT_LOOP_H

#include <X11/Xlib.h>

#include "../host.h"
#include "../real_clock.h"
#include "input.h"
#include "xlib.h"
#include "target.h"

namespace lumissa::host::x11 {

// The loop is the drawing's hook too: it shows the rows drawn so far through the presenter,
// tells the close watchdog that the drawing moves on, and reads the input meanwhile, so that
// closing ends the drawing at once.
class EventLoop : public gdi::DrawHook {
  public:
    EventLoop(Display* display, Target& target, Host& host, Presenter& presenter);
    ~EventLoop() override;
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Runs until the saver window is destroyed; returns the exit code.
    int Run();
    // Whether the X window was destroyed by someone else (a preview's parent going away).
    bool WindowGone() const { return gone_; }
    void OnDrawing() override;

  private:
    void Start();
    void DrainEvents();
    void ReadEvents();
    void HandleEvent(XEvent& event);
    void Restart(int width, int height);
    bool RunDueTimer();
    void Wait();
    void Send(const SaverMessage& m) { host_.Send(m.message, m.wParam, m.lParam); }

    Display* display_;
    Target& target_;
    Host& host_;
    Presenter& presenter_;
    InputTranslator input_;
    InputPacer inputPacer_;
    bool gone_ = false;
    bool mapped_ = false;
    // The last size of a burst of configure events, acted on once the burst is drained.
    bool resizePending_ = false;
    int pendingWidth_ = 0;
    int pendingHeight_ = 0;
};

}  // namespace lumissa::host::x11

#endif

// The message loop of the Wayland host on a real clock: the compositor's events and close
// signals are handled between drawings, and every few milliseconds while one runs, and the
// saver timer's WM_TIMER comes when it is due. The loop sleeps in poll() on the connection and
// the signal pipe for the time to the next expiry.
#ifndef LUMISSA_WAYLAND_EVENT_LOOP_H
#define LUMISSA_WAYLAND_EVENT_LOOP_H

#include "../focus_vote.h"
#include "../host.h"
#include "connection.h"
#include "input.h"
#include "presenter.h"
#include "seat.h"
#include "toplevel.h"

namespace lumissa::host::wayland {

// How the saver window behaves: full screen, input closes it; in a window of its own, only
// its own keys and the close request end the show.
struct LoopMode {
    bool fullScreen = false;
    // The size when the compositor leaves it to the client.
    int defaultWidth = 0;
    int defaultHeight = 0;
    // A show under a parent on several outputs: the channel its keyboard focus is reported on
    // (see ../focus_vote.h), and losing the focus closes nothing by itself; -1 without one.
    int focusChannel = -1;
};

// The loop is the drawing's hook too: it shows the rows drawn so far through the presenter,
// tells the close watchdog that the drawing moves on, and reads the compositor's events
// meanwhile, so that closing ends the drawing at once. It takes the seat's input, and answers
// the parent's questions about the focus, between drawings and while one is drawn.
class EventLoop : public gdi::DrawHook, public InputHandler {
  public:
    EventLoop(Connection& connection, Toplevel& toplevel, Presenter& presenter, Host& host,
              LoopMode mode);
    ~EventLoop() override;
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Waits for the first configure, makes the saver window at its size and runs until the
    // window is destroyed; returns the exit code.
    int Run();
    void OnDrawing() override;

    void PointerAt(int x, int y) override;
    void ButtonPressed(uint32_t button) override;
    void WheelTurned() override;
    void KeyboardEntered() override;
    void KeyboardLeft() override;
    void KeyPressed(uint32_t key, xkb_keysym_t symbol, bool controlDown) override;

  private:
    bool Start();
    void Pump(int timeoutMs);
    int Read(int timeoutMs);
    void AnswerFocusQuestions();
    void ApplyConfigure();
    void Restart(int width, int height);
    bool RunDueTimer();
    int TimeToTimer();
    int Fail(const std::string& problem);
    void Send(const SaverMessage& m);

    Connection& connection_;
    Toplevel& toplevel_;
    Presenter& presenter_;
    Host& host_;
    LoopMode mode_;
    SeatInput input_;
    InputPacer inputPacer_;
    FocusChannel focus_;
    Seat seat_;
};

}  // namespace lumissa::host::wayland

#endif

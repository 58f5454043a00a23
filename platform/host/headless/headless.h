// The headless back end: a virtual clock that jumps to the next timer expiry, so a show runs
// in the time its drawing takes and the same size always gives the same frames.
#ifndef LUMISSA_HEADLESS_H
#define LUMISSA_HEADLESS_H

#include "../host.h"

namespace lumissa::host {

class VirtualClock : public Clock {
  public:
    int64_t NowMs() override { return now_; }
    void Set(int64_t ms) { now_ = ms; }

  private:
    int64_t now_ = 0;
};

// A saver window on the virtual clock. Window creation is at time 0.
class HeadlessSaver {
  public:
    HeadlessSaver(int width, int height, bool preview = false);
    ~HeadlessSaver();

    Host& GetHost() { return host_; }
    SaverWindow& Window() { return *host_.Saver(); }
    int64_t Now() { return clock_.NowMs(); }

    // Moves the clock to the next timer expiry and delivers WM_TIMER; false when no timer runs.
    bool Tick();
    // Destroys the window (WM_DESTROY) unless it is gone already; returns the exit code.
    int Close();

  private:
    VirtualClock clock_;
    Host host_;
};

}  // namespace lumissa::host

#endif

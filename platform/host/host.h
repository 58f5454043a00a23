// The screen-saver host of the Linux build: the saver window, its one timer, message dispatch
// to ScreenSaverProc and the closing rules of DefScreenSaverProc. Back ends (headless, X11)
// supply the clock and the events; everything here is the same for all of them.
#ifndef LUMISSA_HOST_H
#define LUMISSA_HOST_H

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "../gdi/gdi.h"
#include "closing.h"

namespace lumissa::host {

// The largest surface there is to draw: the render tool's size limits, which the saver's
// surface shares, so that what it holds is bounded by what can be shown.
inline constexpr int kMaxSurfaceSide = 65536;
inline constexpr int64_t kMaxSurfaceArea = int64_t{1} << 28;

struct SurfaceSize {
    int width;
    int height;
};

// The client size of a saver window whose target is width x height: the target's own size
// within the limits; beyond them the largest size of the same proportions within them, which
// the show is drawn at in the target's top-left corner, black elsewhere. Drawn, not refused: a
// preview's parent or a daemon's window may grow at any time, and the saver goes on.
SurfaceSize CapSurface(int width, int height);

// Thrown through a drawing under way when the saver closes, to end it at once: the renderer
// and the drawing calls unwind to the host, which delivered the tick that draws.
struct DrawingEnded {};

// How often a drawing hook reads the input that came meanwhile: often enough that a close
// comes promptly, seldom enough to cost the drawing nothing.
class InputPacer {
  public:
    static constexpr std::chrono::milliseconds kInterval{4};
    // Whether an interval has passed since the last time this said yes.
    bool Due();

  private:
    std::chrono::steady_clock::time_point last_;
};

// Milliseconds on the clock that drives the timers.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual int64_t NowMs() = 0;
};

// Tells a back end what the host does, for timelines and presentation.
class HostObserver {
  public:
    virtual ~HostObserver() = default;
    virtual void OnTimerArmed(UINT /*delay*/) {}
    virtual void OnTimerKilled() {}
};

// A Win32 window timer: periodic until killed, re-armed afresh by SetTimer.
struct WindowTimer {
    bool running = false;
    UINT_PTR id = 0;
    UINT delay = 0;
    int64_t due = 0;
};

class SaverWindow : public gdi::Window {
  public:
    SaverWindow(int width, int height, bool preview)
        : gdi::Window(width, height), preview_(preview) {}
    bool IsPreview() const { return preview_; }
    WindowTimer& Timer() { return timer_; }
    static SaverWindow* FromHandle(HWND hwnd) {
        return static_cast<SaverWindow*>(gdi::Window::FromHandle(hwnd));
    }

  private:
    bool preview_;
    WindowTimer timer_;
};

class Host {
  public:
    explicit Host(Clock& clock);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The host that SetTimer, KillTimer and DefScreenSaverProc act on.
    static Host* Current();

    // Creates the saver window for a target of that size, capped by CapSurface; ScreenSaverProc
    // gets WM_CREATE before this returns.
    SaverWindow* CreateSaverWindow(int width, int height, bool preview);
    SaverWindow* Saver() { return window_.get(); }
    // Destroys the saver window: WM_DESTROY, then the quit message ends the loop. Asked while
    // a tick draws (input read by the drawing hook), it happens once EndDrawingIfClosing has
    // ended that drawing.
    void DestroySaverWindow();
    // Called by a drawing hook where it may unwind: ends the drawing under way (DrawingEnded)
    // when the saver window is to be destroyed.
    void EndDrawingIfClosing();
    // Whether the window is destroyed, or is to be once the drawing has ended.
    bool Closing() const { return destroying_ || closeAfterDrawing_; }
    // The show starts again in a saver window of a new target size, as in one made anew:
    // WM_DESTROY for the old window, WM_CREATE for the new one, whose device context keeps the
    // back end's drawing hook. Pointers to the old go stale.
    SaverWindow* RestartSaverWindow(int width, int height);

    // Sends a message to ScreenSaverProc and returns its result.
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam);

    // The due time of the saver timer, or -1 when it is not running.
    int64_t NextTimerDue() const;
    // Delivers WM_TIMER, after a zero-length sleep, if the timer is due; returns whether it did.
    // A drawing that the saver's closing ended (DrawingEnded) counts as delivered; the window
    // is destroyed then.
    bool DispatchDueTimer();

    void PostQuit(int code);
    bool QuitPosted() const { return quitPosted_; }
    int ExitCode() const { return exitCode_; }
    Clock& GetClock() { return clock_; }

    void SetObserver(HostObserver* observer) { observer_ = observer; }
    HostObserver* Observer() const { return observer_; }
    // Makes the next n armings of the timer fail, as SetTimer may.
    void FailNextArmings(int n) { failArmings_ = n; }
    bool TakeArmingFailure();

    // What DefScreenSaverProc does for input and activation: full screen closes, preview not.
    LRESULT DefaultProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  private:
    Clock& clock_;
    std::unique_ptr<SaverWindow> window_;
    HostObserver* observer_ = nullptr;
    bool quitPosted_ = false;
    bool destroying_ = false;
    bool drawing_ = false;
    bool closeAfterDrawing_ = false;
    int exitCode_ = 0;
    int failArmings_ = 0;
    CloseRule closeRule_;
};

// Pointer position as WM_MOUSEMOVE carries it in lParam.
inline LPARAM PointerParam(int x, int y) {
    return static_cast<LPARAM>((static_cast<uint32_t>(y & 0xFFFF) << 16) | (x & 0xFFFF));
}

}  // namespace lumissa::host

#endif

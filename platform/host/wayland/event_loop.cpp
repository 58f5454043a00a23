#include "event_loop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "../close_signals.h"

namespace lumissa::host::wayland {

EventLoop::EventLoop(Connection& connection, Toplevel& toplevel, Presenter& presenter, Host& host,
                     LoopMode mode)
    : connection_(connection),
      toplevel_(toplevel),
      presenter_(presenter),
      host_(host),
      mode_(mode),
      focus_(mode.focusChannel),
      seat_(connection, *this, mode.fullScreen) {}

EventLoop::~EventLoop() {
    if (host_.Saver())
        host_.Saver()->Dc().SetHook(nullptr);
}

int EventLoop::Run() {
    if (!Start())
        return connection_.Failed() ? Fail(connection_.DescribeFailure()) : 0;
    while (!host_.QuitPosted()) {
        NoteProgress();
        if (CloseSignalPending()) {
            StartCloseDeadline();
            host_.DestroySaverWindow();
            break;
        }
        Pump(0);
        if (connection_.Failed())
            return Fail(connection_.DescribeFailure());
        if (toplevel_.CloseRequested())
            host_.DestroySaverWindow();
        if (host_.QuitPosted())
            break;
        ApplyConfigure();
        presenter_.PresentDirty();
        if (std::string problem; !presenter_.Ok(problem))
            return Fail(problem);
        if (!RunDueTimer())
            Pump(TimeToTimer());
    }
    return host_.ExitCode();
}

// One line for a connection or a presentation that failed; the saver closes the normal way
// all the same.
int EventLoop::Fail(const std::string& problem) {
    std::fprintf(stderr, "lumissa: %s\n", problem.c_str());
    host_.DestroySaverWindow();
    return kExitCompositorFailure;
}

// The first configure gives the saver window its size; the first picture, black, maps it.
bool EventLoop::Start() {
    while (!toplevel_.Configured()) {
        if (CloseSignalPending() || connection_.Failed() || toplevel_.CloseRequested())
            return false;
        Pump(-1);
    }
    int width, height;
    toplevel_.TakeConfigure(width, height);
    if (width <= 0 || height <= 0) {
        width = mode_.defaultWidth;
        height = mode_.defaultHeight;
    }
    SaverWindow* saver = host_.CreateSaverWindow(width, height, !mode_.fullScreen);
    presenter_.Follow(saver->Fb());
    saver->Dc().SetHook(this);
    presenter_.PresentDirty();
    return true;
}

namespace {

// What Read found readable.
constexpr int kDisplayRead = 1;
constexpr int kFocusAsked = 2;
// Reads of what waits on the socket before a question about the focus is answered: a bound
// against a compositor that never stops sending.
constexpr int kFocusReads = 64;

}  // namespace

// Reads what the compositor sent, waiting up to timeoutMs (-1: for ever) for it, for a close
// signal or a question of the parent's, and handles it: the presentation's events first, then
// the others; then answers the question.
void EventLoop::Pump(int timeoutMs) {
    if (Read(timeoutMs) & kFocusAsked)
        AnswerFocusQuestions();
}

int EventLoop::Read(int timeoutMs) {
    wl_display* display = connection_.Display();
    presenter_.DispatchQueued();
    while (wl_display_prepare_read(display) != 0)
        wl_display_dispatch_pending(display);
    // A compositor that reads nothing fills the socket: what is left goes with a later flush.
    wl_display_flush(display);
    pollfd fds[3] = {{wl_display_get_fd(display), POLLIN, 0},
                     {CloseSignalFd(), POLLIN, 0},
                     {focus_.Fd(), POLLIN, 0}};
    int ready = poll(fds, focus_.Open() ? 3 : 2, timeoutMs);
    if (ready < 0 && errno != EINTR)
        std::perror("lumissa: poll");
    bool readable = ready > 0 && fds[0].revents != 0;
    if (readable)
        wl_display_read_events(display);
    else
        wl_display_cancel_read(display);
    presenter_.DispatchQueued();
    wl_display_dispatch_pending(display);
    return (readable ? kDisplayRead : 0) | (ready > 0 && fds[2].revents != 0 ? kFocusAsked : 0);
}

// The parent asks once its own round trip to the compositor is answered: a focus that the
// compositor gave this show before then waits on the socket, and is read before the answer.
void EventLoop::AnswerFocusQuestions() {
    int questions = focus_.TakeQuestions();
    if (questions == 0)
        return;
    for (int i = 0; i < kFocusReads && !connection_.Failed() && (Read(0) & kDisplayRead); ++i) {
    }
    focus_.Answer(input_.KeyboardFocused(), questions);
}

// Only the last size of a burst of configures is acted on. A configure that keeps the size
// is answered by a commit of the picture as it is.
void EventLoop::ApplyConfigure() {
    int width, height;
    if (!toplevel_.TakeConfigure(width, height))
        return;
    SaverWindow* saver = host_.Saver();
    if (width <= 0 || height <= 0) {
        width = saver->ClientWidth();
        height = saver->ClientHeight();
    }
    SurfaceSize size = CapSurface(width, height);
    if (size.width == saver->ClientWidth() && size.height == saver->ClientHeight()) {
        wl_surface_commit(toplevel_.Surface());
        return;
    }
    Restart(width, height);
}

// The surface has a new size: the show starts again at that size, in a saver window made
// anew, as the renderers and the scheduler take the client area when they start.
void EventLoop::Restart(int width, int height) {
    presenter_.Follow(host_.RestartSaverWindow(width, height)->Fb());
    presenter_.PresentDirty();
}

// A due timer: WM_TIMER, and the finished picture on screen.
bool EventLoop::RunDueTimer() {
    if (!host_.DispatchDueTimer())
        return false;
    presenter_.PresentDirty();
    return true;
}

int EventLoop::TimeToTimer() {
    int64_t due = host_.NextTimerDue();
    if (due < 0)
        return -1;
    int64_t wait = std::max<int64_t>(due - host_.GetClock().NowMs(), 0);
    return static_cast<int>(std::min<int64_t>(wait, 1 << 30));
}

// While a drawing runs: the rows drawn so far on the screen, and what the compositor sent in
// the last few milliseconds read without waiting, so that a close signal, closing input or the
// close request ends the drawing at once. A configure waits for the loop.
void EventLoop::OnDrawing() {
    NoteProgress();
    presenter_.OnDrawing();
    if (CloseSignalPending()) {
        StartCloseDeadline();
        host_.DestroySaverWindow();
    } else if (inputPacer_.Due() && !connection_.Failed()) {
        Pump(0);
        if (toplevel_.CloseRequested())
            host_.DestroySaverWindow();
    }
    host_.EndDrawingIfClosing();
}

void EventLoop::Send(const SaverMessage& m) {
    if (mode_.fullScreen && host_.Saver() && !host_.QuitPosted())
        host_.Send(m.message, m.wParam, m.lParam);
}

void EventLoop::PointerAt(int x, int y) {
    Send(input_.PointerAt(x, y));
}

void EventLoop::ButtonPressed(uint32_t button) {
    Send(input_.ButtonPressed(button));
}

void EventLoop::WheelTurned() {
    Send(input_.WheelTurned());
}

void EventLoop::KeyboardEntered() {
    input_.KeyboardEntered();
    focus_.Tell(kFocusEntered);
}

// Under a parent, the focus may have gone to a sibling's surface: the parent decides.
void EventLoop::KeyboardLeft() {
    SaverMessage message;
    if (!input_.KeyboardLeft(message))
        return;
    if (focus_.Open())
        focus_.Tell(kFocusLeft);
    else
        Send(message);
}

void EventLoop::KeyPressed(uint32_t key, xkb_keysym_t symbol, bool controlDown) {
    if (mode_.fullScreen)
        Send(input_.KeyPressed(key));
    else if (host_.Saver() && ClosesWindowMode(symbol, controlDown))
        host_.DestroySaverWindow();
}

}  // namespace lumissa::host::wayland

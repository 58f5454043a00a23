#include "event_loop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "../close_signals.h"

namespace lumissa::host::x11 {

EventLoop::EventLoop(Display* display, Target& target, Host& host, Presenter& presenter)
    : display_(display), target_(target), host_(host), presenter_(presenter) {}

int EventLoop::Run() {
    host_.Saver()->Dc().SetHook(this);
    Start();
    while (!host_.QuitPosted()) {
        NoteProgress();
        if (CloseSignalPending()) {
            StartCloseDeadline();
            host_.DestroySaverWindow();
            break;
        }
        DrainEvents();
        if (host_.QuitPosted())
            break;
        if (HaveUntrappedError()) {
            std::fprintf(stderr, "lumissa: %s\n", DescribeUntrappedError().c_str());
            host_.DestroySaverWindow();
            return kExitXFailure;
        }
        if (!RunDueTimer())
            Wait();
    }
    return host_.ExitCode();
}

EventLoop::~EventLoop() {
    if (host_.Saver())
        host_.Saver()->Dc().SetHook(nullptr);
}

// While a drawing runs: the rows drawn so far on the screen, and the input of the last few
// milliseconds read without waiting, so that a close signal or closing input ends the drawing
// at once. New sizes wait for the loop.
void EventLoop::OnDrawing() {
    NoteProgress();
    presenter_.OnDrawing();
    if (CloseSignalPending()) {
        StartCloseDeadline();
        host_.DestroySaverWindow();
    } else if (inputPacer_.Due()) {
        ReadEvents();
    }
    host_.EndDrawingIfClosing();
}

// Shows the window. Full screen the input and the grabs are the parent's.
void EventLoop::Start() {
    if (target_.ours)
        XMapRaised(display_, target_.surface.window);
    presenter_.PresentDirty();
}

// Handles the events queued so far; a burst of new sizes is acted on once, at its last size.
void EventLoop::DrainEvents() {
    ReadEvents();
    if (resizePending_ && !host_.QuitPosted() && !CloseSignalPending()) {
        resizePending_ = false;
        Restart(pendingWidth_, pendingHeight_);
    }
}

// Reads the events there are, without waiting. A close stops the reading at once, whatever
// the backlog.
void EventLoop::ReadEvents() {
    while (!host_.QuitPosted() && !host_.Closing() && !CloseSignalPending() &&
           XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        HandleEvent(event);
        NoteProgress();
    }
}

void EventLoop::HandleEvent(XEvent& event) {
    Window window = target_.surface.window;
    if (target_.parent && event.xany.window == target_.parent) {
        // A preview fills its parent: it takes each new size of the parent's.
        if (event.type == ConfigureNotify)
            XResizeWindow(display_, window, event.xconfigure.width, event.xconfigure.height);
        return;
    }
    if (event.xany.window != window)
        return;
    switch (event.type) {
        case Expose:
            host_.Saver()->Fb().MarkDirty(event.xexpose.y, event.xexpose.y + event.xexpose.height);
            if (event.xexpose.count == 0)
                presenter_.PresentDirty();
            return;
        case ConfigureNotify:
            if (target_.followsResize) {
                resizePending_ = true;
                pendingWidth_ = event.xconfigure.width;
                pendingHeight_ = event.xconfigure.height;
            }
            return;
        case DestroyNotify:
            gone_ = true;
            host_.DestroySaverWindow();
            return;
        case MapNotify: mapped_ = true; return;
        case UnmapNotify:
            // Unmapped full screen, a monitor's show is hidden: that ends all the shows as
            // input does.
            if (target_.fullScreen && mapped_)
                host_.DestroySaverWindow();
            return;
        case VisibilityNotify:
            if (target_.fullScreen && event.xvisibility.state != VisibilityUnobscured) {
                XRaiseWindow(display_, window);
            }
            return;
        default: break;
    }
    SaverMessage message;
    if (target_.windowMode && ClosesWindowMode(event, target_.deleteWindow))
        host_.DestroySaverWindow();
    else if (target_.fullScreen && input_.Translate(event, message))
        Send(message);
}

// The window has a new size: the show starts again at that size, in a saver window made anew,
// as the renderers and the scheduler take the client area when they start.
void EventLoop::Restart(int width, int height) {
    SaverWindow* old = host_.Saver();
    SurfaceSize size = CapSurface(width, height);
    if (size.width == old->ClientWidth() && size.height == old->ClientHeight())
        return;
    target_.width = width;
    target_.height = height;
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

void EventLoop::Wait() {
    int64_t now = host_.GetClock().NowMs();
    XFlush(display_);
    if (XQLength(display_) > 0)
        return;
    int64_t due = host_.NextTimerDue();
    int64_t timeout = due < 0 ? -1 : std::max<int64_t>(due - now, 0);
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {CloseSignalFd(), POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(std::min<int64_t>(timeout, 1 << 30))) < 0 && errno != EINTR) {
        std::perror("lumissa: poll");
    }
}

}  // namespace lumissa::host::x11

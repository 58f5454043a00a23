#include "host.h"

#include <scrnsave.h>

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace lumissa::host {

namespace {

Host* currentHost = nullptr;

}  // namespace

// Sides are cut to the limit first; an area still too large shrinks both sides by one factor,
// rounded down, and then by single pixels of the longer side until it fits.
SurfaceSize CapSurface(int width, int height) {
    int64_t w = std::clamp(width, 0, kMaxSurfaceSide);
    int64_t h = std::clamp(height, 0, kMaxSurfaceSide);
    if (w * h > kMaxSurfaceArea) {
        double scale = std::sqrt(static_cast<double>(kMaxSurfaceArea) / static_cast<double>(w * h));
        w = std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(w) * scale));
        h = std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(h) * scale));
        while (w * h > kMaxSurfaceArea)
            (w >= h ? w : h) -= 1;
    }
    return {static_cast<int>(w), static_cast<int>(h)};
}

bool InputPacer::Due() {
    auto now = std::chrono::steady_clock::now();
    if (now - last_ < kInterval)
        return false;
    last_ = now;
    return true;
}

Host::Host(Clock& clock) : clock_(clock) {
    currentHost = this;
}

Host::~Host() {
    // A host made later has taken the pointer over, and the end of an older one must leave it
    // alone.
    if (currentHost == this)
        currentHost = nullptr;
}

Host* Host::Current() {
    return currentHost;
}

SaverWindow* Host::CreateSaverWindow(int width, int height, bool preview) {
    SurfaceSize size = CapSurface(width, height);
    window_ = std::make_unique<SaverWindow>(size.width, size.height, preview);
    quitPosted_ = false;
    destroying_ = false;
    closeAfterDrawing_ = false;
    closeRule_ = CloseRule();
    Send(WM_CREATE, 0, 0);
    return window_.get();
}

void Host::DestroySaverWindow() {
    if (!window_ || destroying_)
        return;
    // Not under the drawing's feet: it ends first.
    if (drawing_) {
        closeAfterDrawing_ = true;
        return;
    }
    destroying_ = true;
    Send(WM_DESTROY, 0, 0);
    window_->Timer().running = false;
}

SaverWindow* Host::RestartSaverWindow(int width, int height) {
    bool preview = !window_ || window_->IsPreview();
    gdi::DrawHook* hook = window_ ? window_->Dc().Hook() : nullptr;
    if (window_)
        window_->Dc().SetHook(nullptr);
    // If WM_DESTROY reaches DefaultProc it posts a quit, which the creation below takes back, so
    // the loop goes on.
    DestroySaverWindow();
    CreateSaverWindow(width, height, preview);
    window_->Dc().SetHook(hook);
    return window_.get();
}

LRESULT Host::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window_)
        return 0;
    return ScreenSaverProc(window_->Handle(), message, wParam, lParam);
}

int64_t Host::NextTimerDue() const {
    if (!window_ || !window_->Timer().running || destroying_)
        return -1;
    return window_->Timer().due;
}

bool Host::DispatchDueTimer() {
    if (!window_ || destroying_ || quitPosted_)
        return false;
    WindowTimer& timer = window_->Timer();
    int64_t now = clock_.NowMs();
    if (!timer.running || timer.due > now)
        return false;
    // A Win32 timer is periodic: unless the handler re-arms or kills it, it fires again one
    // delay later.
    timer.due += timer.delay;
    sched_yield();  // the screen-saver library sleeps for no time before every tick
    drawing_ = true;
    try {
        Send(WM_TIMER, timer.id, 0);
    } catch (const DrawingEnded&) {
        // The renderer's pen and device context are left as they were: the window goes now.
    }
    drawing_ = false;
    if (closeAfterDrawing_) {
        closeAfterDrawing_ = false;
        DestroySaverWindow();
    }
    return true;
}

void Host::EndDrawingIfClosing() {
    if (drawing_ && closeAfterDrawing_)
        throw DrawingEnded();
}

void Host::PostQuit(int code) {
    quitPosted_ = true;
    exitCode_ = code;
}

bool Host::TakeArmingFailure() {
    if (failArmings_ <= 0)
        return false;
    --failArmings_;
    return true;
}

LRESULT Host::DefaultProc(HWND /*hwnd*/, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY: PostQuit(0); return 0;
        case WM_CLOSE: DestroySaverWindow(); return 0;
        default: break;
    }
    if (!window_ || window_->IsPreview() || destroying_)
        return 0;
    // The pointer's position comes as signed 16-bit screen coordinates.
    int x = static_cast<int16_t>(lParam & 0xFFFF);
    int y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
    if (closeRule_.Closes(message, wParam, x, y))
        DestroySaverWindow();
    return 0;
}

}  // namespace lumissa::host

using lumissa::host::Host;
using lumissa::host::SaverWindow;

extern "C" {

LRESULT WINAPI DefScreenSaverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Host* host = Host::Current();
    return host ? host->DefaultProc(hwnd, msg, wParam, lParam) : 0;
}

// One timer per window: arming replaces a running timer and restarts its count.
UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC /*proc*/) {
    Host* host = Host::Current();
    // The null handle is tested first, so such a call uses up none of the failures set by
    // FailNextArmings. A failed arming leaves a running timer as it was.
    if (!hwnd || !host || host->TakeArmingFailure())
        return 0;
    // As in Win32, a delay below 10 ms is raised to 10 ms.
    uElapse = uElapse < 10 ? 10 : uElapse;
    auto& timer = SaverWindow::FromHandle(hwnd)->Timer();
    timer = {true, nIDEvent, uElapse, host->GetClock().NowMs() + uElapse};
    if (host->Observer())
        host->Observer()->OnTimerArmed(uElapse);
    return nIDEvent != 0 ? nIDEvent : 1;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR uIDEvent) {
    if (!hwnd)
        return FALSE;
    auto& timer = SaverWindow::FromHandle(hwnd)->Timer();
    if (!timer.running || timer.id != uIDEvent)
        return FALSE;
    timer.running = false;
    Host* host = Host::Current();
    if (host && host->Observer())
        host->Observer()->OnTimerKilled();
    return TRUE;
}

}  // extern "C"

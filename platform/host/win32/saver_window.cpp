// The saver window on Win32: its class, the full-screen and preview windows, the message
// loop, and DefScreenSaverProc with the rules that close a full-screen saver.
#include <windows.h>
#include <windowsx.h>
#include <imm.h>
#include <scrnsave.h>

#include <atomic>

#include "../closing.h"
#include "../cmdline.h"
#include "step_thread.h"
#include "win32_host.h"

namespace lumissa::win32 {

namespace {

// One saver window per process: whether it is closing, and the rule that decides it. The
// rule is the window thread's; the drawing thread reads whether the saver is closing.
struct CloseState {
    std::atomic<bool> closing{false};
    host::CloseRule rule;
};
CloseState closeState;

// What needs painting while a step draws: the window's thread leaves the device context to
// the drawing thread and paints the region once the step is done, as a step on one thread
// would have had it painted after it.
HRGN deferredPaint = nullptr;

void DeferPaint(HWND hwnd) {
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(hwnd, update, FALSE);
    if (!deferredPaint) {
        deferredPaint = CreateRectRgn(0, 0, 0, 0);
    }
    CombineRgn(deferredPaint, deferredPaint, update, RGN_OR);
    DeleteObject(update);
    ValidateRgn(hwnd, nullptr);
}

void PaintDeferred(HWND hwnd) {
    if (deferredPaint) {
        InvalidateRgn(hwnd, deferredPaint, TRUE);
        DeleteObject(deferredPaint);
        deferredPaint = nullptr;
    }
}

// The messages that the window's thread answers differently while a step draws on the
// drawing thread: a tick goes to that thread (after a zero-length sleep there), painting
// waits for the step, and WM_DESTROY reaches ScreenSaverProc only when no step draws. True
// when the message is answered here, with its result in `result`.
bool RouteStepMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    switch (message) {
        case WM_TIMER:
            if (!closeState.closing) {
                StartStep(hwnd, wParam, lParam);
            }
            return true;
        case kStepDone: PaintDeferred(hwnd); return true;
        case WM_PAINT:
            if (!StepDrawing())
                return false;
            DeferPaint(hwnd);
            return true;
        case WM_ERASEBKGND: return StepDrawing();
        case WM_DESTROY: PostQuitMessage(0); return StepDrawing();
        default: return false;
    }
}

// Between the library and ScreenSaverProc: no tick once the saver is closing, and every tick
// drawn on the drawing thread; the quit message is posted before WM_DESTROY reaches the
// saver; the full-screen window shows no cursor.
LRESULT CALLBACK SaverWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (RouteStepMessage(hwnd, message, wParam, lParam, result)) {
        return result;
    }
    switch (message) {
        case WM_SETCURSOR:
            if (!fChildPreview) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        default: break;
    }
    return ScreenSaverProc(hwnd, message, wParam, lParam);
}

// The saver window's class: a private device context, the black stock brush, no cursor. It
// asks for icon 100, which the program does not have.
bool RegisterSaverClass(HINSTANCE instance) {
    WNDCLASSW wc{};
    wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = SaverWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(ID_APP));
    wc.hCursor = nullptr;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kSaverClass;
    return RegisterClassW(&wc) != 0;
}

// The queue is read at least once a second, even while nothing comes: a thread that has read
// no message for five seconds counts as hung from the moment it wakes until it reads one,
// long enough to be seen when the system is busy, and a step may leave the window without a
// message for longer than that.
constexpr DWORD kQueueReadMs = 1000;

int RunMessageLoop() {
    MSG msg{};
    for (;;) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                return static_cast<int>(msg.wParam);
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjectsEx(0, nullptr, kQueueReadMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

// The screen as the screen device context sees it.
RECT ScreenClipBox() {
    RECT rc{};
    HDC hdc = GetDC(nullptr);
    GetClipBox(hdc, &rc);
    ReleaseDC(nullptr, hdc);
    return rc;
}

// The closing rule on the message; the pointer's position is taken on the screen. The
// wheel, both ways, is a button, as the Linux back ends read it.
bool IsCloseRequest(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL)
        return true;
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (message == WM_MOUSEMOVE)
        ClientToScreen(hwnd, &pt);
    return closeState.rule.Closes(message, wParam, pt.x, pt.y);
}

// A full-screen saver starts closing at the first request: the window is destroyed once the
// messages queued before WM_CLOSE are handled.
void WatchForClose(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (fChildPreview || closeState.closing) {
        return;
    }
    if (IsCloseRequest(hwnd, message, wParam, lParam)) {
        closeState.closing = true;
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    }
}

// One full-screen saver per session. The first creates this named mutex; a later one finds
// it there in the same atomic step, so two savers started at once cannot both miss each
// other's window as two window searches could.
constexpr wchar_t kFullScreenClaim[] = L"Local\\Lumissa.FullScreenSaver";
// How long a saver that lost waits for the winner's window to appear, to raise it.
constexpr DWORD kRaiseWaitMs = 2000;

// True when another saver holds the claim; else `claim` holds it for this one (or is null
// when no mutex can be made at all, which leaves the window search to decide).
bool LosesFullScreenClaim(HANDLE& claim) {
    claim = CreateMutexW(nullptr, FALSE, kFullScreenClaim);
    if (claim && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(claim);
        claim = nullptr;
        return true;
    }
    return false;
}

// Brings the running full-screen saver forward, once its window exists.
void RaiseRunningSaver() {
    for (DWORD start = GetTickCount(); GetTickCount() - start < kRaiseWaitMs; Sleep(10)) {
        if (HWND running = FindWindowW(kSaverClass, kFullScreenTitle)) {
            SetForegroundWindow(running);
            return;
        }
    }
}

int RunFullScreenWindow(HINSTANCE instance) {
    if (!RegisterSaverClass(instance) || !StartStepThread()) {
        return host::kExitInvalid;
    }
    RECT rc = ScreenClipBox();
    POINT pointer{};
    if (GetCursorPos(&pointer))
        closeState.rule.StartPointerAt(pointer.x, pointer.y);
    // Keys go to the saver, which they close, not to an input method.
    ImmDisableIME(0);
    ShowCursor(FALSE);
    hMainWindow = CreateWindowExW(WS_EX_TOPMOST, kSaverClass, kFullScreenTitle,
                                  WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                  rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, nullptr,
                                  nullptr, instance, nullptr);
    int code = hMainWindow ? RunMessageLoop() : host::kExitInvalid;
    ShowCursor(TRUE);
    return code;
}

}  // namespace

// If a full-screen saver runs already, this one brings it forward and ends with 0. The claim
// is given up as soon as the saver window is gone.
int RunFullScreen(HINSTANCE instance) {
    HANDLE claim = nullptr;
    if (LosesFullScreenClaim(claim) || FindWindowW(kSaverClass, kFullScreenTitle)) {
        if (claim)
            CloseHandle(claim);
        RaiseRunningSaver();
        return 0;
    }
    int code = RunFullScreenWindow(instance);
    if (claim)
        CloseHandle(claim);
    EndProcessIfDrawing(code);
    return code;
}

int RunPreview(HINSTANCE instance, HWND parent) {
    if (!IsWindow(parent)) {
        return host::kExitInvalid;
    }
    fChildPreview = TRUE;
    if (!RegisterSaverClass(instance) || !StartStepThread()) {
        return host::kExitInvalid;
    }
    RECT rc{};
    GetClientRect(parent, &rc);
    hMainWindow =
        CreateWindowExW(0, kSaverClass, kPreviewTitle, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                        0, rc.right, rc.bottom, parent, nullptr, instance, nullptr);
    int code = hMainWindow ? RunMessageLoop() : host::kExitInvalid;
    EndProcessIfDrawing(code);
    return code;
}

}  // namespace lumissa::win32

// The default handling of the saver window's messages. A full-screen saver closes on keys,
// mouse buttons, movement of the pointer, deactivation and power events, and lets the system
// start no other screen saver over itself; a preview leaves input to its parent.
extern "C" LRESULT WINAPI DefScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    lumissa::win32::WatchForClose(hwnd, message, wParam, lParam);
    if (!fChildPreview && message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_SCREENSAVE) {
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

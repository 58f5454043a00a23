// The drawing thread of the saver window.
//
// A step of the show draws a whole figure with one GDI call per pixel or line, which takes
// seconds on a large screen. Run inside WM_TIMER on the window's thread, as the library did
// first, it left the window's messages unanswered meanwhile: input closed the saver only once
// the figure was complete, and after five seconds the system counted the window as hung.
//
// So the window's thread does nothing but answer messages, and the steps run here:
// - The timer stays the window's and its WM_TIMER arrives on the window's thread, which hands
//   the tick to this thread and goes back to its message loop. ScreenSaverProc then runs the
//   step here, calls and all: KillTimer and SetTimer act on a window of another thread of the
//   same process, as Win32 allows, and the drawing goes to the window's private device
//   context, which GDI lets any one thread of the process use at a time.
// - The window's thread touches no device context while a step draws: it defers painting
//   until the step is done (saver_window.cpp), so one thread at a time draws, as before.
// - The scheduler's state is this thread's during a step; the window's thread hands out one
//   step at a time and reads nothing of it. WM_CREATE and an idle WM_DESTROY still reach
//   ScreenSaverProc on the window's thread, when no step runs.
// - A close request is answered at once: the window is destroyed on the window's thread
//   while the step goes on. If a step is still drawing then, the process ends at once without
//   waiting for it; nothing is lost, as the saver keeps nothing. WM_DESTROY then does not
//   reach ScreenSaverProc, whose only work there (stop the timer, release the private DC)
//   the end of the process does too. TerminateProcess, not ExitProcess: the drawing thread
//   may be stopped inside a GDI call that holds a lock of the system's libraries, which their
//   detach code at exit might wait for.
// A watcher thread reading input while the window's thread draws would not do: a window's
// input, and Wine's view of the display, are read by the thread that owns the window, and
// the system counts a window as hung when that thread stops reading messages.
#include "step_thread.h"

#include <scrnsave.h>

#include <atomic>

namespace lumissa::win32 {

namespace {

// The steps' thread needs the stack that the renderers' tables take, as the program's
// first thread has (the linker's --stack).
constexpr SIZE_T kStepStack = 1 << 20;

struct Tick {
    HWND hwnd;
    WPARAM wParam;
    LPARAM lParam;
};

HANDLE stepReady = nullptr;  // auto-reset: set once per tick handed over
Tick tick{};                 // written by the window's thread before stepReady is set
std::atomic<bool> drawing{false};

DWORD WINAPI RunSteps(LPVOID) {
    for (;;) {
        WaitForSingleObject(stepReady, INFINITE);
        Sleep(0);
        ScreenSaverProc(tick.hwnd, WM_TIMER, tick.wParam, tick.lParam);
        drawing.store(false, std::memory_order_release);
        PostMessageW(tick.hwnd, kStepDone, 0, 0);
    }
}

}  // namespace

bool StartStepThread() {
    stepReady = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!stepReady) {
        return false;
    }
    HANDLE thread = CreateThread(nullptr, kStepStack, RunSteps, nullptr,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) {
        return false;
    }
    // The window's thread, which answers input, comes first when both want the processor.
    SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
    CloseHandle(thread);
    return true;
}

bool StepDrawing() {
    return drawing.load(std::memory_order_acquire);
}

// A tick that comes while a step draws can only be the timer's repeat between the step's
// start and its KillTimer, or its first expiry between its SetTimer and its end: the step
// arms the timer itself, so the tick is dropped.
bool StartStep(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (StepDrawing()) {
        return false;
    }
    tick = Tick{hwnd, wParam, lParam};
    drawing.store(true, std::memory_order_release);
    SetEvent(stepReady);
    return true;
}

void EndProcessIfDrawing(int code) {
    if (StepDrawing()) {
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    }
}

}  // namespace lumissa::win32

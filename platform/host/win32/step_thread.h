// The show's drawing steps on a thread of their own, while the window's thread goes on
// answering the saver window's messages: see step_thread.cpp for why.
#ifndef LUMISSA_WIN32_STEP_THREAD_H
#define LUMISSA_WIN32_STEP_THREAD_H

#include <windows.h>

namespace lumissa::win32 {

// Posted to the saver window by the drawing thread when a step is done; the host answers
// it itself.
inline constexpr UINT kStepDone = WM_APP + 1;

// Starts the drawing thread, idle until the first tick; false if it cannot be made.
bool StartStepThread();

// Whether a step is drawing now. Only the window's thread starts a step, so a false answer
// holds until it starts the next one.
bool StepDrawing();

// Hands a tick to the drawing thread, which runs ScreenSaverProc's WM_TIMER for it; false
// (and the tick dropped) while a step is drawing.
bool StartStep(HWND hwnd, WPARAM wParam, LPARAM lParam);

// Ends the process with the code. Returning from the entry point ends it the ordinary way;
// while a step draws, the process is ended at once, drawing thread and all.
void EndProcessIfDrawing(int code);

}  // namespace lumissa::win32

#endif

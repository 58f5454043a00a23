#include <windows.h>
#include <scrnsave.h>

#include "saver.h"
#include "../fractals/fractals.h"

int nScene = 0;
int nLevel = 0;
UINT idTimer = 0;
HDC hdcSaver = NULL;
RECT rcSaver = {0, 0, 0, 0};

#define ID_SAVER_TIMER 0

static void StopTimer(HWND hwnd) {
    KillTimer(hwnd, ID_SAVER_TIMER);
}

static void ArmTimer(HWND hwnd, UINT nDelay) {
    idTimer = (UINT)SetTimer(hwnd, ID_SAVER_TIMER, nDelay, NULL);
}

// Stops the timer and paints the client area taken at creation black; the current position
// of the device context stays where it is.
void ClearSaver(HWND hwnd) {
    StopTimer(hwnd);
    FillRect(hdcSaver, &rcSaver, (HBRUSH)GetStockObject(BLACK_BRUSH));
}

// Counts the level of a multi-step scene; on reaching the limit the scene ends and the next
// one follows after the change delay.
int AdvanceLevel(int nLimit, int nStepDelay, int nChangeDelay) {
    nLevel = nLevel + 1;
    if (nLevel >= nLimit) {
        nLevel = 0;
        nScene = nScene + 1;
        return nChangeDelay;
    }
    return nStepDelay;
}

// A scene that draws one picture without clearing first.
static int StepSingle(HWND hwnd, void (*pfnDraw)(HWND)) {
    StopTimer(hwnd);
    pfnDraw(hwnd);
    nScene = nScene + 1;
    return 10000;
}

// A scene that clears the window and draws one picture.
static int StepClearedSingle(HWND hwnd, void (*pfnDraw)(HWND)) {
    ClearSaver(hwnd);
    pfnDraw(hwnd);
    nScene = nScene + 1;
    return 10000;
}

// A scene that clears the window and draws the next level of a growing figure.
static int StepGrowing(HWND hwnd, void (*pfnDraw)(HWND, int, COLORREF), COLORREF colour, int nLimit,
                       int nChangeDelay) {
    ClearSaver(hwnd);
    pfnDraw(hwnd, nLevel, colour);
    return AdvanceLevel(nLimit, 2000, nChangeDelay);
}

static int StepMoire(HWND hwnd) {
    StopTimer(hwnd);
    nLevel = nLevel + 1;
    DrawMoireRings(hwnd, (float)nLevel);
    if (nLevel >= 8) {
        nLevel = 0;
        nScene = nScene + 1;
        return 5000;
    }
    return 2000;
}

static int StepHopalong(HWND hwnd) {
    ClearSaver(hwnd);
    DrawHopalong(hwnd, 16.0f, 24.0f, 100.0f);
    nScene = nScene + 1;
    return 10000;
}

static int StepThueMorse(HWND hwnd) {
    ClearSaver(hwnd);
    if (nLevel < 2) {
        nLevel = 2;
    }
    DrawThueMorseWalk(hwnd, nLevel, 0x0000FF00);
    return AdvanceLevel(19, 500, 5000);
}

static int StepRestart(HWND hwnd) {
    StopTimer(hwnd);
    nScene = 0;
    return 100;
}

// Runs one step of the current scene and returns the delay to arm, or -1 for a scene number
// outside the table, which runs nothing.
static int RunSceneStep(HWND hwnd) {
    switch (nScene) {
        case 0: return StepSingle(hwnd, DrawJuliaSet);
        case 1: return StepGrowing(hwnd, DrawDragonCurve, 0x00FF80FF, 19, 5000);
        case 2: return StepGrowing(hwnd, DrawKochCurve, 0x0000FFFF, 7, 5000);
        case 3: return StepSingle(hwnd, DrawMandelbrotSet);
        case 4: return StepGrowing(hwnd, DrawKochDiamond, 0x00FF00FF, 6, 5000);
        case 5: return StepMoire(hwnd);
        case 6: return StepClearedSingle(hwnd, DrawBarnsleyFern);
        case 7: return StepHopalong(hwnd);
        case 8: return StepThueMorse(hwnd);
        case 9: return StepGrowing(hwnd, DrawSierpinskiTriangle, 0x00FF00E9, 10, 10000);
        case 10: return StepGrowing(hwnd, DrawSierpinskiCarpet, 0x0000D4B8, 6, 10000);
        case 11: return StepClearedSingle(hwnd, DrawExpandingCircles);
        case 12: return StepRestart(hwnd);
        default: return -1;
    }
}

static void OnCreate(HWND hwnd) {
    hdcSaver = GetDC(hwnd);
    GetClientRect(hwnd, &rcSaver);
    nScene = 0;
    nLevel = 0;
    ArmTimer(hwnd, 100);
}

static void OnTimer(HWND hwnd) {
    int nDelay = RunSceneStep(hwnd);
    if (nDelay >= 0) {
        ArmTimer(hwnd, (UINT)nDelay);
    }
}

static void OnDestroy(HWND hwnd) {
    if (idTimer != 0) {
        StopTimer(hwnd);
    }
    ReleaseDC(hwnd, hdcSaver);
}

// The saver window's procedure: the slide show runs on its timer ticks. Every message, handled
// or not, ends in DefScreenSaverProc, whose result is returned.
LRESULT WINAPI ScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: OnCreate(hwnd); break;
        case WM_TIMER: OnTimer(hwnd); break;
        case WM_DESTROY: OnDestroy(hwnd); break;
        default: break;
    }
    return DefScreenSaverProc(hwnd, message, wParam, lParam);
}

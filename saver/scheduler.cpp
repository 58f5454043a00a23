#include <windows.h>
#include <scrnsave.h>

#include "saver.h"
#include "scenes.h"

int nScene = 0;
int nLevel = 0;
UINT idTimer = 0;
HDC hdcSaver = NULL;
RECT rcSaver = {0, 0, 0, 0};

#define ID_SAVER_TIMER 0
// The first tick comes this long after the window is created.
#define FIRST_TICK_DELAY 100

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

// A growing figure: draws the level in nLevel, raised to the scene's first level (the
// Thue-Morse walk begins at 2), then counts it.
static int StepLevel(HWND hwnd, const SCENE* pScene) {
    if (nLevel < pScene->nFirstLevel) {
        nLevel = pScene->nFirstLevel;
    }
    pScene->pfnLevel(hwnd, nLevel, pScene->colour);
    return AdvanceLevel(pScene->nLastLevel + 1, pScene->nStepDelay, pScene->nChangeDelay);
}

// The moiré rings count their divisor before drawing it, so it runs from 1 and is never 0.
static int StepDivisor(HWND hwnd, const SCENE* pScene) {
    nLevel = nLevel + 1;
    pScene->pfnDivisor(hwnd, (float)nLevel);
    if (nLevel >= pScene->nLastLevel) {
        nLevel = 0;
        nScene = nScene + 1;
        return pScene->nChangeDelay;
    }
    return pScene->nStepDelay;
}

// A scene of one picture.
static int StepPicture(HWND hwnd, const SCENE* pScene) {
    if (pScene->pfnParams != NULL) {
        pScene->pfnParams(hwnd, pScene->afParams[0], pScene->afParams[1], pScene->afParams[2]);
    } else {
        pScene->pfnPicture(hwnd);
    }
    nScene = nScene + 1;
    return pScene->nChangeDelay;
}

// Runs one step of the current scene and returns the delay to arm, or -1 for a scene number
// outside the table, which runs nothing. Every step stops the timer first, by clearing the
// window or without.
static int RunSceneStep(HWND hwnd) {
    if (nScene < 0 || nScene >= cScenes) {
        return -1;
    }
    const SCENE* pScene = &aScenes[nScene];
    if (pScene->fClear) {
        ClearSaver(hwnd);
    } else {
        StopTimer(hwnd);
    }
    if (pScene->pfnLevel != NULL) {
        return StepLevel(hwnd, pScene);
    }
    if (pScene->pfnDivisor != NULL) {
        return StepDivisor(hwnd, pScene);
    }
    if (pScene->pfnPicture != NULL || pScene->pfnParams != NULL) {
        return StepPicture(hwnd, pScene);
    }
    nScene = 0;  // the restart
    return pScene->nChangeDelay;
}

static void OnCreate(HWND hwnd) {
    hdcSaver = GetDC(hwnd);
    GetClientRect(hwnd, &rcSaver);
    nScene = 0;
    nLevel = 0;
    ArmTimer(hwnd, FIRST_TICK_DELAY);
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

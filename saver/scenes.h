// The show's scenes in the order they run: each scene's renderer with its arguments, the levels
// it draws and the delays after its steps. The scheduler runs one step of aScenes[nScene] per
// timer tick; tools take the figures, their names and their defaults from the same rows.
#ifndef LUMISSA_SCENES_H
#define LUMISSA_SCENES_H

#include <windows.h>

typedef void (*PICTUREPROC)(HWND hwnd);
typedef void (*LEVELPROC)(HWND hwnd, int level, COLORREF colour);
typedef void (*DIVISORPROC)(HWND hwnd, float fDivisor);
typedef void (*PARAMSPROC)(HWND hwnd, float a, float b, float c);

// One scene. At most one renderer is set; the scene without one is the restart, which sends
// the show back to scene 0.
// - pfnLevel draws nLevel, raised to nFirstLevel first, with the scene's colour; the scene ends
//   after nLastLevel.
// - pfnDivisor draws nLevel as a float divisor, counted before each drawing, so that from 0 at
//   the scene's start it runs 1 (nFirstLevel) to nLastLevel, never 0.
// - pfnPicture and pfnParams draw one picture; both levels are 0.
// Every step but the last is followed by nStepDelay, the last one by nChangeDelay (ms).
// A field a scene does not give is 0.
typedef struct tagSCENE {
    LPCSTR pszFigure;     // the figure's name in the tools; NULL for the restart
    BOOL fClear = FALSE;  // clear the window before drawing, else only stop the timer
    PICTUREPROC pfnPicture = NULL;
    LEVELPROC pfnLevel = NULL;
    DIVISORPROC pfnDivisor = NULL;
    PARAMSPROC pfnParams = NULL;
    COLORREF colour = 0;  // the pen colour passed to pfnLevel
    int nFirstLevel = 0;
    int nLastLevel = 0;
    float afParams[3] = {0.0f, 0.0f, 0.0f};  // a, b and c passed to pfnParams
    int nStepDelay = 0;
    int nChangeDelay = 0;
} SCENE;

extern const SCENE aScenes[];
extern const int cScenes;

// The number of timer ticks the scene takes, one per step.
int SceneSteps(const SCENE* pScene);
// The ticks of one show cycle, the restart included.
int TicksPerCycle(void);

#endif

/*
 * Holds the slide show as constant data, plus two functions that work out its length from the same
 * rows. The scheduler indexes the table with nScene and picks the way to step a scene by which
 * renderer pointer is set, so row order is show order. The last row sets no renderer, which makes
 * the scheduler put nScene back to 0. Without that row nScene would run past the table, where no
 * timer is armed again and the show stops.
 */
#include <windows.h>

#include "scenes.h"
#include "../fractals/fractals.h"

// The scenes, numbered from 0 in this order. Colours are 0x00BBGGRR, delays in milliseconds.
const SCENE aScenes[] = {
    {.pszFigure = "julia", .fClear = FALSE, .pfnPicture = DrawJuliaSet, .nChangeDelay = 10000},
    {.pszFigure = "dragon",
     .fClear = TRUE,
     .pfnLevel = DrawDragonCurve,
     .colour = 0x00FF80FF,  // red 255, green 128, blue 255
     .nFirstLevel = 0,
     .nLastLevel = 18,
     .nStepDelay = 2000,
     .nChangeDelay = 5000},
    {.pszFigure = "koch",
     .fClear = TRUE,
     .pfnLevel = DrawKochCurve,
     .colour = 0x0000FFFF,  // yellow
     .nFirstLevel = 0,
     .nLastLevel = 6,
     .nStepDelay = 2000,
     .nChangeDelay = 5000},
    {.pszFigure = "mandelbrot",
     .fClear = FALSE,
     .pfnPicture = DrawMandelbrotSet,
     .nChangeDelay = 10000},
    {.pszFigure = "koch-diamond",
     .fClear = TRUE,
     .pfnLevel = DrawKochDiamond,
     .colour = 0x00FF00FF,  // magenta
     .nFirstLevel = 0,
     .nLastLevel = 5,
     .nStepDelay = 2000,
     .nChangeDelay = 5000},
    {.pszFigure = "moire",
     .fClear = FALSE,
     .pfnDivisor = DrawMoireRings,
     .nFirstLevel = 1,
     .nLastLevel = 8,
     .nStepDelay = 2000,
     .nChangeDelay = 5000},
    {.pszFigure = "fern", .fClear = TRUE, .pfnPicture = DrawBarnsleyFern, .nChangeDelay = 10000},
    {.pszFigure = "hopalong",
     .fClear = TRUE,
     .pfnParams = DrawHopalong,
     .afParams = {16.0f, 24.0f, 100.0f},
     .nChangeDelay = 10000},
    {.pszFigure = "thue-morse",
     .fClear = TRUE,
     .pfnLevel = DrawThueMorseWalk,
     .colour = 0x0000FF00,  // green
     .nFirstLevel = 2,
     .nLastLevel = 18,
     .nStepDelay = 500,
     .nChangeDelay = 5000},
    {.pszFigure = "triangle",
     .fClear = TRUE,
     .pfnLevel = DrawSierpinskiTriangle,
     .colour = 0x00FF00E9,  // red 233, green 0, blue 255
     .nFirstLevel = 0,
     .nLastLevel = 9,
     .nStepDelay = 2000,
     .nChangeDelay = 10000},
    {.pszFigure = "carpet",
     .fClear = TRUE,
     .pfnLevel = DrawSierpinskiCarpet,
     .colour = 0x0000D4B8,  // red 184, green 212, blue 0
     .nFirstLevel = 0,
     .nLastLevel = 5,
     .nStepDelay = 2000,
     .nChangeDelay = 10000},
    {.pszFigure = "circles",
     .fClear = TRUE,
     .pfnPicture = DrawExpandingCircles,
     .nChangeDelay = 10000},
    {.pszFigure = NULL, .fClear = FALSE, .nChangeDelay = 100},
};

// Taken here because the header declares the array without a size, so sizeof works only beside the
// definition.
const int cScenes = sizeof aScenes / sizeof aScenes[0];

int SceneSteps(const SCENE* pScene) {
    // Both levels are inclusive, hence the 1: thue-morse, 2 to 18, takes 17 steps, and a picture,
    // 0 to 0, takes one.
    return pScene->nLastLevel - pScene->nFirstLevel + 1;
}

int TicksPerCycle(void) {
    int nTicks = 0;
    for (int i = 0; i < cScenes; ++i) {
        // The restart's levels are both 0, so it adds one tick like a picture; the rows above sum
        // to 79.
        nTicks = nTicks + SceneSteps(&aScenes[i]);
    }
    return nTicks;
}

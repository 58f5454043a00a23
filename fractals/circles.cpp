#include "fractals.h"
#include "surface.h"

#define CIRCLE_COUNT 256
#define CIRCLE_FULL_SHADE 255

// One circle of the field: its centre and the green level of its last ring.
typedef struct tagCIRCLE {
    int x;
    int y;
    BYTE shade;
} CIRCLE;

// Scatters the circles with three values of SaverRand each: the centre runs from 0 to W and
// 0 to H, the starting shade from 1 to 255; only the top value gives 255, a circle that is
// never drawn. The centre's products are formed in 32 bits, as unsigned values.
static void ScatterCircles(CIRCLE* aCircle, UINT nWidth, UINT nHeight) {
    for (int k = 0; k < CIRCLE_COUNT; k++) {
        UINT r1 = (UINT)SaverRand();
        UINT r2 = (UINT)SaverRand();
        int r3 = SaverRand();
        aCircle[k].x = (int)((r1 * nWidth) / 32767u);
        aCircle[k].y = (int)((r2 * nHeight) / 32767u);
        aCircle[k].shade = (BYTE)((254 * r3) / 32767 + 1);
    }
}

// Draws one ring with a pen of its own. AngleArc first draws a straight line from the current
// position to the ring's start (x + radius, y) and leaves the position there.
static void DrawRing(HDC hdc, const CIRCLE* pCircle, UINT nRadius) {
    SELECTEDPEN pen = SelectNewPen(hdc, (COLORREF)pCircle->shade << 8);
    AngleArc(hdc, pCircle->x, pCircle->y, nRadius, 0.0f, 360.0f);
    RestorePen(hdc, pen);
}

// Draws 256 random circles growing together, one ring of radius per pass, each ring one shade
// of green brighter than the last, until every circle has reached full green. The straight
// lines of AngleArc join the rings of each pass in circle order.
void DrawExpandingCircles(HWND hwnd) {
    CIRCLE aCircle[CIRCLE_COUNT];
    HDC hdc = GetDC(hwnd);
    UINT nWidth, nHeight;
    GetSurfaceExtent(hwnd, &nWidth, &nHeight);
    ScatterCircles(aCircle, nWidth, nHeight);

    UINT nRadius = 0;
    BOOL fDrew;
    do {
        fDrew = FALSE;
        for (int k = 0; k < CIRCLE_COUNT; k++) {
            if (aCircle[k].shade < CIRCLE_FULL_SHADE) {
                aCircle[k].shade = aCircle[k].shade + 1;
                fDrew = TRUE;
                DrawRing(hdc, &aCircle[k], nRadius);
            }
        }
        nRadius = nRadius + 1;
    } while (fDrew);
    ReleaseDC(hwnd, hdc);
}

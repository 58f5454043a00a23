#include "fractals.h"
#include "surface.h"
#include "turtle.h"

// Segments of level 6, the highest level the show draws.
#define KOCH_CURVE_SLOTS 4096
#define KOCH_CURVE_TOP_LEVEL 6

// Draws one level of the Koch curve across the window: 4^level segments from the left edge at
// half height to the right edge, spikes up. A level outside 0..6 draws nothing.
void DrawKochCurve(HWND hwnd, int level, COLORREF colour) {
    UINT aHeading[KOCH_CURVE_SLOTS];
    UINT nLevel = (UINT)level;
    if (nLevel > KOCH_CURVE_TOP_LEVEL) {
        return;
    }

    HDC hdc = GetDC(hwnd);
    UINT nWidth, nHeight;
    GetSurfaceExtent(hwnd, &nWidth, &nHeight);
    UINT nSegments = 1;
    for (UINT i = 0; i < nLevel; i++) {
        nSegments = nSegments * 4;
    }

    // One horizontal segment as long as the surface is wide, refined level times.
    aHeading[0] = 0;
    double dLength = RefineKochHeadings(aHeading, nSegments, nSegments, (double)nWidth);
    float fLength = (float)dLength;

    SELECTEDPEN pen = SelectNewPen(hdc, colour);
    UINT nBaseRow = nHeight / 2;
    MoveToEx(hdc, 0, (int)nBaseRow, NULL);
    WalkKochHeadings(hdc, aHeading, nSegments, fLength, 0.0f, (float)nBaseRow);
    RestorePen(hdc, pen);
    ReleaseDC(hwnd, hdc);
}

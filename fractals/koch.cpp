#include "fractals.h"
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
    RECT rc;
    GetClientRect(hwnd, &rc);
    UINT nWidth = (UINT)rc.right - (UINT)rc.left + 1;
    UINT nHeight = (UINT)rc.bottom - (UINT)rc.top + 1;
    UINT nSegments = 1;
    for (UINT i = 0; i < nLevel; i++) {
        nSegments = nSegments * 4;
    }

    // One horizontal segment as long as the surface is wide, refined level times.
    aHeading[0] = 0;
    double dLength = RefineKochHeadings(aHeading, nSegments, nSegments, (double)nWidth);
    float fLength = (float)dLength;

    HPEN hpen = CreatePen(PS_SOLID, 0, colour);
    HGDIOBJ hpenOld = SelectObject(hdc, hpen);
    UINT nBaseRow = nHeight / 2;
    MoveToEx(hdc, 0, (int)nBaseRow, NULL);
    WalkKochHeadings(hdc, aHeading, nSegments, fLength, 0.0f, (float)nBaseRow);
    SelectObject(hdc, hpenOld);
    DeleteObject(hpen);
    ReleaseDC(hwnd, hdc);
}

#include "fractals.h"
#include "surface.h"
#include "turtle.h"

// Segments of level 5, the highest level the show draws.
#define KOCH_DIAMOND_SLOTS 4096
#define KOCH_DIAMOND_TOP_LEVEL 5

// Draws one level of the Koch figure on a diamond as tall as the window and centred across
// it: four sides of 4^level segments each, clockwise from the top corner, spikes outward. A
// level outside 0..5 draws nothing.
void DrawKochDiamond(HWND hwnd, int level, COLORREF colour) {
    UINT aHeading[KOCH_DIAMOND_SLOTS];
    UINT nLevel = (UINT)level;
    if (nLevel > KOCH_DIAMOND_TOP_LEVEL) {
        return;
    }

    HDC hdc = GetDC(hwnd);
    UINT nWidth, nHeight;
    GetSurfaceExtent(hwnd, &nWidth, &nHeight);
    UINT nSegments = 4;
    for (UINT i = 0; i < nLevel; i++) {
        nSegments = nSegments * 4;
    }
    UINT nSide = nSegments / 4;

    // The four sides in drawing order: down right, down left, up left, up right; each spans
    // H / 2 across and down.
    aHeading[0] = 315;
    aHeading[nSide] = 225;
    aHeading[2 * nSide] = 135;
    aHeading[3 * nSide] = 45;
    double dLength = (double)nHeight / sqrt(2.0);
    dLength = RefineKochHeadings(aHeading, nSegments, nSide, dLength);
    float fLength = (float)dLength;

    SELECTEDPEN pen = SelectNewPen(hdc, colour);
    UINT nTopColumn = nWidth / 2;
    MoveToEx(hdc, (int)nTopColumn, 0, NULL);
    WalkKochHeadings(hdc, aHeading, nSegments, fLength, (float)nTopColumn, 0.0f);
    RestorePen(hdc, pen);
    ReleaseDC(hwnd, hdc);
}

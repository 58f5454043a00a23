#include <math.h>

#include "fractals.h"
#include "surface.h"
#include "trunc.h"

// Segments of level 18, the highest level the show draws.
#define DRAGON_SLOTS 262144
#define DRAGON_TOP_LEVEL 18
// The float nearest to 0.017453292, the radians of one degree.
#define DRAGON_DEGREE 0.017453292f

// Adds a turn to a heading and brings the sum back into 0..359; the sum stays below 720, so
// one subtraction of 360 suffices, done as a select that compiles without a branch.
static WORD DragonTurn(UINT nHeading, UINT nTurn) {
    UINT nSum = nHeading + nTurn;
    return (WORD)(nSum >= 360 ? nSum - 360 : nSum);
}

// Refines the table in place until every one of nSegments slots holds a heading: each pass
// halves the span and replaces the segment at p by a corner of two, turned +45 then -90 for
// the even pairs of the pass and -45 then +90 for the odd ones, so the end points stay put.
// Returns the segment length after one division by the square root of two per pass.
static double RefineDragonHeadings(WORD* aHeading, UINT nSegments, double dLength) {
    UINT s = nSegments;
    while (s > 1) {
        dLength = dLength / sqrt(2.0);
        s = s / 2;
        BOOL bEven = TRUE;
        for (UINT p = 0; p < nSegments; p += 2 * s) {
            UINT h = aHeading[p];
            if (bEven) {
                aHeading[p] = DragonTurn(h, 45);
                aHeading[p + s] = DragonTurn(aHeading[p], 270);
            } else {
                aHeading[p] = DragonTurn(h, 315);
                aHeading[p + s] = DragonTurn(aHeading[p], 90);
            }
            bEven = !bEven;
        }
    }
    return dLength;
}

// Walks the headings from (dX, dY) with the position carried in doubles; only the points
// passed to LineTo are truncated. Every heading is a multiple of 45 degrees, so sine and
// cosine are taken once for each of the eight, with the same arguments as per segment.
static void WalkDragonHeadings(HDC hdc, const WORD* aHeading, UINT nSegments, double dLength,
                               double dX, double dY) {
    double adCos[8];
    double adSin[8];
    for (UINT k = 0; k < 8; k++) {
        double a = (double)(45 * k) * (double)DRAGON_DEGREE;
        adCos[k] = cos(a);
        adSin[k] = sin(a);
    }
    for (UINT i = 0; i < nSegments; i++) {
        UINT k = aHeading[i] / 45;
        dX = dX + dLength * adCos[k];
        dY = dY - dLength * adSin[k];
        LineTo(hdc, TruncToInt(dX), TruncToInt(dY));
    }
}

// Draws one level of the Heighway dragon: 2^level segments of equal length whose two end
// points stay fixed as the level grows. A level outside 0..18 draws nothing.
void DrawDragonCurve(HWND hwnd, int level, COLORREF colour) {
    WORD aHeading[DRAGON_SLOTS];
    UINT nLevel = (UINT)level;
    if (nLevel > DRAGON_TOP_LEVEL) {
        return;
    }

    HDC hdc = GetDC(hwnd);
    UINT nWidth, nHeight;
    GetSurfaceExtent(hwnd, &nWidth, &nHeight);
    UINT nSegments = 1;
    for (UINT i = 0; i < nLevel; i++) {
        nSegments = nSegments * 2;
    }

    // One segment to the right, 8/13 of the width long, from a fixed point of the surface.
    aHeading[0] = 0;
    double dLength = (double)((8 * nWidth) / 13);
    double dX = (double)nWidth * 0.248;
    double dY = (double)nHeight * 0.628 - 1.0;
    dLength = RefineDragonHeadings(aHeading, nSegments, dLength);

    SELECTEDPEN pen = SelectNewPen(hdc, colour);
    MoveToEx(hdc, TruncToInt(dX), TruncToInt(dY), NULL);
    WalkDragonHeadings(hdc, aHeading, nSegments, dLength, dX, dY);
    RestorePen(hdc, pen);
    ReleaseDC(hwnd, hdc);
}

#include "fractals.h"
#include "surface.h"
#include "trunc.h"

#define CARPET_MAX_LEVEL 5
#define CARPET_MAX_SQUARES 32768 /* 8^5 */

// The bottom-left corner of one square of the carpet, in window pixels.
typedef struct tagCARPETCORNER {
    float x;
    float y;
} CARPETCORNER;

// Replaces every square of side dSide by the eight outer cells of its 3 x 3 grid, level by
// level, until the corner table holds nCount squares. Returns the side of the last level.
// The top row is formed from the narrowed middle row, the right column from x in one step.
static double SubdivideCarpet(CARPETCORNER* aCorner, UINT nCount, double dSide) {
    const double dThird = 0.33333334f;
    UINT nStride = nCount;
    while (nStride > 1) {
        dSide = dSide * dThird;
        nStride = nStride / 8;
        double dTwice = dSide + dSide;
        for (UINT i = 0; i < nCount; i += 8 * nStride) {
            float x = aCorner[i].x;
            float y = aCorner[i].y;
            float t1 = (float)(y - dSide);
            float t2 = (float)(t1 - dSide);
            float x1 = (float)(x + dSide);
            float x2 = (float)(x + dTwice);
            aCorner[i + nStride] = {x, t1};
            aCorner[i + 2 * nStride] = {x, t2};
            aCorner[i + 3 * nStride] = {x1, y};
            aCorner[i + 4 * nStride] = {x1, t2};
            aCorner[i + 5 * nStride] = {x2, y};
            aCorner[i + 6 * nStride] = {x2, t1};
            aCorner[i + 7 * nStride] = {x2, t2};
        }
    }
    return dSide;
}

// Outlines one square as a closed path from its bottom-left corner: up, right, down, back.
static void OutlineSquare(HDC hdc, CARPETCORNER corner, float fSide) {
    int nCol0 = TruncToInt(corner.x);
    int nRow0 = TruncToInt(corner.y);
    int nRowTop = TruncToInt((double)corner.y - (double)fSide);
    int nColRight = TruncToInt((double)corner.x + (double)fSide);
    MoveToEx(hdc, nCol0, nRow0, NULL);
    LineTo(hdc, nCol0, nRowTop);
    LineTo(hdc, nColRight, nRowTop);
    LineTo(hdc, nColRight, nRow0);
    LineTo(hdc, nCol0, nRow0);
}

// Draws level `level` of the Sierpinski carpet as the outlines of its 8^level smallest squares,
// grown from one square of side H - 2 standing on row H - 1, centred horizontally. A level
// outside 0 to 5 does not fit the corner table and draws nothing. On a surface with H below 2
// the side wraps around as an unsigned value: the squares are huge and lie off the surface.
void DrawSierpinskiCarpet(HWND hwnd, int level, COLORREF colour) {
    CARPETCORNER aCorner[CARPET_MAX_SQUARES];
    UINT nLevel = (UINT)level;
    if (nLevel > CARPET_MAX_LEVEL) {
        return;
    }
    HDC hdc = GetDC(hwnd);
    UINT nWidth, nHeight;
    GetSurfaceExtent(hwnd, &nWidth, &nHeight);
    SELECTEDPEN pen = SelectNewPen(hdc, colour);

    double dSide = (double)(nHeight - 2u);
    aCorner[0].x = (float)((nWidth >> 1) - dSide * 0.5);
    aCorner[0].y = (float)(nHeight - 1u);
    UINT nCount = 1;
    for (UINT i = 0; i < nLevel; i++) {
        nCount = nCount << 3;
    }
    dSide = SubdivideCarpet(aCorner, nCount, dSide);
    float fSide = (float)dSide;
    for (UINT i = 0; i < nCount; i++) {
        OutlineSquare(hdc, aCorner[i], fSide);
    }

    RestorePen(hdc, pen);
    ReleaseDC(hwnd, hdc);
}

#include <math.h>

#include "fractals.h"
#include "surface.h"
#include "trunc.h"

#define TRIANGLE_MAX_LEVEL 9
#define TRIANGLE_MAX_CORNERS 19683 /* 3^9 */

// The bottom-left corner of one triangle, in window pixels.
typedef struct tagTRIANGLECORNER {
    float x;
    float y;
} TRIANGLECORNER;

// 60 degrees as the float nearest to pi/3, widened to double.
static const double dAngle = 1.0471976f;

// Replaces every triangle of side dSide by its three half-size corner triangles, level by
// level, until the corner table holds nCount triangles; entry i keeps the bottom-left one.
// Returns the side of the last level.
static double SubdivideTriangle(TRIANGLECORNER* aCorner, UINT nCount, double dSide, double dSin,
                                double dCos) {
    UINT nStride = nCount;
    while (nStride > 1) {
        nStride = nStride / 3;
        dSide = dSide * 0.5;
        double dx = dCos * dSide;
        double dh = dSide * dSin;
        for (UINT i = 0; i < nCount; i += 3 * nStride) {
            float x = aCorner[i].x;
            float y = aCorner[i].y;
            aCorner[i + nStride] = {(float)(x + dx), (float)(y - dh)};
            aCorner[i + 2 * nStride] = {(float)(x + dSide), y};
        }
    }
    return dSide;
}

// Draws level `level` of the Sierpinski triangle as the outlines of its 3^level smallest
// triangles, grown from one equilateral triangle as tall as the surface, standing on row H - 1
// and centred horizontally. A level outside 0 to 9 does not fit the corner table and draws
// nothing.
void DrawSierpinskiTriangle(HWND hwnd, int level, COLORREF colour) {
    TRIANGLECORNER aCorner[TRIANGLE_MAX_CORNERS];
    UINT nLevel = (UINT)level;
    if (nLevel > TRIANGLE_MAX_LEVEL) {
        return;
    }
    HDC hdc = GetDC(hwnd);
    UINT nWidth, nHeight;
    GetSurfaceExtent(hwnd, &nWidth, &nHeight);
    SELECTEDPEN pen = SelectNewPen(hdc, colour);

    double dSin = sin(dAngle);
    double dCos = cos(dAngle);
    double dSide = (double)nHeight / dSin;
    aCorner[0].x = (float)((nWidth >> 1) - dSide * 0.5);
    aCorner[0].y = (float)(nHeight - 1u);
    UINT nCount = 1;
    for (UINT i = 0; i < nLevel; i++) {
        nCount = nCount * 3;
    }
    dSide = SubdivideTriangle(aCorner, nCount, dSide, dSin, dCos);

    // The apex offsets come from the double side, the bottom-right column from the float side.
    float fSide = (float)dSide;
    double dh = dSin * dSide;
    double dx = dCos * dSide;
    for (UINT i = 0; i < nCount; i++) {
        float x = aCorner[i].x;
        float y = aCorner[i].y;
        int nCol0 = TruncToInt(x);
        int nRow0 = TruncToInt(y);
        MoveToEx(hdc, nCol0, nRow0, NULL);
        LineTo(hdc, TruncToInt(x + dx), TruncToInt(y - dh));
        LineTo(hdc, TruncToInt((double)x + (double)fSide), nRow0);
        LineTo(hdc, nCol0, nRow0);
    }

    RestorePen(hdc, pen);
    ReleaseDC(hwnd, hdc);
}

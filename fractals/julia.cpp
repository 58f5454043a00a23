// The Julia set: the filled Julia set of z -> z*z + c for c = -0.5 + 0.6i. Pixel (x, y) of the
// surface extent starts its orbit at (-1.5 + x*3/W) + (-1.5 + y*3/H)i, and its colour is the
// low byte of the escape count on a ramp from black through teal to bright cyan.
#include "fractals.h"
#include "surface.h"

#include "escape_rows.h"

static const ComplexF cJulia = {-0.5f, 0.6f};

static COLORREF JuliaColour(int nCount) {
    return (COLORREF)(nCount & 0xFF) * 0x010100u;
}

// A row of counts in the figure's colours.
static void JuliaSetRow(HDC hdc, UINT y, UINT nWidth, const WORD* anCount) {
    EscapeSetRow(hdc, y, nWidth, anCount, JuliaColour);
}

// The plain definition, one pixel at a time: the reference that the vector paths match.
static void JuliaRowsPlain(HDC hdc, UINT nWidth, UINT nHeight, const EscapeGrid* pGrid) {
    for (UINT y = 0; y < nHeight; ++y) {
        float fIm0 = EscapeGridIm(pGrid, y);
        for (UINT x = 0; x < nWidth; ++x) {
            ComplexF z = {EscapeGridRe(pGrid, x), fIm0};
            SetPixel(hdc, (int)x, (int)y, JuliaColour(EscapeCount(z, cJulia)));
        }
    }
}

// The same rows a group of pixels at a time, each pixel's point starting an orbit under c.
// Lanes past the end of a row start at 2, outside the disc, and take no step.
static void JuliaRowsVector(HDC hdc, UINT nWidth, UINT nHeight, const EscapeGrid* pGrid,
                            EscapeGroupFn pfnGroup) {
    EscapeFigure fig = {.grid = *pGrid,
                        .point = ESCAPE_POINT_STARTS,
                        .fixed = cJulia,
                        .fRePastEnd = 2.0f,
                        .pfnColour = JuliaColour,
                        .pfnSetRow = JuliaSetRow};
    EscapeRowsVector(hdc, nWidth, nHeight, &fig, pfnGroup);
}

void DrawJuliaSetBy(HWND hwnd, EscapePath path) {
    HDC hdc = GetDC(hwnd);
    UINT nWidth, nHeight;
    GetSurfaceExtent(hwnd, &nWidth, &nHeight);
    if (nWidth != 0 && nHeight != 0) {
        EscapeGrid grid = {EscapeStep(3.0, nWidth), EscapeStep(3.0, nHeight), -1.5, -1.5};
        EscapeGroupFn pfnGroup = EscapeGroupOf(path);
        if (pfnGroup != NULL) {
            JuliaRowsVector(hdc, nWidth, nHeight, &grid, pfnGroup);
        } else {
            JuliaRowsPlain(hdc, nWidth, nHeight, &grid);
        }
    }
    ReleaseDC(hwnd, hdc);
}

void DrawJuliaSet(HWND hwnd) {
    DrawJuliaSetBy(hwnd, EscapeFastestPath());
}

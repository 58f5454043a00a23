// The Mandelbrot set: pixel (x, y) of the surface extent stands for the parameter
// c = (-2 + x*3.25/W) + (-1.25 + y*2.5/H)i, and its colour value is the escape count of the
// orbit of 0 under z -> z*z + c times 0x80000, passed to SetPixel unchanged.
//
// From count 32 on the value carries into the high byte, which in the Win32 colour model says
// how the low bytes are read rather than being a colour. We pass it on and leave its reading
// to the display. GDI on a true-colour screen (and Wine) reads it so: an odd high byte picks a
// default palette entry by the low word, which is 0 here, so counts 32-63, 96-127, ... show
// black; an even high byte shows the low 24 bits, so the blue ramp repeats for counts 64-95,
// 128-159, ...; the points of the set (count 256, high byte 8) are black. Our own device
// context reads the high byte the same way, so both builds show the same bands; masking the
// value here would lose that agreement and change the value that a trace records.
#include "fractals.h"
#include "surface.h"

#include "escape_rows.h"

static COLORREF MandelbrotColour(int nCount) {
    return (COLORREF)nCount * 0x80000u;
}

// A row of counts in the figure's colours.
static void MandelbrotSetRow(HDC hdc, UINT y, UINT nWidth, const WORD* anCount) {
    EscapeSetRow(hdc, y, nWidth, anCount, MandelbrotColour);
}

// The plain definition, one pixel at a time: the reference that the vector paths match.
static void MandelbrotRowsPlain(HDC hdc, UINT nWidth, UINT nHeight, const EscapeGrid* pGrid) {
    for (UINT y = 0; y < nHeight; ++y) {
        float fIm = EscapeGridIm(pGrid, y);
        for (UINT x = 0; x < nWidth; ++x) {
            ComplexF c = {EscapeGridRe(pGrid, x), fIm};
            ComplexF z = {0.0f, 0.0f};
            SetPixel(hdc, (int)x, (int)y, MandelbrotColour(EscapeCount(z, c)));
        }
    }
}

// The same rows a group of pixels at a time, each pixel's point the parameter of an orbit of 0.
// Lanes past the end of a row get a c far outside the disc, which ends their orbit after the
// first step.
static void MandelbrotRowsVector(HDC hdc, UINT nWidth, UINT nHeight, const EscapeGrid* pGrid,
                                 EscapeGroupFn pfnGroup) {
    EscapeFigure fig = {.grid = *pGrid,
                        .point = ESCAPE_POINT_IS_PARAMETER,
                        .fixed = {0.0f, 0.0f},
                        .fRePastEnd = 4.0f,
                        .pfnColour = MandelbrotColour,
                        .pfnSetRow = MandelbrotSetRow};
    EscapeRowsVector(hdc, nWidth, nHeight, &fig, pfnGroup);
}

void DrawMandelbrotSetBy(HWND hwnd, EscapePath path) {
    HDC hdc = GetDC(hwnd);
    UINT nWidth, nHeight;
    GetSurfaceExtent(hwnd, &nWidth, &nHeight);
    if (nWidth != 0 && nHeight != 0) {
        EscapeGrid grid = {EscapeStep(3.25, nWidth), EscapeStep(2.5, nHeight), -2.0, -1.25};
        EscapeGroupFn pfnGroup = EscapeGroupOf(path);
        if (pfnGroup != NULL) {
            MandelbrotRowsVector(hdc, nWidth, nHeight, &grid, pfnGroup);
        } else {
            MandelbrotRowsPlain(hdc, nWidth, nHeight, &grid);
        }
    }
    ReleaseDC(hwnd, hdc);
}

void DrawMandelbrotSet(HWND hwnd) {
    DrawMandelbrotSetBy(hwnd, EscapeFastestPath());
}

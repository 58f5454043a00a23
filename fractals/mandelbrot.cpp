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

#include "escape_path.h"

static COLORREF MandelbrotColour(int nCount) {
    return (COLORREF)nCount * 0x80000u;
}

// The plain definition, one pixel at a time: the reference that the vector paths match.
static void MandelbrotRowsPlain(HDC hdc, UINT nWidth, UINT nHeight, float sx, float sy) {
    for (UINT y = 0; y < nHeight; ++y) {
        float fIm = EscapeCoord(y, sy, -1.25);
        for (UINT x = 0; x < nWidth; ++x) {
            ComplexF c = {EscapeCoord(x, sx, -2.0), fIm};
            ComplexF z = {0.0f, 0.0f};
            SetPixel(hdc, (int)x, (int)y, MandelbrotColour(EscapeCount(z, c)));
        }
    }
}

// The same rows computed a group of pixels at a time; each group is set pixel by pixel as soon
// as its counts are known. Lanes past the end of a row get a c far outside the disc, which
// ends their orbit after the first step.
static void MandelbrotRowsVector(HDC hdc, UINT nWidth, UINT nHeight, float sx, float sy,
                                 EscapeGroupFn pfnGroup) {
    EscapeLanes lanes;
    for (int i = 0; i < ESCAPE_GROUP; ++i) {
        lanes.zRe[i] = 0.0f;
        lanes.zIm[i] = 0.0f;
    }
    for (UINT y = 0; y < nHeight; ++y) {
        float fIm = EscapeCoord(y, sy, -1.25);
        for (int i = 0; i < ESCAPE_GROUP; ++i) {
            lanes.cIm[i] = fIm;
        }
        for (UINT x0 = 0; x0 < nWidth;) {
            UINT n = nWidth - x0 < ESCAPE_GROUP ? nWidth - x0 : ESCAPE_GROUP;
            for (UINT i = 0; i < ESCAPE_GROUP; ++i) {
                lanes.cRe[i] = i < n ? EscapeCoord(x0 + i, sx, -2.0) : 4.0f;
            }
            pfnGroup(&lanes);
            for (UINT i = 0; i < n; ++i) {
                SetPixel(hdc, (int)(x0 + i), (int)y, MandelbrotColour(lanes.nCount[i]));
            }
            x0 += n;
        }
    }
}

void DrawMandelbrotSetBy(HWND hwnd, EscapePath path) {
    HDC hdc = GetDC(hwnd);
    RECT rc;
    GetClientRect(hwnd, &rc);
    UINT nWidth = (UINT)rc.right - (UINT)rc.left + 1u;
    UINT nHeight = (UINT)rc.bottom - (UINT)rc.top + 1u;
    if (nWidth != 0 && nHeight != 0) {
        float sx = EscapeStep(3.25, nWidth);
        float sy = EscapeStep(2.5, nHeight);
        EscapeGroupFn pfnGroup = EscapeGroupOf(path);
        if (pfnGroup != NULL) {
            MandelbrotRowsVector(hdc, nWidth, nHeight, sx, sy, pfnGroup);
        } else {
            MandelbrotRowsPlain(hdc, nWidth, nHeight, sx, sy);
        }
    }
    ReleaseDC(hwnd, hdc);
}

void DrawMandelbrotSet(HWND hwnd) {
    DrawMandelbrotSetBy(hwnd, EscapeFastestPath());
}

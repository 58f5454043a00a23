// The Julia set: the filled Julia set of z -> z*z + c for c = -0.5 + 0.6i. Pixel (x, y) of the
// surface extent starts its orbit at (-1.5 + x*3/W) + (-1.5 + y*3/H)i, and its colour is the
// low byte of the escape count on a ramp from black through teal to bright cyan.
#include "fractals.h"

#include "escape_path.h"

static const ComplexF cJulia = {-0.5f, 0.6f};

static COLORREF JuliaColour(int nCount) {
    return (COLORREF)(nCount & 0xFF) * 0x010100u;
}

// The plain definition, one pixel at a time: the reference that the vector paths match.
static void JuliaRowsPlain(HDC hdc, UINT nWidth, UINT nHeight, float sx, float sy) {
    for (UINT y = 0; y < nHeight; ++y) {
        float fIm0 = EscapeCoord(y, sy, -1.5);
        for (UINT x = 0; x < nWidth; ++x) {
            ComplexF z = {EscapeCoord(x, sx, -1.5), fIm0};
            SetPixel(hdc, (int)x, (int)y, JuliaColour(EscapeCount(z, cJulia)));
        }
    }
}

// The same rows computed a group of pixels at a time; each group is set pixel by pixel as soon
// as its counts are known. Lanes past the end of a row start outside the disc and take no step.
static void JuliaRowsVector(HDC hdc, UINT nWidth, UINT nHeight, float sx, float sy,
                            EscapeGroupFn pfnGroup) {
    EscapeLanes lanes;
    for (int i = 0; i < ESCAPE_GROUP; ++i) {
        lanes.cRe[i] = cJulia.re;
        lanes.cIm[i] = cJulia.im;
    }
    for (UINT y = 0; y < nHeight; ++y) {
        float fIm0 = EscapeCoord(y, sy, -1.5);
        for (int i = 0; i < ESCAPE_GROUP; ++i) {
            lanes.zIm[i] = fIm0;
        }
        for (UINT x0 = 0; x0 < nWidth;) {
            UINT n = nWidth - x0 < ESCAPE_GROUP ? nWidth - x0 : ESCAPE_GROUP;
            for (UINT i = 0; i < ESCAPE_GROUP; ++i) {
                lanes.zRe[i] = i < n ? EscapeCoord(x0 + i, sx, -1.5) : 2.0f;
            }
            pfnGroup(&lanes);
            for (UINT i = 0; i < n; ++i) {
                SetPixel(hdc, (int)(x0 + i), (int)y, JuliaColour(lanes.nCount[i]));
            }
            x0 += n;
        }
    }
}

void DrawJuliaSetBy(HWND hwnd, EscapePath path) {
    HDC hdc = GetDC(hwnd);
    RECT rc;
    GetClientRect(hwnd, &rc);
    UINT nWidth = (UINT)rc.right - (UINT)rc.left + 1u;
    UINT nHeight = (UINT)rc.bottom - (UINT)rc.top + 1u;
    if (nWidth != 0 && nHeight != 0) {
        float sx = EscapeStep(3.0, nWidth);
        float sy = EscapeStep(3.0, nHeight);
        EscapeGroupFn pfnGroup = EscapeGroupOf(path);
        if (pfnGroup != NULL) {
            JuliaRowsVector(hdc, nWidth, nHeight, sx, sy, pfnGroup);
        } else {
            JuliaRowsPlain(hdc, nWidth, nHeight, sx, sy);
        }
    }
    ReleaseDC(hwnd, hdc);
}

void DrawJuliaSet(HWND hwnd) {
    DrawJuliaSetBy(hwnd, EscapeFastestPath());
}

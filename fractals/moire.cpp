// Moiré rings: the grey of pixel (x, y) is the whole part of (x*x + y*y) / fDivisor, modulo
// 256. The square sum is the 32-bit one, computed unsigned and read as a signed value: it
// turns negative past 2^31 (from about 46341 pixels out) and wraps modulo 2^32 further out. A
// quotient that is not a number or lies outside the int range (tiny or non-finite divisors)
// truncates to INT_MIN, grey 0.
#include "fractals.h"
#include "moire_pair.h"
#include "surface.h"
#include "trunc.h"

static COLORREF MoireGrey(int q) {
    return ((COLORREF)q & 0xFFu) * 0x010101u;
}

void DrawMoireRings(HWND hwnd, float fDivisor) {
    HDC hdc = GetDC(hwnd);
    UINT nWidth, nHeight;
    GetSurfaceExtent(hwnd, &nWidth, &nHeight);
    if (fDivisor == 0.0f) {
        fDivisor = 1.0f;
    }
    double dDivisor = (double)fDivisor;
    for (UINT y = 0; y < nHeight; ++y) {
        UINT x = 0;
        for (; x + 1 < nWidth; x += 2) {
            int aq[2];
            MoireQuotientPair((int)(x * x + y * y), (int)((x + 1) * (x + 1) + y * y), dDivisor, aq);
            SetPixel(hdc, (int)x, (int)y, MoireGrey(aq[0]));
            SetPixel(hdc, (int)x + 1, (int)y, MoireGrey(aq[1]));
        }
        if (x < nWidth) {
            SetPixel(hdc, (int)x, (int)y, MoireGrey(TruncToInt((int)(x * x + y * y) / dDivisor)));
        }
    }
    ReleaseDC(hwnd, hdc);
}

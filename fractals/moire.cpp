// Moiré rings: the grey of pixel (x, y) is the whole part of (x*x + y*y) / fDivisor, modulo
// 256. The square sum is the 32-bit one, computed unsigned and read as a signed value: it
// turns negative past 2^31 (from about 46341 pixels out) and wraps modulo 2^32 further out. A
// quotient that is not a number or lies outside the int range (tiny or non-finite divisors)
// truncates to INT_MIN, grey 0.
#include "fractals.h"

#include "trunc.h"

void DrawMoireRings(HWND hwnd, float fDivisor) {
    HDC hdc = GetDC(hwnd);
    RECT rc;
    GetClientRect(hwnd, &rc);
    UINT nWidth = (UINT)rc.right - (UINT)rc.left + 1u;
    UINT nHeight = (UINT)rc.bottom - (UINT)rc.top + 1u;
    if (fDivisor == 0.0f) {
        fDivisor = 1.0f;
    }
    for (UINT y = 0; y < nHeight; ++y) {
        for (UINT x = 0; x < nWidth; ++x) {
            int s = (int)(x * x + y * y);
            int q = TruncToInt(s / (double)fDivisor);
            SetPixel(hdc, (int)x, (int)y, ((COLORREF)q & 0xFFu) * 0x010101u);
        }
    }
    ReleaseDC(hwnd, hdc);
}

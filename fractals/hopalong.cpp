#include <math.h>

#include "fractals.h"
#include "surface.h"
#include "trunc.h"

#define HOPALONG_STEPS 100000
#define HOPALONG_HIT 0x4000

// The magnitude of a truncated radicand as a 32-bit integer. The magnitude of INT_MIN wraps to
// INT_MIN, as the x86 instruction gives; its square root is then NaN.
static int RadicandMagnitude(int t) {
    UINT nMagnitude = t < 0 ? 0u - (UINT)t : (UINT)t;
    return (int)nMagnitude;
}

// Plots 100000 points of the hopalong map x' = y - sign(x) sqrt|b x - c|, y' = a - x, one unit
// to a pixel around the centre of the surface. Each hit adds 0x4000 to the pixel's colour
// value, wrapping around in 32 bits, so the picture shows how often the orbit came back.
void DrawHopalong(HWND hwnd, float a, float b, float c) {
    HDC hdc = GetDC(hwnd);
    UINT nWidth, nHeight;
    GetSurfaceExtent(hwnd, &nWidth, &nHeight);
    float fCentreX = (float)(nWidth >> 1);
    float fCentreY = (float)(nHeight >> 1);

    float x = 0.0f;
    float y = 0.0f;
    for (int i = 0; i < HOPALONG_STEPS; i++) {
        int s = x < 0.0f ? -1 : 1;
        int t = RadicandMagnitude(TruncToInt((double)x * b - c));
        double dx = (double)y - s * sqrt((double)t);
        double dy = (double)a - x;
        float xf = (float)dx;
        int nCol = TruncToInt((double)fCentreX + xf);
        int nRow = TruncToInt((double)fCentreY - dy);
        COLORREF v = GetPixel(hdc, nCol, nRow);
        SetPixel(hdc, nCol, nRow, v + HOPALONG_HIT);
        x = xf;
        y = (float)dy;
    }
    ReleaseDC(hwnd, hdc);
}

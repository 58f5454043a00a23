#include <math.h>

#include "fractals.h"
#include "surface.h"
#include "trunc.h"

// Terms of level 18, the highest level the show draws.
#define THUE_MORSE_SLOTS 262144
#define THUE_MORSE_LOW_LEVEL 2
#define THUE_MORSE_TOP_LEVEL 18
// The float nearest to 0.7853982, the radians of one eighth of a turn.
#define THUE_MORSE_EIGHTH 0.7853982f
#define THUE_MORSE_STEP 8.0

// The turn, in eighths counter-clockwise, for each window of three terms read as a binary
// number, first term highest. 0 and 7 never arise: the sequence has no three equal terms in
// a row.
static const int anTurn[8] = {0, 1, 1, 3, 3, -2, 1, 0};

// Fills t[0..nTerms) with the Thue-Morse sequence by appending the complement of the terms so
// far until there are nTerms, a power of two.
static void GenerateThueMorse(BYTE* t, UINT nTerms) {
    t[0] = 0;
    for (UINT n = 1; n != nTerms; n = 2 * n) {
        for (UINT i = 0; i < n; i++) {
            t[n + i] = (BYTE)(t[i] ^ 1);
        }
    }
}

// Walks from (fX, fY) with steps of 8 pixels, one per window of three terms while nine times
// the step number stays below nTerms. The column is the truncated float x, the row the
// truncated double y before it is narrowed to a float. The heading stays within -7..7
// eighths, so sine and cosine are taken once for each, with the same arguments as per step.
static void WalkThueMorse(HDC hdc, const BYTE* t, UINT nTerms, float fX, float fY) {
    double adCos[15];
    double adSin[15];
    for (int n = -7; n <= 7; n++) {
        double a = (double)n * (double)THUE_MORSE_EIGHTH;
        adCos[n + 7] = cos(a);
        adSin[n + 7] = sin(a);
    }
    int nHeading = 0;
    for (UINT k = 0; 9 * k < nTerms; k++) {
        UINT v = 4u * t[3 * k] + 2u * t[3 * k + 1] + t[3 * k + 2];
        nHeading = nHeading + anTurn[v];
        if (nHeading >= 8) {
            nHeading -= 8;
        }
        if (nHeading <= -8) {
            nHeading += 8;
        }
        fX = (float)((double)fX + THUE_MORSE_STEP * adCos[nHeading + 7]);
        double dY = (double)fY - THUE_MORSE_STEP * adSin[nHeading + 7];
        fY = (float)dY;
        LineTo(hdc, TruncToInt((double)fX), TruncToInt(dY));
    }
}

// Draws the turtle walk steered by the first 2^level terms of the Thue-Morse sequence, from a
// fixed start point and not scaled to the window. A level outside 2..18 draws nothing: below 2
// the first window would read terms never generated.
void DrawThueMorseWalk(HWND hwnd, int level, COLORREF colour) {
    BYTE aTerm[THUE_MORSE_SLOTS];
    UINT nLevel = (UINT)level;
    if (nLevel < THUE_MORSE_LOW_LEVEL || nLevel > THUE_MORSE_TOP_LEVEL) {
        return;
    }

    HDC hdc = GetDC(hwnd);
    UINT nWidth, nHeight;
    GetSurfaceExtent(hwnd, &nWidth, &nHeight);
    UINT nTerms = 1;
    for (UINT i = 0; i < nLevel; i++) {
        nTerms = nTerms * 2;
    }
    GenerateThueMorse(aTerm, nTerms);

    float fX = (float)((double)nWidth * 0.6);
    float fY = (float)((double)nHeight * 0.1);
    SELECTEDPEN pen = SelectNewPen(hdc, colour);
    MoveToEx(hdc, TruncToInt((double)fX), TruncToInt((double)fY), NULL);
    WalkThueMorse(hdc, aTerm, nTerms, fX, fY);
    RestorePen(hdc, pen);
    ReleaseDC(hwnd, hdc);
}

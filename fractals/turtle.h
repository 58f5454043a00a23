// The refinement and the walk shared by the Koch curve and the Koch diamond: headings in whole
// degrees, a segment length carried in double and held as a float for the walk, and a turtle
// whose position is kept in floats.
#ifndef LUMISSA_TURTLE_H
#define LUMISSA_TURTLE_H

#include <windows.h>
#include <math.h>

#include "trunc.h"

// The float nearest to one third; a little more than one third.
#define KOCH_THIRD 0.33333334f
// The float nearest to 0.017453292, the radians of one degree.
#define KOCH_DEGREE 0.017453292f

// Adds a turn to a heading and brings the sum back into 0..359; the sum stays below 720, so
// one subtraction of 360 suffices.
static inline UINT KochTurn(UINT nHeading, UINT nTurn) {
    UINT nSum = nHeading + nTurn;
    return nSum >= 360 ? nSum - 360 : nSum;
}

// Refines the table in place, from segments that start at multiples of nSpan down to one
// heading per slot: every segment of heading h becomes h, h + 60, h + 300, h (straight, 60
// degrees left, 120 degrees right, 60 degrees left), each a third as long. Slots at multiples
// of nSpan hold the headings to refine; no other slot is read before it is written. Returns
// the length after the last pass, carried in double from pass to pass.
static inline double RefineKochHeadings(UINT* aHeading, UINT nSegments, UINT nSpan,
                                        double dLength) {
    UINT s = nSpan;
    while (s > 1) {
        dLength = dLength * (double)KOCH_THIRD;
        s = s / 4;
        for (UINT p = 0; p < nSegments; p += 4 * s) {
            UINT v = aHeading[p];
            for (UINT j = 0; j < 4; j++) {
                aHeading[p + j * s] = v;
                v = KochTurn(v, j == 1 ? 240 : 60);
            }
        }
    }
    return dLength;
}

// Walks the headings from (fX, fY), one LineTo per segment of length fLength. The column is
// the truncated float x; the row is the truncated double y before it is narrowed to a float.
// Sine and cosine are taken once per distinct heading: the argument, and so the value, is the
// same for every segment of that heading.
static inline void WalkKochHeadings(HDC hdc, const UINT* aHeading, UINT nSegments, float fLength,
                                    float fX, float fY) {
    double adCos[360];
    double adSin[360];
    BOOL abKnown[360] = {0};
    for (UINT i = 0; i < nSegments; i++) {
        UINT nHeading = aHeading[i];
        if (!abKnown[nHeading]) {
            double a = (double)nHeading * (double)KOCH_DEGREE;
            adCos[nHeading] = cos(a);
            adSin[nHeading] = sin(a);
            abKnown[nHeading] = TRUE;
        }
        fX = (float)((double)fX + (double)fLength * adCos[nHeading]);
        double dY = (double)fY - (double)fLength * adSin[nHeading];
        fY = (float)dY;
        LineTo(hdc, TruncToInt((double)fX), TruncToInt(dY));
    }
}

#endif

// The rows of the Julia and Mandelbrot sets: where each pixel lies in the complex plane, and the
// loop that the vector paths of both figures run over the surface, a group of pixels at a time.
#ifndef LUMISSA_ESCAPE_ROWS_H
#define LUMISSA_ESCAPE_ROWS_H

#include <windows.h>

#include "escape_path.h"

// Where the pixels lie in the complex plane: pixel (x, y) stands for the point
// EscapeCoord(x, fStepRe, dRe0) + EscapeCoord(y, fStepIm, dIm0)i, float steps from an origin
// in double precision.
typedef struct {
    float fStepRe;
    float fStepIm;
    double dRe0;
    double dIm0;
} EscapeGrid;

static inline float EscapeGridRe(const EscapeGrid* pGrid, UINT x) {
    return EscapeCoord(x, pGrid->fStepRe, pGrid->dRe0);
}

static inline float EscapeGridIm(const EscapeGrid* pGrid, UINT y) {
    return EscapeCoord(y, pGrid->fStepIm, pGrid->dIm0);
}

// The role of a pixel's point in its orbit: the start of the orbit under a parameter that is
// the same for every pixel (the Julia set), or the parameter of an orbit that starts from the
// same point for every pixel (the Mandelbrot set).
typedef enum { ESCAPE_POINT_STARTS, ESCAPE_POINT_IS_PARAMETER } EscapePoint;

// An escape-time figure as the vector paths draw it. Lanes past the end of a row take
// fRePastEnd as the real part of their point, which puts their orbit outside the disc after at
// most one step.
typedef struct {
    EscapeGrid grid;
    EscapePoint point;
    ComplexF fixed;
    float fRePastEnd;
    COLORREF (*pfnColour)(int nCount);
} EscapeFigure;

// Draws the figure row by row, a group of pixels at a time; each group is set pixel by pixel as
// soon as its counts are known, so the pixels are set in the order of the plain definition.
// Every lane starts with the fixed point in both z and c; the half that is the pixel's point is
// written over row by row and group by group. Always inlined, so that the figure's colour
// function is a known one, inlined into the loop over the pixels.
static inline __attribute__((always_inline)) void EscapeRowsVector(HDC hdc, UINT nWidth,
                                                                   UINT nHeight,
                                                                   const EscapeFigure* pFig,
                                                                   EscapeGroupFn pfnGroup) {
    EscapeLanes lanes;
    for (int i = 0; i < ESCAPE_GROUP; ++i) {
        lanes.zRe[i] = lanes.cRe[i] = pFig->fixed.re;
        lanes.zIm[i] = lanes.cIm[i] = pFig->fixed.im;
    }
    BOOL bParameter = pFig->point == ESCAPE_POINT_IS_PARAMETER;
    float* afRe = bParameter ? lanes.cRe : lanes.zRe;
    float* afIm = bParameter ? lanes.cIm : lanes.zIm;
    for (UINT y = 0; y < nHeight; ++y) {
        float fIm = EscapeGridIm(&pFig->grid, y);
        for (int i = 0; i < ESCAPE_GROUP; ++i) {
            afIm[i] = fIm;
        }
        for (UINT x0 = 0; x0 < nWidth;) {
            UINT n = nWidth - x0 < ESCAPE_GROUP ? nWidth - x0 : ESCAPE_GROUP;
            for (UINT i = 0; i < ESCAPE_GROUP; ++i) {
                afRe[i] = i < n ? EscapeGridRe(&pFig->grid, x0 + i) : pFig->fRePastEnd;
            }
            pfnGroup(&lanes);
            for (UINT i = 0; i < n; ++i) {
                SetPixel(hdc, (int)(x0 + i), (int)y, pFig->pfnColour(lanes.nCount[i]));
            }
            x0 += n;
        }
    }
}

#endif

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
// most one step. pfnSetRow sets the pixels of a row of counts in the figure's colours.
typedef struct {
    EscapeGrid grid;
    EscapePoint point;
    ComplexF fixed;
    float fRePastEnd;
    COLORREF (*pfnColour)(int nCount);
    void (*pfnSetRow)(HDC hdc, UINT y, UINT nWidth, const WORD* anCount);
} EscapeFigure;

// Every lane starts with the fixed point in both z and c; the half that is the pixel's point is
// written over row by row and group by group.
static inline void EscapeLanesStart(EscapeLanes* pLanes, const EscapeFigure* pFig) {
    for (int i = 0; i < ESCAPE_GROUP; ++i) {
        pLanes->zRe[i] = pLanes->cRe[i] = pFig->fixed.re;
        pLanes->zIm[i] = pLanes->cIm[i] = pFig->fixed.im;
    }
}

// The lanes that take the pixel's point: z for a start point, c for a parameter.
static inline float* EscapeLanesRe(EscapeLanes* pLanes, const EscapeFigure* pFig) {
    return pFig->point == ESCAPE_POINT_IS_PARAMETER ? pLanes->cRe : pLanes->zRe;
}

static inline float* EscapeLanesIm(EscapeLanes* pLanes, const EscapeFigure* pFig) {
    return pFig->point == ESCAPE_POINT_IS_PARAMETER ? pLanes->cIm : pLanes->zIm;
}

// Puts the points of pixels x0 to x0 + n - 1 into the lanes, fRePastEnd into the lanes past n.
static inline void EscapeLanesFill(float* afRe, const EscapeFigure* pFig, UINT x0, UINT n) {
    for (UINT i = 0; i < ESCAPE_GROUP; ++i) {
        afRe[i] = i < n ? EscapeGridRe(&pFig->grid, x0 + i) : pFig->fRePastEnd;
    }
}

// The pixels of row y from their counts, left to right.
static inline __attribute__((always_inline)) void EscapeSetRow(HDC hdc, UINT y, UINT nWidth,
                                                               const WORD* anCount,
                                                               COLORREF (*pfnColour)(int)) {
    for (UINT x = 0; x < nWidth; ++x) {
        SetPixel(hdc, (int)x, (int)y, pfnColour(anCount[x]));
    }
}

// The counts of row y, a group of pixels at a time, into anCount (nWidth values). Runs on
// any thread: it reads only the figure.
static inline void EscapeCountRow(const EscapeFigure* pFig, EscapeGroupFn pfnGroup, UINT nWidth,
                                  UINT y, WORD* anCount) {
    EscapeLanes lanes;
    EscapeLanesStart(&lanes, pFig);
    float* afRe = EscapeLanesRe(&lanes, pFig);
    float* afIm = EscapeLanesIm(&lanes, pFig);
    float fIm = EscapeGridIm(&pFig->grid, y);
    for (int i = 0; i < ESCAPE_GROUP; ++i) {
        afIm[i] = fIm;
    }
    for (UINT x0 = 0; x0 < nWidth;) {
        UINT n = nWidth - x0 < ESCAPE_GROUP ? nWidth - x0 : ESCAPE_GROUP;
        EscapeLanesFill(afRe, pFig, x0, n);
        pfnGroup(&lanes);
        for (UINT i = 0; i < n; ++i) {
            anCount[x0 + i] = (WORD)lanes.nCount[i];
        }
        x0 += n;
    }
}

// A drawing whose rows are counted on other threads: what the row functions below need.
typedef struct {
    const EscapeFigure* pFig;
    EscapeGroupFn pfnGroup;
    HDC hdc;
    UINT nWidth;
} EscapeRowJob;

static inline void EscapeCountRowOf(const void* pJob, UINT y, WORD* anCount) {
    const EscapeRowJob* p = (const EscapeRowJob*)pJob;
    EscapeCountRow(p->pFig, p->pfnGroup, p->nWidth, y, anCount);
}

static inline void EscapeSetRowOf(const void* pJob, UINT y, const WORD* anCount) {
    const EscapeRowJob* p = (const EscapeRowJob*)pJob;
    p->pFig->pfnSetRow(p->hdc, y, p->nWidth, anCount);
}

// Draws the figure row by row. Where the build and the process have more threads, the rows'
// counts are made on them and each row is set here, in order, as soon as its counts are
// ready; otherwise each group of pixels is set pixel by pixel as soon as its counts are known.
// Either way the pixels are set in the order of the plain definition, all on this thread.
// Always inlined, so that the figure's colour function is a known one, inlined into the loop
// over the pixels.
static inline __attribute__((always_inline)) void EscapeRowsVector(HDC hdc, UINT nWidth,
                                                                   UINT nHeight,
                                                                   const EscapeFigure* pFig,
                                                                   EscapeGroupFn pfnGroup) {
    EscapeRowJob job = {pFig, pfnGroup, hdc, nWidth};
    EscapeRowWork work = {nWidth, nHeight, EscapeCountRowOf, EscapeSetRowOf, &job};
    if (EscapeRowsOnThreads(&work)) {
        return;
    }
    EscapeLanes lanes;
    EscapeLanesStart(&lanes, pFig);
    float* afRe = EscapeLanesRe(&lanes, pFig);
    float* afIm = EscapeLanesIm(&lanes, pFig);
    for (UINT y = 0; y < nHeight; ++y) {
        float fIm = EscapeGridIm(&pFig->grid, y);
        for (int i = 0; i < ESCAPE_GROUP; ++i) {
            afIm[i] = fIm;
        }
        for (UINT x0 = 0; x0 < nWidth;) {
            UINT n = nWidth - x0 < ESCAPE_GROUP ? nWidth - x0 : ESCAPE_GROUP;
            EscapeLanesFill(afRe, pFig, x0, n);
            pfnGroup(&lanes);
            for (UINT i = 0; i < n; ++i) {
                SetPixel(hdc, (int)(x0 + i), (int)y, pFig->pfnColour(lanes.nCount[i]));
            }
            x0 += n;
        }
    }
}

#endif

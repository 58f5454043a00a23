// The ways the Julia and Mandelbrot sets compute their escape counts: the plain definition one
// pixel at a time, or a group of pixels at once in SSE2 or AVX2 vectors. Every way gives the
// same count on every pixel; the renderers take the fastest the processor has.
#ifndef LUMISSA_ESCAPE_PATH_H
#define LUMISSA_ESCAPE_PATH_H

#include <windows.h>

#include "complex.h"

typedef enum { ESCAPE_PLAIN, ESCAPE_SSE2, ESCAPE_AVX2 } EscapePath;

// Pixels per group on the vector paths.
#define ESCAPE_GROUP 32

// One group of orbits: lane i starts at (zRe[i], zIm[i]) under the parameter (cRe[i], cIm[i]);
// a group function leaves its escape count in nCount[i].
typedef struct {
    float zRe[ESCAPE_GROUP];
    float zIm[ESCAPE_GROUP];
    float cRe[ESCAPE_GROUP];
    float cIm[ESCAPE_GROUP];
    int nCount[ESCAPE_GROUP];
} EscapeLanes;

typedef void (*EscapeGroupFn)(EscapeLanes* pLanes);

void EscapeGroupSse2(EscapeLanes* pLanes);
void EscapeGroupAvx2(EscapeLanes* pLanes);

// AVX2 where the processor and system support it, SSE2 otherwise.
EscapePath EscapeFastestPath(void);

// The group function of a vector path; NULL for the plain one. The AVX2 path runs only where
// EscapeFastestPath chooses it.
EscapeGroupFn EscapeGroupOf(EscapePath path);

// The step between pixels, float(fSpan / nPixels) with the division in double precision.
static inline float EscapeStep(double fSpan, UINT nPixels) {
    return (float)(fSpan / nPixels);
}

// The coordinate of pixel n, float(n * fStep + fOrigin) in double precision, rounded once.
static inline float EscapeCoord(UINT n, float fStep, double fOrigin) {
    return (float)(n * (double)fStep + fOrigin);
}

// The two escape-time figures drawn by a chosen path.
void DrawJuliaSetBy(HWND hwnd, EscapePath path);
void DrawMandelbrotSetBy(HWND hwnd, EscapePath path);

#endif

// The ways the Julia and Mandelbrot sets compute their escape counts: the plain definition one
// pixel at a time, or a group of pixels at once in SSE2 or AVX2 vectors. Every way gives the
// same count on every pixel; the renderers take the fastest that the build and the processor
// have. The build picks the kernels and the choice among them (cpu/).
#ifndef LUMISSA_ESCAPE_PATH_H
#define LUMISSA_ESCAPE_PATH_H

#include <windows.h>

#include "complex.h"

typedef enum { ESCAPE_PLAIN, ESCAPE_SSE2, ESCAPE_AVX2 } EscapePath;

// Pixels per group on the vector paths: many, so that the units in flight seldom wait for the
// last of a group.
#define ESCAPE_GROUP 512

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
// The plain definition lane by lane: the group function of a vector path without a kernel.
void EscapeGroupPlain(EscapeLanes* pLanes);

// On x86, AVX2 where the processor and system support it, SSE2 otherwise; in WebAssembly,
// SSE2 (in WebAssembly SIMD); elsewhere the plain path.
EscapePath EscapeFastestPath(void);

// The group function of a vector path, EscapeGroupPlain where the build has no kernel for it;
// NULL for the plain path. The AVX2 kernel runs only where EscapeFastestPath chooses it.
EscapeGroupFn EscapeGroupOf(EscapePath path);

// The step between pixels, float(fSpan / nPixels) with the division in double precision.
static inline float EscapeStep(double fSpan, UINT nPixels) {
    return (float)(fSpan / nPixels);
}

// The coordinate of pixel n, float(n * fStep + fOrigin) in double precision, rounded once.
static inline float EscapeCoord(UINT n, float fStep, double fOrigin) {
    return (float)(n * (double)fStep + fOrigin);
}

// The rows of a drawing, nWidth counts each: pfnCountRow makes the counts of a row, on any
// thread; pfnSetRow sets its pixels, on the drawing thread. pJob is what both work on.
typedef struct {
    UINT nWidth;
    UINT nHeight;
    void (*pfnCountRow)(const void* pJob, UINT y, WORD* anCount);
    void (*pfnSetRow)(const void* pJob, UINT y, const WORD* anCount);
    const void* pJob;
} EscapeRowWork;

// Counts the rows on threads of their own, and on the calling thread while it waits, while the
// calling thread sets them, row after row from the top, each as soon as its counts are ready;
// the threads are gone when it returns.
// Returns FALSE, having done nothing, where the drawing takes one thread: the build has no
// threads for it (cpu/), or the process may run on one processor only.
BOOL EscapeRowsOnThreads(const EscapeRowWork* pWork);

// The two escape-time figures drawn by a chosen path.
void DrawJuliaSetBy(HWND hwnd, EscapePath path);
void DrawMandelbrotSetBy(HWND hwnd, EscapePath path);

#endif

// The renderers of the show and the helpers they share. Every renderer takes the saver window,
// draws on its private device context and keeps nothing between calls.
#ifndef LUMISSA_FRACTALS_H
#define LUMISSA_FRACTALS_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

void DrawJuliaSet(HWND hwnd);
void DrawMandelbrotSet(HWND hwnd);
void DrawMoireRings(HWND hwnd, float fDivisor);
void DrawKochCurve(HWND hwnd, int level, COLORREF colour);
void DrawKochDiamond(HWND hwnd, int level, COLORREF colour);
void DrawDragonCurve(HWND hwnd, int level, COLORREF colour);
void DrawThueMorseWalk(HWND hwnd, int level, COLORREF colour);
void DrawSierpinskiTriangle(HWND hwnd, int level, COLORREF colour);
void DrawSierpinskiCarpet(HWND hwnd, int level, COLORREF colour);
void DrawBarnsleyFern(HWND hwnd);
void DrawHopalong(HWND hwnd, float a, float b, float c);
void DrawExpandingCircles(HWND hwnd);

// The shared pseudo-random source: state = state * 214013 + 2531011 (mod 2^32), returning
// (state >> 16) & 0x7FFF. The state is 1 when the process starts and the program never
// reseeds it; the state accessors exist for tools and tests that start a drawing afresh.
int SaverRand(void);
UINT SaverRandState(void);
void SetSaverRandState(UINT nState);

#ifdef __cplusplus
}
#endif

#endif

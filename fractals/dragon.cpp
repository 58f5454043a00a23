#include "fractals.h"

// Not drawn yet.
void DrawDragonCurve(HWND, int, COLORREF) {}

#include "fractals.h"

// Not drawn yet.
void DrawKochCurve(HWND, int, COLORREF) {}

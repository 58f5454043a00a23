#include "fractals.h"

// Not drawn yet.
void DrawThueMorseWalk(HWND, int, COLORREF) {}

#include "fractals.h"

// Not drawn yet.
void DrawKochDiamond(HWND, int, COLORREF) {}

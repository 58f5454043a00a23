#include "fractals.h"

// Not drawn yet.
void DrawSierpinskiCarpet(HWND, int, COLORREF) {}

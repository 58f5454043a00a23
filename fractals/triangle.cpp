#include "fractals.h"

// Not drawn yet.
void DrawSierpinskiTriangle(HWND, int, COLORREF) {}

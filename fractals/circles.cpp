#include "fractals.h"

// Not drawn yet.
void DrawExpandingCircles(HWND) {}

#include "fractals.h"

// Not drawn yet.
void DrawJuliaSet(HWND) {}

#include "fractals.h"

// Not drawn yet.
void DrawHopalong(HWND, float, float, float) {}

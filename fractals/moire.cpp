#include "fractals.h"

// Not drawn yet.
void DrawMoireRings(HWND, float) {}

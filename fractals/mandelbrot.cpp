#include "fractals.h"

// Not drawn yet.
void DrawMandelbrotSet(HWND) {}

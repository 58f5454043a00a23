#include "fractals.h"

// Not drawn yet.
void DrawBarnsleyFern(HWND) {}

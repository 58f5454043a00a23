#include "figures.h"

#include <cstring>

#include "fractals.h"
#include "options.h"

namespace lumissa::render {

namespace {

int LevelOf(const Figure& f, const Options& o) {
    return o.level.value_or(f.minLevel);
}

COLORREF ColourOf(const Figure& f, const Options& o) {
    return o.colour.value_or(f.colour);
}

#define LEVEL_FIGURE(fn) \
    [](HWND hwnd, const Figure& f, const Options& o) { fn(hwnd, LevelOf(f, o), ColourOf(f, o)); }
#define PLAIN_FIGURE(call)                           \
    [](HWND hwnd, const Figure&, const Options& o) { \
        (void)o;                                     \
        call;                                        \
    }

const Figure kFigures[] = {
    {"julia", false, 0, 0, false, 0, PLAIN_FIGURE(DrawJuliaSet(hwnd))},
    {"mandelbrot", false, 0, 0, false, 0, PLAIN_FIGURE(DrawMandelbrotSet(hwnd))},
    {"moire", false, 0, 0, false, 0, PLAIN_FIGURE(DrawMoireRings(hwnd, o.divisor))},
    {"koch", true, 0, 6, true, 0x0000FFFF, LEVEL_FIGURE(DrawKochCurve)},
    {"koch-diamond", true, 0, 5, true, 0x00FF00FF, LEVEL_FIGURE(DrawKochDiamond)},
    {"dragon", true, 0, 18, true, 0x00FF80FF, LEVEL_FIGURE(DrawDragonCurve)},
    {"thue-morse", true, 2, 18, true, 0x0000FF00, LEVEL_FIGURE(DrawThueMorseWalk)},
    {"triangle", true, 0, 9, true, 0x00FF00E9, LEVEL_FIGURE(DrawSierpinskiTriangle)},
    {"carpet", true, 0, 5, true, 0x0000D4B8, LEVEL_FIGURE(DrawSierpinskiCarpet)},
    {"fern", false, 0, 0, false, 0, PLAIN_FIGURE(DrawBarnsleyFern(hwnd))},
    {"hopalong", false, 0, 0, false, 0,
     PLAIN_FIGURE(DrawHopalong(hwnd, o.params[0], o.params[1], o.params[2]))},
    {"circles", false, 0, 0, false, 0, PLAIN_FIGURE(DrawExpandingCircles(hwnd))},
};

}  // namespace

const Figure* FindFigure(const char* name) {
    for (const Figure& f : kFigures) {
        if (std::strcmp(f.name, name) == 0)
            return &f;
    }
    return nullptr;
}

const char* FigureNames() {
    return "julia | mandelbrot | moire | koch | koch-diamond | dragon | thue-morse | triangle | "
           "carpet | fern | hopalong | circles";
}

}  // namespace lumissa::render

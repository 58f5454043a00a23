// The Julia and Mandelbrot sets as the vector paths count them, for the benchmarks that time
// the counts without drawing them.
#ifndef LUMISSA_BENCH_ESCAPE_FIGURES_H
#define LUMISSA_BENCH_ESCAPE_FIGURES_H

#include "escape_rows.h"

namespace lumissa::bench {

inline COLORREF NoColour(int) {
    return 0;
}

// The figures on a surface extent of w x h pixels; they set no pixels.
inline EscapeFigure JuliaFigure(UINT w, UINT h) {
    return {{EscapeStep(3.0, w), EscapeStep(3.0, h), -1.5, -1.5},
            ESCAPE_POINT_STARTS,
            {-0.5f, 0.6f},
            2.0f,
            NoColour,
            nullptr};
}

inline EscapeFigure MandelbrotFigure(UINT w, UINT h) {
    return {{EscapeStep(3.25, w), EscapeStep(2.5, h), -2.0, -1.25},
            ESCAPE_POINT_IS_PARAMETER,
            {0.0f, 0.0f},
            4.0f,
            NoColour,
            nullptr};
}

}  // namespace lumissa::bench

#endif

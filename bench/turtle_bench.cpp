// The turtle-path curves at the top level the show draws, on a 1920 x 1080 client area.
#include <benchmark/benchmark.h>

#include "fractals.h"
#include "gdi/gdi.h"

using lumissa::gdi::Window;

// Draws one figure per iteration over the last one; items are the segments of a drawing.
template <void (*Draw)(HWND, int, COLORREF)>
static void BM_TurtleCurve(benchmark::State& state) {
    Window w(1920, 1080);
    int level = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Draw(w.Handle(), level, 0x00FF80FF);
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
}
BENCHMARK(BM_TurtleCurve<DrawDragonCurve>)
    ->Name("BM_DragonCurve")
    ->Args({18, 262144})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurtleCurve<DrawThueMorseWalk>)
    ->Name("BM_ThueMorseWalk")
    ->Args({18, 29128})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurtleCurve<DrawKochCurve>)
    ->Name("BM_KochCurve")
    ->Args({6, 4096})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TurtleCurve<DrawKochDiamond>)
    ->Name("BM_KochDiamond")
    ->Args({5, 4096})
    ->Unit(benchmark::kMicrosecond);

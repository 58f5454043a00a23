// The subdivision and point-plot figures at 1920 x 1080, each at the largest level the show
// draws, from the random state of a fresh process.
#include <benchmark/benchmark.h>

#include "fractals.h"
#include "gdi/gdi.h"

using lumissa::gdi::Window;

namespace {

template <typename Draw>
void DrawRepeatedly(benchmark::State& state, Draw draw) {
    Window window(1920, 1080);
    for (auto _ : state) {
        SetSaverRandState(1);
        draw(window.Handle());
    }
}

}  // namespace

static void BM_SierpinskiTriangle9(benchmark::State& state) {
    DrawRepeatedly(state, [](HWND hwnd) { DrawSierpinskiTriangle(hwnd, 9, 0x00FF00E9); });
}
BENCHMARK(BM_SierpinskiTriangle9)->Unit(benchmark::kMillisecond);

static void BM_SierpinskiCarpet5(benchmark::State& state) {
    DrawRepeatedly(state, [](HWND hwnd) { DrawSierpinskiCarpet(hwnd, 5, 0x0000D4B8); });
}
BENCHMARK(BM_SierpinskiCarpet5)->Unit(benchmark::kMillisecond);

static void BM_BarnsleyFern(benchmark::State& state) {
    DrawRepeatedly(state, DrawBarnsleyFern);
}
BENCHMARK(BM_BarnsleyFern)->Unit(benchmark::kMillisecond);

static void BM_Hopalong(benchmark::State& state) {
    DrawRepeatedly(state, [](HWND hwnd) { DrawHopalong(hwnd, 16.0f, 24.0f, 100.0f); });
}
BENCHMARK(BM_Hopalong)->Unit(benchmark::kMillisecond);

// Up to 65024 rings, each with a pen of its own and a straight line from the last ring.
static void BM_ExpandingCircles(benchmark::State& state) {
    DrawRepeatedly(state, DrawExpandingCircles);
}
BENCHMARK(BM_ExpandingCircles)->Unit(benchmark::kMillisecond);

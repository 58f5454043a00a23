// The device context's primitives.
#include <benchmark/benchmark.h>

#include "gdi/gdi.h"

using lumissa::gdi::Window;

static void BM_SetPixel(benchmark::State& state) {
    Window w(1920, 1080);
    HDC hdc = GetDC(w.Handle());
    unsigned i = 0;
    for (auto _ : state) {
        SetPixel(hdc, static_cast<int>(i % 1921), static_cast<int>((i / 1921) % 1081), i);
        ++i;
    }
    ReleaseDC(w.Handle(), hdc);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetPixel);

// A short line of 10 pixels in a varying direction.
static void BM_LineToShort(benchmark::State& state) {
    Window w(1920, 1080);
    HDC hdc = GetDC(w.Handle());
    MoveToEx(hdc, 960, 540, NULL);
    int i = 0;
    for (auto _ : state) {
        int dx = (i % 21) - 10, dy = ((i / 21) % 21) - 10;
        LineTo(hdc, 960 + dx, 540 + dy);
        ++i;
    }
    ReleaseDC(w.Handle(), hdc);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineToShort);

// AngleArc with a line from the last arc start and a circle of radius 100.
static void BM_AngleArc(benchmark::State& state) {
    Window w(1920, 1080);
    HDC hdc = GetDC(w.Handle());
    int i = 0;
    for (auto _ : state) {
        AngleArc(hdc, 400 + (i % 1000), 300 + (i % 400), 100, 0.0f, 360.0f);
        ++i;
    }
    ReleaseDC(w.Handle(), hdc);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AngleArc);

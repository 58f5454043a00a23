// The pixel-field figures at two screen sizes, one thread. The Julia and Mandelbrot sets run on
// each escape path in one process, the plain one-pixel loop beside the vector ones, so their
// ratio can be read off directly; iterations/s counts the orbit steps of the plain definition.
// BM_EscapeThreads draws them, and BM_EscapeCountThreads counts their rows without setting a
// pixel, on the threads the process may use (or LUMISSA_THREADS).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "escape_figures.h"
#include "escape_path.h"
#include "fractals.h"
#include "gdi/gdi.h"
#include "row_threads.h"

using lumissa::gdi::Window;

namespace {

// The orbit steps of a whole image: the sum of the escape counts of its surface extent.
double JuliaSteps(UINT nWidth, UINT nHeight) {
    float sx = EscapeStep(3.0, nWidth), sy = EscapeStep(3.0, nHeight);
    double fSteps = 0;
    for (UINT y = 0; y < nHeight; ++y) {
        for (UINT x = 0; x < nWidth; ++x) {
            ComplexF z = {EscapeCoord(x, sx, -1.5), EscapeCoord(y, sy, -1.5)};
            fSteps += EscapeCount(z, ComplexF{-0.5f, 0.6f});
        }
    }
    return fSteps;
}

double MandelbrotSteps(UINT nWidth, UINT nHeight) {
    float sx = EscapeStep(3.25, nWidth), sy = EscapeStep(2.5, nHeight);
    double fSteps = 0;
    for (UINT y = 0; y < nHeight; ++y) {
        for (UINT x = 0; x < nWidth; ++x) {
            ComplexF c = {EscapeCoord(x, sx, -2.0), EscapeCoord(y, sy, -1.25)};
            fSteps += EscapeCount(ComplexF{0.0f, 0.0f}, c);
        }
    }
    return fSteps;
}

// The orbit steps of one figure and size, worked out once.
double StepsOf(double (*pfnSteps)(UINT, UINT), int width, int height) {
    static std::map<std::tuple<double (*)(UINT, UINT), int, int>, double> cache;
    auto key = std::make_tuple(pfnSteps, width, height);
    auto it = cache.find(key);
    if (it == cache.end()) {
        it = cache.emplace(key, pfnSteps(width + 1, height + 1)).first;
    }
    return it->second;
}

// Sets LUMISSA_THREADS to one while it lives, for the benchmarks of one thread.
class OneThread {
  public:
    OneThread() {
        if (const char* old = std::getenv("LUMISSA_THREADS"))
            old_ = old;
        setenv("LUMISSA_THREADS", "1", 1);
    }
    ~OneThread() {
        if (old_)
            setenv("LUMISSA_THREADS", old_->c_str(), 1);
        else
            unsetenv("LUMISSA_THREADS");
    }

  private:
    std::optional<std::string> old_;
};

// Draws one escape-time figure by one path on a window of the given client size.
void RunEscape(benchmark::State& state, void (*pfnDraw)(HWND, EscapePath),
               double (*pfnSteps)(UINT, UINT), EscapePath path, int width, int height) {
    if (path == ESCAPE_AVX2 && EscapeFastestPath() != ESCAPE_AVX2) {
        state.SkipWithError("this processor has no AVX2");
        return;
    }
    double fSteps = StepsOf(pfnSteps, width, height);
    OneThread one;
    Window w(width, height);
    for (auto _ : state) {
        pfnDraw(w.Handle(), path);
    }
    state.counters["iterations/s"] = benchmark::Counter(
        fSteps * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Julia(benchmark::State& state, EscapePath path, int width, int height) {
    RunEscape(state, DrawJuliaSetBy, JuliaSteps, path, width, height);
}

void BM_Mandelbrot(benchmark::State& state, EscapePath path, int width, int height) {
    RunEscape(state, DrawMandelbrotSetBy, MandelbrotSteps, path, width, height);
}

// The figure as the show draws it, its rows counted on every thread the process may use.
void BM_EscapeThreads(benchmark::State& state, void (*pfnDraw)(HWND), int width, int height) {
    Window w(width, height);
    for (auto _ : state) {
        pfnDraw(w.Handle());
    }
    state.counters["threads"] = EscapeRowThreads();
}

void NoRow(const void*, UINT, const WORD*) {}

// The counts of every row on those threads, and nothing set.
void BM_EscapeCountThreads(benchmark::State& state, EscapeFigure (*pfnFigure)(UINT, UINT),
                           int width, int height) {
    UINT w = width + 1, h = height + 1;
    EscapeFigure fig = pfnFigure(w, h);
    EscapeRowJob job = {&fig, EscapeGroupOf(EscapeFastestPath()), nullptr, w};
    EscapeRowWork work = {w, h, EscapeCountRowOf, NoRow, &job};
    if (job.pfnGroup == nullptr || EscapeRowThreads() < 2) {
        state.SkipWithError("the rows are counted on one thread here");
        return;
    }
    for (auto _ : state) {
        EscapeRowsOnThreads(&work);
    }
    state.counters["threads"] = EscapeRowThreads();
}

void BM_Moire(benchmark::State& state, int width, int height) {
    Window w(width, height);
    for (auto _ : state) {
        DrawMoireRings(w.Handle(), 3.0f);
    }
}

// The device context's share: one SetPixel per pixel of the surface extent, row by row.
void BM_SetPixelRows(benchmark::State& state, int width, int height) {
    Window w(width, height);
    HDC hdc = GetDC(w.Handle());
    for (auto _ : state) {
        for (int y = 0; y <= height; ++y) {
            for (int x = 0; x <= width; ++x) {
                SetPixel(hdc, x, y, static_cast<COLORREF>(x ^ y));
            }
        }
    }
    ReleaseDC(w.Handle(), hdc);
}

}  // namespace

#define ESCAPE_BENCH(figure, size, w, h)                                                        \
    BENCHMARK_CAPTURE(figure, plain_##size, ESCAPE_PLAIN, w, h)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(figure, sse2_##size, ESCAPE_SSE2, w, h)->Unit(benchmark::kMillisecond);   \
    BENCHMARK_CAPTURE(figure, avx2_##size, ESCAPE_AVX2, w, h)->Unit(benchmark::kMillisecond)

ESCAPE_BENCH(BM_Julia, 1920x1080, 1920, 1080);
ESCAPE_BENCH(BM_Julia, 1024x768, 1024, 768);
ESCAPE_BENCH(BM_Mandelbrot, 1920x1080, 1920, 1080);
ESCAPE_BENCH(BM_Mandelbrot, 1024x768, 1024, 768);
BENCHMARK_CAPTURE(BM_Julia, avx2_3840x2160, ESCAPE_AVX2, 3840, 2160)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Mandelbrot, avx2_3840x2160, ESCAPE_AVX2, 3840, 2160)
    ->Unit(benchmark::kMillisecond);
#define THREADS_BENCH(name, draw, figure, size, w, h)                                     \
    BENCHMARK_CAPTURE(BM_EscapeThreads, name##_##size, draw, w, h)                        \
        ->UseRealTime()                                                                   \
        ->Unit(benchmark::kMillisecond);                                                  \
    BENCHMARK_CAPTURE(BM_EscapeCountThreads, name##_##size, lumissa::bench::figure, w, h) \
        ->UseRealTime()                                                                   \
        ->Unit(benchmark::kMillisecond)
THREADS_BENCH(julia, DrawJuliaSet, JuliaFigure, 1920x1080, 1920, 1080);
THREADS_BENCH(julia, DrawJuliaSet, JuliaFigure, 3840x2160, 3840, 2160);
THREADS_BENCH(mandelbrot, DrawMandelbrotSet, MandelbrotFigure, 1920x1080, 1920, 1080);
THREADS_BENCH(mandelbrot, DrawMandelbrotSet, MandelbrotFigure, 3840x2160, 3840, 2160);
BENCHMARK_CAPTURE(BM_Moire, 1920x1080, 1920, 1080)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Moire, 1024x768, 1024, 768)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetPixelRows, 1920x1080, 1920, 1080)->Unit(benchmark::kMillisecond);

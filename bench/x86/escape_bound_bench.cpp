// The AVX2 escape kernel against its bound, in one run. The kernel counts every row of a
// figure on one thread, with no SetPixel; the bound runs the same step on independent units
// of four orbits that never leave, with no test of the data, for as many orbit steps as the
// plain definition takes on that figure. Each round times both back to back, so the load of
// the machine falls on both alike; the counters give the minimum and the median of each and
// their ratios (kernel / bound).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "escape_avx2_unit.h"
#include "escape_figures.h"

namespace {

using lumissa::bench::JuliaFigure;
using lumissa::bench::MandelbrotFigure;

// Independent units in the bound: enough to hide the latency of a step.
constexpr int kBoundUnits = 8;

// The orbit of 0 under c = -1 stays at 0 and -1: every lane stays inside, with no overflow and
// no subnormal values.
AVX2 Avx2Unit BoundUnit() {
    Avx2Unit unit;
    unit.zRe = unit.zIm = unit.cIm = _mm_setzero_ps();
    unit.cRe = _mm_set1_ps(-1.0f);
    unit.inside = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    unit.count = _mm256_setzero_si256();
    unit.nFirst = 0;
    return unit;
}

// nRounds steps of every unit; returns a sum of the counts, so that nothing is left out.
AVX2 __attribute__((noinline)) long long RunBound(long long nRounds) {
    Avx2Unit unit[kBoundUnits];
    for (Avx2Unit& u : unit)
        u = BoundUnit();
    benchmark::DoNotOptimize(unit);
    for (long long n = 0; n < nRounds; ++n) {
#pragma GCC unroll 8
        for (int k = 0; k < kBoundUnits; ++k)
            Step(&unit[k]);
    }
    long long sum = 0;
    for (const Avx2Unit& u : unit) {
        long long c[4];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(c), u.count);
        sum += c[0] + c[1] + c[2] + c[3];
    }
    return sum;
}

// The kernel on every row; returns the orbit steps, the sum of the counts.
double CountAll(const EscapeFigure& fig, UINT w, UINT h, std::vector<WORD>& row) {
    double steps = 0;
    for (UINT y = 0; y < h; ++y) {
        EscapeCountRow(&fig, EscapeGroupAvx2, w, y, row.data());
        for (UINT x = 0; x < w; ++x)
            steps += row[x];
    }
    return steps;
}

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_EscapeKernelAndBound(benchmark::State& state, EscapeFigure (*pfnFigure)(UINT, UINT),
                             int width, int height) {
    if (EscapeFastestPath() != ESCAPE_AVX2) {
        state.SkipWithError("this processor has no AVX2");
        return;
    }
    UINT w = width + 1, h = height + 1;
    EscapeFigure fig = pfnFigure(w, h);
    std::vector<WORD> row(w);
    double steps = CountAll(fig, w, h, row);
    long long rounds = static_cast<long long>(steps / (4.0 * kBoundUnits));
    std::vector<double> kernel, bound;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(CountAll(fig, w, h, row));
        kernel.push_back(Seconds(t0));
        state.SetIterationTime(kernel.back());
        t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(RunBound(rounds));
        bound.push_back(Seconds(t0));
    }
    double kMin = *std::min_element(kernel.begin(), kernel.end()), kMed = Median(kernel);
    double bMin = *std::min_element(bound.begin(), bound.end()), bMed = Median(bound);
    state.counters["kernel_min_ms"] = kMin * 1e3;
    state.counters["kernel_med_ms"] = kMed * 1e3;
    state.counters["bound_min_ms"] = bMin * 1e3;
    state.counters["bound_med_ms"] = bMed * 1e3;
    state.counters["ratio_min"] = kMin / bMin;
    state.counters["ratio_med"] = kMed / bMed;
    state.counters["Msteps"] = steps / 1e6;
}

}  // namespace

#define KERNEL_BENCH(name, figure, size, w, h)                              \
    BENCHMARK_CAPTURE(BM_EscapeKernelAndBound, name##_##size, figure, w, h) \
        ->UseManualTime()                                                   \
        ->Iterations(9)                                                     \
        ->Unit(benchmark::kMillisecond)

KERNEL_BENCH(julia, JuliaFigure, 1920x1080, 1920, 1080);
KERNEL_BENCH(mandelbrot, MandelbrotFigure, 1920x1080, 1920, 1080);
KERNEL_BENCH(julia, JuliaFigure, 3840x2160, 3840, 2160);
KERNEL_BENCH(mandelbrot, MandelbrotFigure, 3840x2160, 3840, 2160);

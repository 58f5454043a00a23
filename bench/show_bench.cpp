// One whole show cycle, every drawing of it, on the virtual clock.
#include <benchmark/benchmark.h>

#include "fractals.h"
#include "host/headless/headless.h"
#include "scenes.h"

static void BM_ShowCycle(benchmark::State& state) {
    int width = static_cast<int>(state.range(0));
    int height = static_cast<int>(state.range(1));
    const int ticks = TicksPerCycle();
    for (auto _ : state) {
        lumissa::host::HeadlessSaver saver(width, height);
        for (int tick = 0; tick < ticks; ++tick)
            saver.Tick();
    }
}
BENCHMARK(BM_ShowCycle)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

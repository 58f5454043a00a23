// The black clears of a whole show cycle and their share of it. Each iteration runs one cycle
// untraced, whose time is the benchmark's, and one cycle traced, in which the time from every
// FillRect's trace line to the next call's is the clear's; the trace also shows which rows each
// clear hands the presenter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <optional>

#include "fractals.h"
#include "host/headless/headless.h"
#include "scenes.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times the calls that follow a FillRect line up to the next traced call, and counts the rows
// those fills left dirty.
class ClearTimer : public lumissa::gdi::TraceSink {
  public:
    explicit ClearTimer(lumissa::gdi::Framebuffer& fb) : fb_(fb) {}
    void Line(const char* text, size_t length) override {
        EndClear();
        if (length >= 8 && std::memcmp(text, "FillRect", 8) == 0) {
            int top, bottom;
            fb_.TakeDirty(top, bottom);
            ++clears;
            filling_ = true;
            start_ = Clock::now();
        }
    }
    // Ends the timing of a clear that was the last call.
    void EndClear() {
        if (!filling_)
            return;
        seconds += std::chrono::duration<double>(Clock::now() - start_).count();
        filling_ = false;
        int top, bottom;
        fb_.TakeDirty(top, bottom);
        rowsShown += bottom > top ? bottom - top : 0;
    }
    double seconds = 0;
    long clears = 0;
    long rowsShown = 0;

  private:
    lumissa::gdi::Framebuffer& fb_;
    bool filling_ = false;
    Clock::time_point start_;
};

struct ClearCounts {
    double seconds = 0;
    long clears = 0;
    long rowsShown = 0;
};

// Runs one show cycle, its clears timed into counts if given; returns the cycle's time.
double RunCycle(int width, int height, ClearCounts* counts) {
    auto start = Clock::now();
    lumissa::host::HeadlessSaver saver(width, height);
    std::optional<ClearTimer> timer;
    if (counts) {
        timer.emplace(saver.Window().Fb());
        lumissa::gdi::SetTraceSink(&*timer);
    }
    for (int tick = 0; tick < TicksPerCycle(); ++tick)
        saver.Tick();
    if (counts) {
        timer->EndClear();
        lumissa::gdi::SetTraceSink(nullptr);
        counts->seconds += timer->seconds;
        counts->clears += timer->clears;
        counts->rowsShown += timer->rowsShown;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// cycle_ms and clears_ms per cycle, clears_share_pct of the cycle, and shown_rows_pct: the
// rows the clears left dirty, of all the rows they covered.
void BM_ShowClears(benchmark::State& state) {
    int width = static_cast<int>(state.range(0));
    int height = static_cast<int>(state.range(1));
    double cycles = 0;
    ClearCounts counts;
    for (auto _ : state) {
        double cycle = RunCycle(width, height, nullptr);
        state.SetIterationTime(cycle);
        cycles += cycle;
        RunCycle(width, height, &counts);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["cycle_ms"] = 1000.0 * cycles / n;
    state.counters["clears_ms"] = 1000.0 * counts.seconds / n;
    state.counters["clears_share_pct"] = cycles > 0 ? 100.0 * counts.seconds / cycles : 0.0;
    state.counters["clears"] = static_cast<double>(counts.clears) / n;
    double covered = static_cast<double>(counts.clears) * height;
    state.counters["shown_rows_pct"] =
        covered > 0 ? 100.0 * static_cast<double>(counts.rowsShown) / covered : 0.0;
}

}  // namespace

BENCHMARK(BM_ShowClears)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

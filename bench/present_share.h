// What the presentation benchmarks of the X11 and Wayland hosts share: a picture to present, a
// presenter as the drawing's hook with the time spent in it added up, and the counters of the
// share of a drawing spent presenting.
#ifndef LUMISSA_BENCH_PRESENT_SHARE_H
#define LUMISSA_BENCH_PRESENT_SHARE_H

#include <benchmark/benchmark.h>

#include <chrono>

#include "gdi/gdi.h"

namespace lumissa::bench {

// A picture with every row different, so that no copy or conversion is trivially repeated.
inline void Paint(gdi::Framebuffer& fb) {
    for (int y = 0; y < fb.Height(); ++y)
        for (int x = 0; x < fb.Width(); ++x)
            fb.Row(y)[x] = static_cast<uint32_t>(x * 7 + y * 131);
}

template <typename Presenter>
class TimedHook : public gdi::DrawHook {
  public:
    explicit TimedHook(Presenter& presenter) : presenter_(presenter) {}
    void OnDrawing() override {
        Timed([this] { presenter_.OnDrawing(); });
    }
    // The rows left when the drawing ends.
    void Final() {
        Timed([this] { presenter_.PresentDirty(); });
    }
    double seconds = 0;

  private:
    template <typename F>
    void Timed(F f) {
        auto start = std::chrono::steady_clock::now();
        f();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Presenter& presenter_;
};

// present_share_pct, of the seconds the drawings and their presentation took, and present_ms,
// a drawing's presentation.
inline void CountPresentShare(benchmark::State& state, double presenting, double total) {
    state.counters["present_share_pct"] = total > 0 ? 100.0 * presenting / total : 0.0;
    state.counters["present_ms"] =
        benchmark::Counter(1000.0 * presenting / static_cast<double>(state.iterations()));
}

}  // namespace lumissa::bench

#endif

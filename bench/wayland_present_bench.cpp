// Presentation through the Wayland host on a private headless sway with a 1920x1080 output:
// a whole frame and a 64-row band through wl_shm, and the share of the Julia set's drawing
// time spent presenting while the picture builds up. What is timed is the client's side on the
// drawing's thread: writing the rows into the shared buffer, attaching, damaging and
// committing, and any wait for the copy into the other buffer, which runs on the presenter's
// own thread; the compositor's copy runs in its own process.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "../tests/e2e/wayland/private_sway.h"
#include "fractals.h"
#include "gdi/gdi.h"
#include "present_share.h"
#include "wayland/connection.h"
#include "wayland/presenter.h"
#include "wayland/toplevel.h"

namespace {

using GdiWindow = lumissa::gdi::Window;
using lumissa::host::wayland::Connection;
using lumissa::host::wayland::Presenter;
using lumissa::host::wayland::Toplevel;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// One compositor and one full-screen surface, shown once, for all benchmarks of this file.
struct Output {
    lumissa::test::PrivateSway sway{"1920x1080"};
    Connection connection;
    std::unique_ptr<Toplevel> toplevel;
    bool ok = false;

    Output() {
        std::string problem;
        if (!sway.Ok())
            return;
        setenv("WAYLAND_DISPLAY", sway.Socket().c_str(), 1);
        if (!connection.Connect(problem) || !connection.BindGlobals(problem))
            return;
        toplevel = std::make_unique<Toplevel>(connection, true);
        // sway gives a full-screen surface the output's size once it shows: a first picture
        // maps it.
        GdiWindow first(kWidth, kHeight);
        Presenter presenter(connection, toplevel->Surface());
        int width = 0, height = 0;
        while (width != kWidth && wl_display_dispatch(connection.Display()) >= 0) {
            if (toplevel->TakeConfigure(width, height) && width == 0) {
                presenter.Follow(first.Fb());
                presenter.PresentDirty();
            }
        }
        ok = width == kWidth && height == kHeight;
    }
};

Output* TheOutput(benchmark::State& state) {
    static Output output;
    if (!output.ok)
        state.SkipWithError("no headless sway with a 1920x1080 output");
    return output.ok ? &output : nullptr;
}

// Reads until the compositor wants a frame and has a buffer free.
void AwaitFrame(Output& output, Presenter& presenter) {
    wl_display* display = output.connection.Display();
    while (presenter.Waiting() && wl_display_dispatch_queue(display, presenter.Queue()) >= 0)
        presenter.DispatchQueued();
    wl_display_dispatch_pending(display);
}

// Rows [0, rows) shown again and again, one frame each; the waits for the compositor's frame
// callbacks are not timed. A fixed count of frames: at the compositor's 60 a second, the
// count that fills Google Benchmark's timed half second would take minutes.
void BM_WaylandPresent(benchmark::State& state) {
    Output* output = TheOutput(state);
    if (!output)
        return;
    int rows = static_cast<int>(state.range(0));
    GdiWindow window(kWidth, kHeight);
    lumissa::bench::Paint(window.Fb());
    Presenter presenter(output->connection, output->toplevel->Surface());
    presenter.Follow(window.Fb());
    presenter.PresentDirty();
    for (auto _ : state) {
        state.PauseTiming();
        AwaitFrame(*output, presenter);
        window.Fb().MarkDirty(0, rows);
        state.ResumeTiming();
        presenter.PresentDirty();
    }
    state.SetItemsProcessed(state.iterations() * rows * kWidth);
    state.SetLabel(presenter.Layout() == lumissa::host::wayland::ShmLayout::Xbgr8888
                       ? "XBGR8888, copied"
                       : "XRGB8888, converted");
}
BENCHMARK(BM_WaylandPresent)
    ->ArgName("rows")
    ->Arg(kHeight)
    ->Arg(64)
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// The Julia set drawn as the show's first step: presented at the compositor's pace from the
// hook and what is left when it ends (range(0) = 1), or not presented at all (0). The share is
// of the drawing's time and the presentations', waits for the compositor left out.
void BM_WaylandJuliaDrawing(benchmark::State& state) {
    Output* output = TheOutput(state);
    if (!output)
        return;
    bool present = state.range(0) != 0;
    GdiWindow window(kWidth, kHeight);
    Presenter presenter(output->connection, output->toplevel->Surface());
    presenter.Follow(window.Fb());
    presenter.PresentDirty();
    lumissa::bench::TimedHook hook(presenter);
    if (present)
        window.Dc().SetHook(&hook);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AwaitFrame(*output, presenter);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        DrawJuliaSet(window.Handle());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (present) {
            // The wait for the frame is no part of the drawing; the presentation of the rest is.
            state.PauseTiming();
            double before = hook.seconds;
            AwaitFrame(*output, presenter);
            hook.Final();
            total += hook.seconds - before;
            state.ResumeTiming();
        }
    }
    window.Dc().SetHook(nullptr);
    lumissa::bench::CountPresentShare(state, hook.seconds, total);
}
BENCHMARK(BM_WaylandJuliaDrawing)
    ->ArgName("presented")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

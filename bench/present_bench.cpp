// Presentation through the X11 host on a private 1920x1080 Xvfb server: a whole frame and a
// 64-row band through MIT-SHM and through XPutImage, and the share of the Julia set's
// drawing time spent presenting while the picture builds up.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <chrono>
#include <memory>

#include "../tests/e2e/x11/private_xvfb.h"
#include "fractals.h"
#include "gdi/gdi.h"
#include "present_share.h"
#include "presenter.h"

namespace {

using GdiWindow = lumissa::gdi::Window;
using lumissa::x11::Presenter;
using lumissa::x11::Surface;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// One server and one mapped full-size window for all benchmarks of this file.
struct Screen {
    lumissa::test::PrivateXvfb xvfb{"1920x1080x24"};
    Display* display = nullptr;
    Surface surface;

    Screen() {
        if (!xvfb.Ok() || !(display = XOpenDisplay(xvfb.Name().c_str())))
            return;
        int screen = DefaultScreen(display);
        ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth,
                                              kHeight, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
        surface = {window, DefaultVisual(display, screen), DefaultDepth(display, screen)};
    }
    ~Screen() {
        if (display)
            XCloseDisplay(display);
    }
};

Screen* TheScreen(benchmark::State& state) {
    static Screen screen;
    if (!screen.display)
        state.SkipWithError("Xvfb could not be started");
    return screen.display ? &screen : nullptr;
}

// Rows [0, rows) shown again and again; range(1) says whether MIT-SHM may be used.
void BM_Present(benchmark::State& state) {
    Screen* screen = TheScreen(state);
    if (!screen)
        return;
    int rows = static_cast<int>(state.range(0));
    GdiWindow window(kWidth, kHeight);
    lumissa::bench::Paint(window.Fb());
    Presenter presenter(screen->display, screen->surface, window.Fb(), state.range(1) != 0);
    presenter.Present(0, rows);
    if (presenter.UsesShm() != (state.range(1) != 0))
        state.SkipWithError("MIT-SHM refused");
    for (auto _ : state)
        presenter.Present(0, rows);
    state.SetItemsProcessed(state.iterations() * rows * kWidth);
    state.SetLabel(presenter.UsesShm() ? "MIT-SHM" : "XPutImage");
}
BENCHMARK(BM_Present)
    ->ArgNames({"rows", "shm"})
    ->Args({kHeight, 1})
    ->Args({64, 1})
    ->Args({kHeight, 0})
    ->Args({64, 0})
    ->Unit(benchmark::kMicrosecond);

// The Julia set drawn as the show's first step: presented at display rate from the hook and
// whole when it ends (range(0) = 1), or not presented at all (0) for comparison.
void BM_JuliaDrawing(benchmark::State& state) {
    Screen* screen = TheScreen(state);
    if (!screen)
        return;
    bool present = state.range(0) != 0;
    GdiWindow window(kWidth, kHeight);
    Presenter presenter(screen->display, screen->surface, window.Fb());
    // The host shows the black window before the first tick: the image exists by then.
    presenter.PresentDirty();
    lumissa::bench::TimedHook hook(presenter);
    if (present)
        window.Dc().SetHook(&hook);
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        DrawJuliaSet(window.Handle());
        if (present)
            hook.Final();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    window.Dc().SetHook(nullptr);
    lumissa::bench::CountPresentShare(state, hook.seconds, total);
}
BENCHMARK(BM_JuliaDrawing)->ArgName("presented")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

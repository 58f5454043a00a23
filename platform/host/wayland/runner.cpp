#include "runner.h"

#include <cstdio>

#include "../close_signals.h"
#include "../real_clock.h"
#include "event_loop.h"
#include "single_saver.h"

namespace lumissa::host::wayland {

namespace {

int Refuse(const std::string& problem, int code) {
    std::fprintf(stderr, "lumissa: %s\n", problem.c_str());
    return code;
}

// What Wayland cannot do: a client has no window of another to draw in.
const char* Unsupported(LaunchMode mode) {
    switch (mode) {
        case LaunchMode::Preview: return "the preview (/p, /l) draws in an X window: X11 only";
        case LaunchMode::Embedded: return "--root and --window-id draw in an X window: X11 only";
        default: return nullptr;
    }
}

int RunOnCompositor(Connection& connection, const Launch& launch) {
    LoopMode mode;
    mode.fullScreen = launch.mode == LaunchMode::FullScreen;
    mode.defaultWidth = static_cast<int>(launch.geometry.width);
    mode.defaultHeight = static_cast<int>(launch.geometry.height);
    RealClock clock;
    Host host(clock);
    Toplevel toplevel(connection, mode.fullScreen);
    Presenter presenter(connection, toplevel.Surface());
    EventLoop loop(connection, toplevel, presenter, host, mode);
    return loop.Run();
}

}  // namespace

int RunSaver(const Launch& launch) {
    if (const char* problem = Unsupported(launch.mode))
        return Refuse(problem, kExitInvalid);
    if (!InstallCloseSignals()) {
        std::perror("lumissa: signal handlers");
        return kExitCompositorFailure;
    }
    std::string problem;
    Connection connection;
    if (!connection.Connect(problem))
        return Refuse(problem, kExitInvalid);
    if (!connection.BindGlobals(problem))
        return Refuse(problem, kExitCompositorFailure);
    // A second full-screen saver ends at once: Wayland lets no client raise another's window.
    FullScreenClaim claim;
    if (launch.mode == LaunchMode::FullScreen && !claim.Take())
        return 0;
    return RunOnCompositor(connection, launch);
}

}  // namespace lumissa::host::wayland

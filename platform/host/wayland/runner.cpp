#include "runner.h"

#include <cstdio>
#include <cstdlib>

#include "../close_signals.h"
#include "../real_clock.h"
#include "../supervisor.h"
#include "event_loop.h"
#include "outputs.h"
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
    if (mode.fullScreen && ChildOutput())
        mode.focusChannel = ChildFocusChannel();
    RealClock clock;
    Host host(clock);
    Toplevel toplevel(connection, mode.fullScreen);
    Presenter presenter(connection, toplevel.Surface());
    EventLoop loop(connection, toplevel, presenter, host, mode);
    return loop.Run();
}

// Full screen, the session's one saver: a second one ends at once, with 0, as Wayland lets no
// client raise another's window; a claim that cannot be decided ends it with one line.
bool TakeClaim(Connection& connection, FullScreenClaim& claim, int& code) {
    std::string problem;
    std::string path = SocketPath(std::getenv("XDG_RUNTIME_DIR"), std::getenv("WAYLAND_DISPLAY"));
    std::string key = CompositorKey(wl_display_get_fd(connection.Display()), path, problem);
    switch (key.empty() ? FullScreenClaim::Result::Failed : claim.Take(key, problem)) {
        case FullScreenClaim::Result::Taken: return true;
        case FullScreenClaim::Result::Held: code = 0; return false;
        case FullScreenClaim::Result::Failed: break;
    }
    code = Refuse(problem, kExitCompositorFailure);
    return false;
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
    // A child of a saver on several outputs draws on the output it is given; its parent holds
    // the session's claim.
    const char* output = launch.mode == LaunchMode::FullScreen ? ChildOutput() : nullptr;
    if (output)
        connection.WantOutput(static_cast<uint32_t>(std::strtoul(output, nullptr, 10)));
    if (!connection.Connect(problem))
        return Refuse(problem, kExitInvalid);
    if (!connection.BindGlobals(problem))
        return Refuse(problem, kExitCompositorFailure);
    if (output)
        return connection.Get().output ? RunOnCompositor(connection, launch) : kExitOutputGone;
    FullScreenClaim claim;
    int code = 0;
    if (launch.mode == LaunchMode::FullScreen && !TakeClaim(connection, claim, code))
        return code;
    // Full screen: one show on each output, under this process, which follows the outputs.
    if (launch.mode == LaunchMode::FullScreen)
        return RunOnOutputs(connection);
    return RunOnCompositor(connection, launch);
}

}  // namespace lumissa::host::wayland

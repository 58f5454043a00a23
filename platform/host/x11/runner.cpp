#include "runner.h"

#include <cstdio>

#include "../close_signals.h"
#include "../supervisor.h"
#include "event_loop.h"
#include "outputs.h"
#include "target.h"

namespace lumissa::host::x11 {

namespace {

int Refuse(const std::string& problem, int code) {
    std::fprintf(stderr, "lumissa: %s\n", problem.c_str());
    return code;
}

// Finds or makes the window the saver draws in; false with the exit code when there is none.
bool MakeTarget(Display* display, const Launch& launch, Target& target, int& code) {
    std::string problem;
    switch (launch.mode) {
        case LaunchMode::FullScreen: {
            // The show of one monitor, for the parent that holds the claim and the input.
            Monitor monitor;
            const char* output = ChildOutput();
            if (output && ParseMonitor(output, monitor)) {
                target = CreateFullScreen(display, monitor);
                return true;
            }
            problem = std::string("no monitor '") + (output ? output : "") + "'";
            break;
        }
        case LaunchMode::Preview:
            if (CreatePreview(display, launch.window, target, problem))
                return true;
            break;
        case LaunchMode::Window: target = CreateTopLevel(display, launch.geometry); return true;
        default:
            if (OpenEmbedded(display, launch, target, problem))
                return true;
            break;
    }
    code = Refuse(problem, kExitInvalid);
    return false;
}

int RunOnDisplay(Display* display, const Launch& launch) {
    Target target;
    int code = 0;
    if (!MakeTarget(display, launch, target, code))
        return code;
    RealClock clock;
    Host host(clock);
    // No input reaches the closing rule of the saver window: full screen it is the parent's,
    // in a preview and in a daemon's window someone else's; in a window of its own, only its
    // own keys end the show.
    SaverWindow* saver = host.CreateSaverWindow(target.width, target.height, true);
    bool gone = false;
    {
        Presenter presenter(display, target.surface, saver->Fb());
        std::string problem;
        if (presenter.Ready(problem)) {
            EventLoop loop(display, target, host, presenter);
            code = loop.Run();
            gone = loop.WindowGone();
        } else {
            host.DestroySaverWindow();
            code = Refuse(problem, kExitXFailure);
        }
    }
    ReleaseTarget(display, target, gone);
    return code;
}

}  // namespace

int RunSaver(const Launch& launch) {
    if (!InstallCloseSignals()) {
        std::perror("lumissa: signal handlers");
        return kExitXFailure;
    }
    std::string problem;
    Display* display = OpenDisplay(problem);
    if (!display)
        return Refuse(problem, kExitInvalid);
    // Full screen: one show on each monitor, under this process, which follows the monitors.
    bool parent = launch.mode == LaunchMode::FullScreen && !ChildOutput();
    int code = parent ? RunOnMonitors(display) : RunOnDisplay(display, launch);
    XCloseDisplay(display);
    return code;
}

}  // namespace lumissa::host::x11

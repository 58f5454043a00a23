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
            // A child of a saver on several monitors draws on the monitor it is given; its
            // parent holds the claim and the input.
            if (const char* output = ChildOutput()) {
                Monitor monitor;
                if (ParseMonitor(output, monitor)) {
                    target = CreateFullScreen(display, &monitor);
                    return true;
                }
                problem = std::string("no monitor '") + output + "'";
                break;
            }
            // A second full-screen saver brings the first one forward and ends.
            target = CreateFullScreen(display);
            Window running;
            if (ClaimFullScreen(display, target.surface.window, running))
                return true;
            ReleaseTarget(display, target, false);
            XRaiseWindow(display, running);
            XSync(display, False);
            code = 0;
            return false;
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
    // Input closes only a full-screen saver: in a preview, and in a daemon's window, the input
    // is someone else's; in a window of its own, only its own keys end the show.
    SaverWindow* saver = host.CreateSaverWindow(target.width, target.height,
                                                !target.fullScreen || target.inputElsewhere);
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
    // Several monitors: one show each, under this process.
    bool several = launch.mode == LaunchMode::FullScreen && !ChildOutput() &&
                   QueryMonitors(display).size() > 1;
    int code = several ? RunOnMonitors(display) : RunOnDisplay(display, launch);
    XCloseDisplay(display);
    return code;
}

}  // namespace lumissa::host::x11

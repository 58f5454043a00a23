// lumissa: the screen saver on an X display or a Wayland compositor. Full screen (/s), a
// preview in a given window (/p ID, /l ID), the about box (/c, or no arguments), for the
// xscreensaver family a saver drawing in the window the daemon hands over (--root,
// --window-id ID), and the show in an ordinary window (--window). Preview and embedding are
// X11's alone.
#include <cstdio>
#include <cstdlib>

#include "backend.h"
#include "close_signals.h"
#include "configure.h"
#include "launch.h"
#include "wayland/runner.h"
#include "x11/runner.h"

using namespace lumissa::host;

namespace {

// --help and --version: standard output, and a failure to write it is an error.
int Print(const char* text) {
    std::fputs(text, stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("lumissa: standard output");
        return 1;
    }
    return 0;
}

int Refuse(const std::string& problem) {
    std::fprintf(stderr, "lumissa: %s\n", problem.c_str());
    return kExitInvalid;
}

// The saver or the about box, on the display system that the environment and the command
// line choose.
int RunOnDisplay(const Launch& launch) {
    std::string problem;
    switch (ChooseBackend(launch.backend, DisplayEnvironment::OfProcess(), problem)) {
        case Backend::X11:
            if (launch.mode == LaunchMode::Configure)
                return RunConfiguration(launch);
            return x11::RunSaver(launch);
        case Backend::Wayland:
            if (launch.mode == LaunchMode::Configure)
                return wayland::RunConfiguration(launch);
            return wayland::RunSaver(launch);
        case Backend::None: break;
    }
    return Refuse(problem);
}

int Run(const Launch& launch) {
    switch (launch.mode) {
        case LaunchMode::Invalid:
            Refuse(launch.problem);
            if (launch.showUsage)
                std::fputs(UsageText(), stderr);
            return kExitInvalid;
        case LaunchMode::Help: return Print(UsageText());
        case LaunchMode::Version: return Print("lumissa " LUMISSA_VERSION "\n");
        default: return RunOnDisplay(launch);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Launch launch = ParseLaunch(argc - 1, argv + 1);
    // -display names the display of the saver and of the about box alike.
    if (!launch.display.empty())
        setenv("DISPLAY", launch.display.c_str(), 1);
    int code = Run(launch);
    EndByCloseSignal();
    return code;
}

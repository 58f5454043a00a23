// lumissa: the screen saver on an X display. Full screen (/s), a preview in a given window
// (/p ID, /l ID), the about box (/c, or no arguments), for the xscreensaver family a saver
// drawing in the window the daemon hands over (--root, --window-id ID), and the show in an
// ordinary window (--window).
#include <cstdio>
#include <cstdlib>

#include "close_signals.h"
#include "launch.h"
#include "runner.h"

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

int Run(const x11::Launch& launch) {
    switch (launch.mode) {
        case x11::LaunchMode::Invalid:
            std::fprintf(stderr, "lumissa: %s\n", launch.problem.c_str());
            if (launch.showUsage)
                std::fputs(x11::UsageText(), stderr);
            return kExitInvalid;
        case x11::LaunchMode::Help: return Print(x11::UsageText());
        case x11::LaunchMode::Version: return Print("lumissa " LUMISSA_VERSION "\n");
        case x11::LaunchMode::Configure: return x11::RunConfiguration(launch);
        default: return x11::RunSaver(launch);
    }
}

}  // namespace

int main(int argc, char** argv) {
    x11::Launch launch = x11::ParseLaunch(argc - 1, argv + 1);
    // -display names the display of the saver and of the about box alike.
    if (!launch.display.empty())
        setenv("DISPLAY", launch.display.c_str(), 1);
    int code = Run(launch);
    x11::EndByCloseSignal();
    return code;
}

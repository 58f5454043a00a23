// lumissa: the screen saver on an X display. Full screen (/s), a preview in a given window
// (/p ID, /l ID), the about box (/c, or no arguments), and for the xscreensaver family a saver
// drawing in the window the daemon hands over (--root, --window-id ID).
#include <cstdio>

#include "launch.h"
#include "runner.h"

using namespace lumissa::host;

int main(int argc, char** argv) {
    x11::Launch launch = x11::ParseLaunch(argc - 1, argv + 1);
    switch (launch.mode) {
        case x11::LaunchMode::Invalid:
            std::fprintf(stderr, "lumissa: %s\n", launch.problem.c_str());
            return kExitInvalid;
        case x11::LaunchMode::Configure: return x11::RunConfiguration(launch);
        default: return x11::RunSaver(launch);
    }
}

/*
 * Probes the environment for a display server and turns the result, with the command-line request,
 * into one back end; no connection is tried here.
 */
#include "backend.h"

#include <sys/stat.h>

#include <cstdlib>

namespace lumissa::host {

namespace {

// A variable set to an empty string counts as unset, so DISPLAY= reports no X display.
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// libwayland connects to wayland-0 when WAYLAND_DISPLAY is unset.
bool HasDefaultSocket() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || *dir != '/')
        return false;
    struct stat st;
    std::string path = std::string(dir) + "/wayland-0";
    // A plain file or directory named wayland-0 does not count, only a socket.
    return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

DisplayEnvironment DisplayEnvironment::OfProcess() {
    DisplayEnvironment env;
    env.x11 = IsSet("DISPLAY");
    env.wayland = IsSet("WAYLAND_DISPLAY") || HasDefaultSocket();
    return env;
}

Backend ChooseBackend(BackendRequest request, const DisplayEnvironment& env, std::string& problem) {
    // An explicit request returns before env is read, so it holds even when no display was
    // detected.
    switch (request) {
        case BackendRequest::X11: return Backend::X11;
        case BackendRequest::Wayland: return Backend::Wayland;
        case BackendRequest::Any: break;
    }
    if (env.x11)
        return Backend::X11;
    if (env.wayland)
        return Backend::Wayland;
    problem =
        "no display: neither an X display (DISPLAY) nor a Wayland compositor "
        "(WAYLAND_DISPLAY, or wayland-0 in XDG_RUNTIME_DIR)";
    return Backend::None;
}

}  // namespace lumissa::host

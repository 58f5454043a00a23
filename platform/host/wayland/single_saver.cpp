/*
 * Lets one full-screen saver run per compositor by locking a file; where no such file can be had,
 * the saver runs anyway.
 */
#include "single_saver.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace lumissa::host::wayland {

FullScreenClaim::~FullScreenClaim() {
    if (fd_ >= 0)
        close(fd_);
}

std::string FullScreenClaim::LockPath() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || *dir != '/')
        return "";
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    std::string name = socket && *socket ? socket : "wayland-0";
    // WAYLAND_DISPLAY may be a path of its own.
    for (char& c : name) {
        // A slash would name a subfolder: /tmp/wl-1 becomes _tmp_wl-1.
        if (c == '/')
            c = '_';
    }
    return std::string(dir) + "/lumissa-" + name + ".lock";
}

bool FullScreenClaim::Take() {
    std::string path = LockPath();
    if (path.empty())
        return true;
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return true;
    // LOCK_NB fails at once instead of waiting for the holder. The descriptor stays open, since
    // closing it drops the lock.
    return flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

}  // namespace lumissa::host::wayland

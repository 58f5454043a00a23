// One full-screen saver per compositor: a lock on a file in XDG_RUNTIME_DIR named after the
// compositor's socket. The lock is taken atomically, so that of savers started together
// exactly one gets it, and the kernel drops it when its holder ends, however it ends.
#ifndef LUMISSA_WAYLAND_SINGLE_SAVER_H
#define LUMISSA_WAYLAND_SINGLE_SAVER_H

#include <string>

namespace lumissa::host::wayland {

class FullScreenClaim {
  public:
    FullScreenClaim() = default;
    ~FullScreenClaim();
    FullScreenClaim(const FullScreenClaim&) = delete;
    FullScreenClaim& operator=(const FullScreenClaim&) = delete;

    // False when another full-screen saver holds the claim. Without a runtime folder to hold
    // the file (libwayland could not have connected either, unless WAYLAND_DISPLAY is a
    // path), the saver runs unclaimed.
    bool Take();

    // The lock file of the compositor that WAYLAND_DISPLAY names, or an empty string.
    static std::string LockPath();

  private:
    int fd_ = -1;
};

}  // namespace lumissa::host::wayland

#endif

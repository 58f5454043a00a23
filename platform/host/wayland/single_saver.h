// One full-screen saver per session, the session being the compositor process the saver is
// connected to. The compositor is known by the peer of the connection, as the kernel reports
// it (its process ID and start time), so that every name that reaches it (a relative name, an
// absolute path, wayland-0 linked to it) gives the same claim. The claim is an abstract Unix
// socket bound to a name made of the user and the compositor: binding is atomic, so that of
// savers started together exactly one gets it, the kernel drops it when its holder ends, however
// it ends, and it needs no file, so that no state of the runtime folder can open or block it.
// A second saver learns the holder's user from a connection to it. What the claim cannot be
// sure of ends the saver with one line: never two savers. (Abstract names are per network
// namespace: a saver in a sandbox of its own network is a session apart.)
#ifndef LUMISSA_WAYLAND_SINGLE_SAVER_H
#define LUMISSA_WAYLAND_SINGLE_SAVER_H

#include <sys/types.h>

#include <string>
#include <thread>

namespace lumissa::host::wayland {

// The socket libwayland connects to for these values of XDG_RUNTIME_DIR and WAYLAND_DISPLAY
// (null when unset): an absolute WAYLAND_DISPLAY as it stands, else that name (wayland-0 when
// unset or empty) in an absolute runtime folder; empty where there is none.
std::string SocketPath(const char* runtimeDir, const char* display);

// The start time of a process (field 22) from the text of its /proc/PID/stat, whose second
// field, the command name in parentheses, may hold blanks and parentheses itself.
bool StartTimeOfStat(const std::string& stat, unsigned long long& start);

// The compositor at the other end of the connection fd, as a key: "pPID-START" from the peer's
// credentials, else "sDEV-INODE" of the socket file at socketPath where the peer's process is
// not visible here (another PID namespace). Empty, with the reason, when neither can be had.
std::string CompositorKey(int fd, const std::string& socketPath, std::string& problem);

// The abstract socket name of the claim, without its leading NUL.
std::string ClaimName(uid_t uid, const std::string& compositorKey);

class FullScreenClaim {
  public:
    enum class Result {
        Taken,   // this saver is the one
        Held,    // another saver of this user runs on the compositor
        Failed,  // the claim cannot be decided; problem says why
    };

    FullScreenClaim() = default;
    ~FullScreenClaim();
    FullScreenClaim(const FullScreenClaim&) = delete;
    FullScreenClaim& operator=(const FullScreenClaim&) = delete;

    Result Take(const std::string& compositorKey, std::string& problem);

  private:
    // Answers the savers that ask who holds the claim, so that their connections never fill
    // the socket's backlog.
    void Answer();

    int fd_ = -1;
    std::thread answerer_;
};

}  // namespace lumissa::host::wayland

#endif

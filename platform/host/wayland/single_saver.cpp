#include "single_saver.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <sstream>

namespace lumissa::host::wayland {

namespace {

// An abstract address: a NUL, then the name, not NUL-terminated.
socklen_t AbstractAddress(const std::string& name, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    size_t length = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), length);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

bool StartTimeOf(pid_t pid, unsigned long long& start) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::stringstream text;
    text << file.rdbuf();
    return file && StartTimeOfStat(text.str(), start);
}

// The user whose process holds the claim's name, from a connection to it. A holder binds
// before it listens, and answers in its own time, so a refused connection, or one that finds
// the backlog full, is retried for a moment.
bool HolderOf(const sockaddr_un& address, socklen_t length, uid_t& uid) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return false;
        bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
        int error = errno;
        ucred peer = {};
        socklen_t size = sizeof peer;
        bool known = connected && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
        close(fd);
        if (known) {
            uid = peer.uid;
            return true;
        }
        if (connected || (error != ECONNREFUSED && error != EAGAIN))
            return false;
        usleep(1000);
    }
    return false;
}

}  // namespace

std::string SocketPath(const char* runtimeDir, const char* display) {
    std::string name = display && *display ? display : "wayland-0";
    if (name[0] == '/')
        return name;
    if (!runtimeDir || runtimeDir[0] != '/')
        return "";
    return std::string(runtimeDir) + "/" + name;
}

bool StartTimeOfStat(const std::string& stat, unsigned long long& start) {
    size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    // After the command name: the state (field 3), ... the start time (field 22).
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i) {
        if (!(fields >> field))
            return false;
    }
    if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos)
        return false;
    start = std::stoull(field);
    return true;
}

std::string CompositorKey(int fd, const std::string& socketPath, std::string& problem) {
    ucred peer = {};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid > 0) {
        // While the connection stands the compositor lives, so its PID names it alone; the
        // start time keeps the name from passing to a later process of the same PID.
        unsigned long long start = 0;
        StartTimeOf(peer.pid, start);
        return "p" + std::to_string(peer.pid) + "-" + std::to_string(start);
    }
    struct stat st;
    if (!socketPath.empty() && stat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        return "s" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino);
    problem =
        "cannot tell which compositor runs the session, so cannot make sure that only one "
        "full-screen saver runs";
    return "";
}

std::string ClaimName(uid_t uid, const std::string& compositorKey) {
    return "lumissa-saver-" + std::to_string(uid) + "-" + compositorKey;
}

FullScreenClaim::~FullScreenClaim() {
    if (fd_ < 0)
        return;
    if (answerer_.joinable()) {
        shutdown(fd_, SHUT_RDWR);  // wakes the answerer's accept
        answerer_.join();
    }
    close(fd_);
}

void FullScreenClaim::Answer() {
    for (;;) {
        int connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
            close(connection);
        else if (errno != EINTR && errno != ECONNABORTED)
            return;
    }
}

FullScreenClaim::Result FullScreenClaim::Take(const std::string& compositorKey,
                                              std::string& problem) {
    sockaddr_un address;
    socklen_t length = AbstractAddress(ClaimName(getuid(), compositorKey), address);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
        listen(fd_, 16) == 0) {
        // Signals stay with the main thread: the answerer is made with all of them blocked.
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        answerer_ = std::thread([this] { Answer(); });
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return Result::Taken;
    }
    int error = errno;
    uid_t holder;
    if (error == EADDRINUSE && HolderOf(address, length, holder)) {
        if (holder == getuid())
            return Result::Held;
        problem = "the one-saver claim of this session is held by user " + std::to_string(holder) +
                  ": not starting a second saver";
        return Result::Failed;
    }
    problem = std::string("cannot take the one-saver claim of this session: ") +
              std::strerror(error == EADDRINUSE ? EBUSY : error);
    return Result::Failed;
}

}  // namespace lumissa::host::wayland

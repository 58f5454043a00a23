// An Xvfb server of one's own for in-process tests and benchmarks: it picks a free display
// number itself (-displayfd) and is stopped, by its process ID, when the object goes.
#ifndef LUMISSA_TEST_PRIVATE_XVFB_H
#define LUMISSA_TEST_PRIVATE_XVFB_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace lumissa::test {

class PrivateXvfb {
  public:
    // screen is WxHxDEPTH; extra arguments follow, e.g. "-extension", "MIT-SHM".
    explicit PrivateXvfb(const std::string& screen, std::vector<std::string> extra = {}) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                         "-screen",   "0",          screen,
                                         "-nolisten", "tcp"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (pid_ > 0)
            ReadDisplay(fds[0]);
        close(fds[0]);
    }
    ~PrivateXvfb() { Stop(); }
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

    bool Ok() const { return !name_.empty(); }
    // ":N", for XOpenDisplay.
    const std::string& Name() const { return name_; }

    void Stop() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (i == 99) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
        pid_ = -1;
    }

  private:
    // The server writes its display number and a newline once it accepts connections.
    void ReadDisplay(int fd) {
        std::string number;
        pollfd p = {fd, POLLIN, 0};
        while (number.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0) {
            char buf[16];
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            number.append(buf, static_cast<size_t>(n));
        }
        if (number.find('\n') == std::string::npos) {
            Stop();
            return;
        }
        name_.assign(1, ':');
        name_.append(number, 0, number.find('\n'));
    }

    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace lumissa::test

#endif

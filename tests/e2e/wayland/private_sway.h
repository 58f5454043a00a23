// A headless sway of one's own for in-process benchmarks, in a runtime folder of its own, with
// one output of the given size; stopped, by its process ID, when the object goes. sway refuses
// to run as root: run by root, it runs as the system user lumissa-e2e, which the end-to-end
// tests create, and root connects to its socket all the same.
#ifndef LUMISSA_TEST_PRIVATE_SWAY_H
#define LUMISSA_TEST_PRIVATE_SWAY_H

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace lumissa::test {

class PrivateSway {
  public:
    static constexpr char kUser[] = "lumissa-e2e";

    explicit PrivateSway(const std::string& size) {
        char dir[] = "/tmp/lumissa-sway-XXXXXX";
        if (!mkdtemp(dir))
            return;
        dir_ = dir;
        const passwd* user = geteuid() == 0 ? getpwnam(kUser) : nullptr;
        if (geteuid() == 0 && !user)
            return;
        std::string config = dir_ + "/config";
        if (FILE* f = std::fopen(config.c_str(), "w")) {
            std::fprintf(f, "output HEADLESS-1 mode %s\nxwayland disable\n", size.c_str());
            std::fclose(f);
        }
        if (user && (chown(dir, user->pw_uid, user->pw_gid) != 0 ||
                     chown(config.c_str(), user->pw_uid, user->pw_gid) != 0)) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0)
            Exec(config, user);
        socket_ = AwaitSocket();
    }
    ~PrivateSway() { Stop(); }
    PrivateSway(const PrivateSway&) = delete;
    PrivateSway& operator=(const PrivateSway&) = delete;

    bool Ok() const { return !socket_.empty(); }
    // The compositor's socket as an absolute path, which WAYLAND_DISPLAY may name.
    const std::string& Socket() const { return socket_; }

    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            bool gone = false;
            for (int i = 0; i < 100 && !gone; ++i) {
                gone = waitpid(pid_, nullptr, WNOHANG) == pid_;
                if (!gone)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!gone) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
            pid_ = -1;
        }
        if (!dir_.empty()) {
            std::string command = "rm -rf '" + dir_ + "'";
            [[maybe_unused]] int status = std::system(command.c_str());
            dir_.clear();
        }
    }

  private:
    // In the child: the user's identity, an environment of its own, and sway.
    [[noreturn]] void Exec(const std::string& config, const passwd* user) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        if (user && (setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0))
            _exit(127);
        // Set after the change of user, which clears it: sway goes with a benchmark that is
        // killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        clearenv();
        setenv("PATH", "/usr/bin:/bin", 1);
        setenv("HOME", dir_.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        setenv("WLR_BACKENDS", "headless", 1);
        setenv("WLR_RENDERER", "pixman", 1);
        setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
        execlp("sway", "sway", "-c", config.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    // sway makes its socket wayland-N in the runtime folder once it accepts clients.
    std::string AwaitSocket() {
        for (int i = 0; i < 200 && pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
            if (DIR* d = opendir(dir_.c_str())) {
                std::string found;
                while (dirent* e = readdir(d)) {
                    std::string name = e->d_name;
                    if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos)
                        found = dir_ + "/" + name;
                }
                closedir(d);
                if (!found.empty())
                    return found;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "";
    }

    pid_t pid_ = -1;
    std::string dir_;
    std::string socket_;
};

}  // namespace lumissa::test

#endif

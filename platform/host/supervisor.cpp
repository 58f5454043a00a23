#include "supervisor.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "close_signals.h"

extern char** environ;

namespace lumissa::host {

namespace {

// Only the saver sets it, for its children; it is no interface of the program.
constexpr char kOutputVariable[] = "LUMISSA_OUTPUT";

// The arguments this process was started with, the program's name first.
std::vector<std::string> OwnArguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        args.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

// This process's environment with the child's output in it.
std::vector<std::string> ChildEnvironment(const std::string& output) {
    std::string prefix = std::string(kOutputVariable) + "=";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0)
            env.push_back(*e);
    }
    env.push_back(prefix + output);
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Between fork and exec only async-signal-safe calls: the parent may have threads.
[[noreturn]] void BecomeChild(pid_t parent, char** argv, char** envp) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(kExitOutputGone);
    execve("/proc/self/exe", argv, envp);
    _exit(127);
}

}  // namespace

const char* ChildOutput() {
    const char* output = std::getenv(kOutputVariable);
    return output && *output ? output : nullptr;
}

Supervisor::~Supervisor() {
    EndAll();
}

bool Supervisor::Start(const std::string& output) {
    std::vector<std::string> args = OwnArguments();
    std::vector<std::string> env = ChildEnvironment(output);
    if (args.empty()) {
        std::fprintf(stderr, "lumissa: cannot read this process's command line\n");
        return false;
    }
    std::vector<char*> argv = Pointers(args), envp = Pointers(env);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0)
        BecomeChild(parent, argv.data(), envp.data());
    if (pid < 0) {
        std::fprintf(stderr, "lumissa: cannot start the show on output %s: %s\n", output.c_str(),
                     std::strerror(errno));
        return false;
    }
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    children_.push_back({output, pid, pidfd, false});
    return true;
}

void Supervisor::Retire(const std::string& output) {
    for (Child& child : children_) {
        if (child.output == output && !child.retired) {
            child.retired = true;
            kill(child.pid, SIGTERM);
        }
    }
}

std::vector<std::string> Supervisor::Outputs() const {
    std::vector<std::string> outputs;
    for (const Child& child : children_) {
        if (!child.retired)
            outputs.push_back(child.output);
    }
    return outputs;
}

void Supervisor::AddPollFds(std::vector<pollfd>& fds) const {
    for (const Child& child : children_) {
        if (child.pidfd >= 0)
            fds.push_back({child.pidfd, POLLIN, 0});
    }
}

bool Supervisor::Ended(const Child& child, int status, int& code) const {
    if (child.retired)
        return false;
    if (WIFEXITED(status)) {
        code = WEXITSTATUS(status);
        return code != kExitOutputGone;
    }
    int sig = WTERMSIG(status);
    std::fprintf(stderr,
                 "lumissa: the show on output %s ended by signal %d (%s); ending the others\n",
                 child.output.c_str(), sig, strsignal(sig));
    code = 1;
    return true;
}

bool Supervisor::Reap(int& code) {
    bool ends = false;
    for (auto it = children_.begin(); it != children_.end();) {
        int status;
        if (waitpid(it->pid, &status, WNOHANG) != it->pid) {
            ++it;
            continue;
        }
        if (!ends)
            ends = Ended(*it, status, code);
        if (it->pidfd >= 0)
            close(it->pidfd);
        it = children_.erase(it);
    }
    return ends;
}

// The children serve SIGTERM as any close signal, each within its own bound.
void Supervisor::EndAll() {
    for (const Child& child : children_)
        kill(child.pid, SIGTERM);
    for (const Child& child : children_) {
        while (waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR)
            NoteProgress();
        if (child.pidfd >= 0)
            close(child.pidfd);
    }
    children_.clear();
}

int Supervise(OutputWatcher& watcher, Supervisor& shows) {
    bool readable = false;
    for (;;) {
        NoteProgress();
        if (CloseSignalPending()) {
            StartCloseDeadline();
            shows.EndAll();
            return 0;
        }
        switch (watcher.Handle(shows, readable)) {
            case OutputWatcher::Verdict::Go: break;
            case OutputWatcher::Verdict::Closed: shows.EndAll(); return 0;
            case OutputWatcher::Verdict::Failed: shows.EndAll(); return 1;
        }
        int code;
        if (shows.Reap(code)) {
            shows.EndAll();
            return code;
        }
        std::vector<pollfd> fds = {{watcher.Fd(), POLLIN, 0}, {CloseSignalFd(), POLLIN, 0}};
        shows.AddPollFds(fds);
        int ready = poll(fds.data(), fds.size(), watcher.TimeoutMs());
        if (ready < 0 && errno != EINTR)
            std::perror("lumissa: poll");
        readable = ready > 0 && fds[0].revents != 0;
    }
}

}  // namespace lumissa::host

/*
 * Runs the show as one child process per output and ends the children together. Start forks and
 * executes the same program with the same arguments, naming the output in the environment. The
 * children's standard error comes back through one shared pipe, which Forward empties, dropping
 * repeated lines; with focus reports on, a socket per child carries reports in and questions out
 * for vote_. Supervise is the loop: close signals, the output watcher, ended children, the focus
 * vote, then poll. A child stays in children_ until it has been waited for, so its pid can be
 * signalled meanwhile without reaching another process.
 */
#include "supervisor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
constexpr char kFocusVariable[] = "LUMISSA_FOCUS";
constexpr int kReapMs = 100;

// The arguments this process was started with, the program's name first.
std::vector<std::string> OwnArguments() {
    // The kernel ends each argument with a NUL, so an empty argument survives as an empty string.
    // If the file cannot be read the list is empty, which Start refuses.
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

// The "=" must follow at once, or a longer name with the same beginning would match too. Reading
// entry[length] is within bounds because the comparison has shown the entry to be at least that
// long.
bool Named(const char* entry, const char* name) {
    size_t length = std::strlen(name);
    return std::strncmp(entry, name, length) == 0 && entry[length] == '=';
}

// This process's environment with the child's output, and its focus channel's descriptor
// where it has one, in it.
std::vector<std::string> ChildEnvironment(const std::string& output, int focus) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // Inherited values are dropped rather than left beside the new ones, since a lookup could
        // find the old entry first.
        if (!Named(*e, kOutputVariable) && !Named(*e, kFocusVariable))
            env.push_back(*e);
    }
    env.push_back(std::string(kOutputVariable) + "=" + output);
    if (focus >= 0)
        env.push_back(std::string(kFocusVariable) + "=" + std::to_string(focus));
    return env;
}

// The pointers lead into the given strings, which must outlive the execve and not be changed
// meanwhile; execve needs the null at the end.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Between fork and exec only async-signal-safe calls: the parent may have threads.
// The focus channel's end is the one descriptor of the parent's that the child keeps.
[[noreturn]] void BecomeChild(pid_t parent, int errors, int focus, char** argv, char** envp) {
    // Must come before the getppid test: a parent that dies after this call causes the signal, and
    // one that died earlier shows as a changed parent. The setting lasts across execve.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The copy made by dup2 has no close-on-exec flag, so it survives execve while the pipe's own
    // descriptors close.
    dup2(errors, STDERR_FILENO);
    if (focus >= 0)
        fcntl(focus, F_SETFD, 0);
    if (getppid() != parent)
        _exit(kExitOutputGone);
    execve("/proc/self/exe", argv, envp);
    // Reached only if execve failed. _exit leaves the parent's copied stdio buffers unflushed and
    // runs no exit handlers.
    _exit(127);
}

}  // namespace

// Null means that this process is not a supervisor's child; an empty value counts as unset.
const char* ChildOutput() {
    const char* output = std::getenv(kOutputVariable);
    return output && *output ? output : nullptr;
}

int ChildFocusChannel() {
    const char* text = std::getenv(kFocusVariable);
    if (!text || !*text)
        return -1;
    char* end;
    long fd = std::strtol(text, &end, 10);
    struct stat st;
    // The bound keeps the cast to int in range; fstat then turns away a number that is not open,
    // and the mode test one that is no socket.
    if (*end || fd < 0 || fd > 1 << 20 || fstat(static_cast<int>(fd), &st) != 0 ||
        !S_ISSOCK(st.st_mode))
        return -1;
    // BecomeChild cleared this flag to let the descriptor through; it is set again so that nothing
    // executed from here inherits it.
    fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
}

Supervisor::~Supervisor() {
    // Comes before the pipe is closed, because EndAll reads the children's last lines from it.
    EndAll();
    for (int fd : errors_) {
        if (fd >= 0)
            close(fd);
    }
}

bool Supervisor::Start(const std::string& output) {
    std::vector<std::string> args = OwnArguments();
    if (args.empty()) {
        Say("cannot read this process's command line");
        return false;
    }
    int focus[2] = {-1, -1};
    if (focusReports_ && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, focus) != 0) {
        Say("cannot start the show on output " + output + ": " + std::strerror(errno));
        return false;
    }
    // Everything that allocates is done before the fork, as the child may not do it.
    std::vector<std::string> env = ChildEnvironment(output, focus[1]);
    std::vector<char*> argv = Pointers(args), envp = Pointers(env);
    pid_t parent = getpid();
    pid_t pid = -1;
    // The pipe is made at the first start and shared by all later children. If making it fails,
    // pid stays -1 and the failure is reported below like one of fork.
    if (errors_[0] >= 0 || pipe2(errors_, O_CLOEXEC | O_NONBLOCK) == 0)
        pid = fork();
    if (pid == 0)
        BecomeChild(parent, errors_[1], focus[1], argv.data(), envp.data());
    // Saved because the close below may change errno.
    int error = errno;
    // Were this copy kept open, the end of the child would never show as end of stream on
    // focus[0].
    if (focus[1] >= 0)
        close(focus[1]);
    if (pid < 0) {
        if (focus[0] >= 0)
            close(focus[0]);
        Say("cannot start the show on output " + output + ": " + std::strerror(error));
        return false;
    }
    // May be -1 where the kernel lacks the call; the child is kept all the same and Reap finds its
    // end by pid.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    children_.push_back({output, pid, pidfd, focus[0], false});
    return true;
}

void Supervisor::Retire(const std::string& output) {
    for (Child& child : children_) {
        if (child.output == output && !child.retired) {
            // Marked before the signal, so that Ended does not take this exit for the end of the
            // show. The entry stays until Reap collects it.
            child.retired = true;
            vote_.Gone(child.pid);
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

bool Supervisor::AddPollFds(std::vector<pollfd>& fds) const {
    if (errors_[0] >= 0)
        fds.push_back({errors_[0], POLLIN, 0});
    bool all = true;
    for (const Child& child : children_) {
        if (child.pidfd >= 0)
            fds.push_back({child.pidfd, POLLIN, 0});
        if (child.focus >= 0)
            fds.push_back({child.focus, POLLIN, 0});
        all = all && child.pidfd >= 0;
    }
    // False when a child has no pidfd: poll would not wake at its end, so the caller must limit
    // its wait.
    return all;
}

bool Supervisor::Ended(const Child& child, int status, int& code) {
    if (child.retired)
        return false;
    if (WIFEXITED(status)) {
        code = WEXITSTATUS(status);
        // An output that went away ends only its own child; any other status, 0 included, ends the
        // whole show and becomes its exit code.
        return code != kExitOutputGone;
    }
    int sig = WTERMSIG(status);
    Say("the show on output " + child.output + " ended by signal " + std::to_string(sig) + " (" +
        strsignal(sig) + "); ending the others");
    code = 1;
    return true;
}

void Supervisor::Say(const std::string& line) {
    // A text is written once in the life of this object, without regard to which process said it
    // first.
    if (!said_.insert(line).second)
        return;
    std::string text = "lumissa: " + line + "\n";
    [[maybe_unused]] ssize_t n = write(STDERR_FILENO, text.data(), text.size());
}

void Supervisor::SayAfterChildren(const std::string& line) {
    // Lines already waiting in the pipe go first; if a child has said the same, this one is
    // dropped.
    Forward();
    Say(line);
}

// A line of a child's that this process has written already (the same display lost, seen by
// every process) is left out.
void Supervisor::Forward() {
    char buffer[4096];
    // Stops when the non-blocking pipe is empty. A line cut in the middle waits in partial_ for
    // the rest at a later call.
    for (ssize_t n; errors_[0] >= 0 && (n = read(errors_[0], buffer, sizeof buffer)) > 0;)
        partial_.append(buffer, static_cast<size_t>(n));
    const std::string prefix = "lumissa: ";
    for (size_t end; (end = partial_.find('\n')) != std::string::npos;) {
        std::string line = partial_.substr(0, end);
        partial_.erase(0, end + 1);
        // The prefix is taken off so that a child's line and this process's own compare equal in
        // said_.
        if (line.compare(0, prefix.size(), prefix) == 0) {
            Say(line.substr(prefix.size()));
        } else if (said_.insert(line).second) {
            line += '\n';
            [[maybe_unused]] ssize_t n = write(STDERR_FILENO, line.data(), line.size());
        }
    }
}

bool Supervisor::Reap(int& code) {
    // Read first, so that a child's last words stand before the line Ended may write about it.
    Forward();
    bool ends = false;
    for (auto it = children_.begin(); it != children_.end();) {
        int status;
        if (waitpid(it->pid, &status, WNOHANG) != it->pid) {
            ++it;
            continue;
        }
        // The first child whose end counts sets the code; others found in the same pass are still
        // collected.
        if (!ends)
            ends = Ended(*it, status, code);
        vote_.Gone(it->pid);
        CloseFds(*it);
        it = children_.erase(it);
    }
    return ends;
}

bool Supervisor::Follow(const std::vector<std::string>& now) {
    for (const std::string& output : Outputs()) {
        if (std::find(now.begin(), now.end(), output) == now.end())
            Retire(output);
    }
    // Asked again after the retirements. With A and B shown and B and C wanted, A is retired, B is
    // left running and C is started.
    std::vector<std::string> shown = Outputs();
    for (const std::string& output : now) {
        if (std::find(shown.begin(), shown.end(), output) == shown.end() && !Start(output))
            return false;
    }
    return true;
}

// The children serve SIGTERM as any close signal, each within its own bound.
void Supervisor::EndAll() {
    // All are signalled before the first is waited for, so they shut down side by side.
    for (const Child& child : children_)
        kill(child.pid, SIGTERM);
    for (Child& child : children_) {
        while (waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR)
            NoteProgress();
        vote_.Gone(child.pid);
        CloseFds(child);
    }
    // Leaves nothing for a second call, such as the destructor's after Supervise, to signal or
    // wait for.
    children_.clear();
    Forward();
}

void Supervisor::CloseFds(Child& child) {
    // Set to -1 after closing, so that a repeated call cannot close a number that has since been
    // given to something else.
    for (int* fd : {&child.pidfd, &child.focus}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

// A retired child's reports count no more; a channel closed is of a child that is ending.
void Supervisor::ReadReports() {
    char buffer[64];
    for (Child& child : children_) {
        while (child.focus >= 0) {
            ssize_t n = recv(child.focus, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            if (n == 0) {
                // Closed at once, because a socket at end of stream would stay readable and wake
                // poll without pause.
                close(child.focus);
                child.focus = -1;
                vote_.Gone(child.pid);
                break;
            }
            // A retired child's bytes are still read, or its socket would keep poll awake; they
            // just go uncounted.
            for (ssize_t i = 0; i < n && !child.retired; ++i)
                vote_.Report(child.pid, buffer[i]);
        }
    }
}

void Supervisor::AskAll() {
    std::vector<int> asked;
    const char question = kFocusQuestion;
    for (const Child& child : children_) {
        // Only children the question reached are listed as asked. MSG_NOSIGNAL turns a closed peer
        // into an error instead of SIGPIPE.
        if (!child.retired && child.focus >= 0 &&
            send(child.focus, &question, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1)
            asked.push_back(child.pid);
    }
    vote_.Asked(asked);
}

bool Supervisor::FocusLeft(OutputWatcher& watcher) {
    if (!focusReports_)
        return false;
    ReadReports();
    // Finishes a sync that an earlier call had to leave open.
    if (syncing_ && watcher.Synced()) {
        syncing_ = false;
        vote_.Synced();
    }
    for (;;) {
        // Ask and Sync go round again for the next step; only Wait and Close leave the loop.
        switch (vote_.Next()) {
            case FocusVote::Step::Wait: return false;
            case FocusVote::Step::Close: return true;
            case FocusVote::Step::Ask: AskAll(); break;
            case FocusVote::Step::Sync:
                watcher.StartSync();
                syncing_ = !watcher.Synced();
                if (!syncing_)
                    vote_.Synced();
                break;
        }
    }
}

int Supervise(OutputWatcher& watcher, Supervisor& shows) {
    bool readable = false;
    for (;;) {
        NoteProgress();
        if (CloseSignalPending()) {
            // Started before EndAll, which blocks until the children are gone.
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
        // code has a value to return only when Reap says true.
        if (shows.Reap(code)) {
            shows.EndAll();
            return code;
        }
        if (shows.FocusLeft(watcher)) {
            shows.EndAll();
            return 0;
        }
        // The watcher's descriptor must stay first: fds[0] is read after the poll to tell whether
        // it woke.
        std::vector<pollfd> fds = {{watcher.Fd(), POLLIN, 0}, {CloseSignalFd(), POLLIN, 0}};
        int timeout = watcher.TimeoutMs();
        // Where the kernel gives no descriptor of a process, its end is looked for in turn.
        if (!shows.AddPollFds(fds))
            timeout = timeout < 0 ? kReapMs : std::min(timeout, kReapMs);
        int ready = poll(fds.data(), fds.size(), timeout);
        if (ready < 0 && errno != EINTR)
            std::perror("lumissa: poll");
        readable = ready > 0 && fds[0].revents != 0;
    }
}

}  // namespace lumissa::host

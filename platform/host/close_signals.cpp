#include "close_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <initializer_list>

namespace lumissa::host {

namespace {

// The first close signal that came, 0 for none.
volatile sig_atomic_t closeSignal = 0;
int wakePipe[2] = {-1, -1};
// Counts steps of the drawing and of the loop, so that the watchdog can tell a slow drawing
// from a process stuck in a call to the X server. Kept small: a signal-safe int must not
// overflow.
volatile sig_atomic_t progress = 0;
volatile sig_atomic_t progressSeen = 0;

// Ends the process by the close signal, from a signal handler.
void DieByCloseSignal() {
    signal(closeSignal, SIG_DFL);
    raise(closeSignal);
}

void OnCloseSignal(int sig) {
    int saved = errno;
    if (closeSignal == 0) {
        closeSignal = sig;
        progressSeen = progress;
        alarm(1);
    }
    char byte = 1;
    [[maybe_unused]] ssize_t n = write(wakePipe[1], &byte, 1);
    errno = saved;
}

// A second after the close signal, or after the last progress seen.
void OnWatchdog(int) {
    if (progress == progressSeen)
        DieByCloseSignal();
    progressSeen = progress;
    alarm(1);
}

}  // namespace

bool InstallCloseSignals() {
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        if (sigaction(sig, &action, nullptr) != 0)
            return false;
    }
    action.sa_handler = OnWatchdog;
    if (sigaction(SIGALRM, &action, nullptr) != 0)
        return false;
    signal(SIGPIPE, SIG_IGN);
    return true;
}

int CloseSignalFd() {
    return wakePipe[0];
}

bool CloseSignalPending() {
    return closeSignal != 0;
}

void NoteProgress() {
    progress = (progress + 1) & 0xFFFF;
}

void StartCloseDeadline() {
    if (closeSignal == 0)
        return;
    alarm(0);
    progressSeen = progress;
    alarm(1);
}

void EndByCloseSignal() {
    int sig = closeSignal;
    if (sig == 0)
        return;
    alarm(0);
    std::fflush(nullptr);
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

}  // namespace lumissa::host

/*
 * Turns SIGTERM, SIGINT and SIGHUP into a flag and a byte in a pipe, so that a loop sleeping in
 * poll() wakes and then reads the flag.
 */
#include "close_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace lumissa::host::x11 {

namespace {

volatile sig_atomic_t closeRequested = 0;
int wakePipe[2] = {-1, -1};

void OnCloseSignal(int) {
    int saved = errno;
    closeRequested = 1;
    char byte = 1;
    // A full pipe fails this write without blocking; the bytes already waiting keep the read end
    // readable.
    [[maybe_unused]] ssize_t n = write(wakePipe[1], &byte, 1);
    errno = saved;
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
    signal(SIGPIPE, SIG_IGN);
    return true;
}

int CloseSignalFd() {
    return wakePipe[0];
}

bool CloseSignalPending() {
    return closeRequested != 0;
}

}  // namespace lumissa::host::x11

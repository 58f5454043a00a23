/*
 * Hands one job at a time to a worker thread that is made on first use. The job member is itself
 * the state: it is filled by Start, stays filled while the job runs and is emptied afterwards, and
 * Wait, Start and the destructor all wait for it to be empty. A job must therefore not call Start
 * or Wait, as it would wait for itself.
 */
#include "background_copy.h"

#include <signal.h>

#include <system_error>

namespace lumissa::host::wayland {

BackgroundCopy::~BackgroundCopy() {
    if (!thread_.joinable())
        return;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !job_; });
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

// The thread takes the signal mask of its maker: every signal blocked while it is made.
bool BackgroundCopy::StartThread() {
    if (thread_.joinable() || noThread_)
        return !noThread_;
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // Remembered, so that later jobs run on the caller without trying again.
        noThread_ = true;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return !noThread_;
}

void BackgroundCopy::Start(std::function<void()> job) {
    if (!StartThread()) {
        job();
        return;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !job_; });
        job_ = std::move(job);
    }
    changed_.notify_all();
}

void BackgroundCopy::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !job_; });
}

bool BackgroundCopy::Running() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<bool>(job_);
}

void BackgroundCopy::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return job_ || quit_; });
        if (!job_)
            return;
        lock.unlock();
        // Run without the lock, so that Running can answer meanwhile. No one replaces the job,
        // since Start waits until it is empty.
        job_();
        lock.lock();
        job_ = nullptr;
        changed_.notify_all();
    }
}

}  // namespace lumissa::host::wayland

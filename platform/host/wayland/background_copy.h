// A thread of its own for the presenter's copies from the buffer on the screen into the other
// one, so that the drawing goes on meanwhile. One job at a time; the thread has every signal
// blocked, so the saver's signal handlers run on the thread that draws. Where no thread can be
// had, a job runs at once on the caller's.
#ifndef LUMISSA_WAYLAND_BACKGROUND_COPY_H
#define LUMISSA_WAYLAND_BACKGROUND_COPY_H

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace lumissa::host::wayland {

class BackgroundCopy {
  public:
    BackgroundCopy() = default;
    ~BackgroundCopy();
    BackgroundCopy(const BackgroundCopy&) = delete;
    BackgroundCopy& operator=(const BackgroundCopy&) = delete;

    // Runs the job on the thread, after waiting for the one before.
    void Start(std::function<void()> job);
    // Returns when no job runs.
    void Wait();
    bool Running();

  private:
    bool StartThread();
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool quit_ = false;
    bool noThread_ = false;
    std::thread thread_;
};

}  // namespace lumissa::host::wayland

#endif

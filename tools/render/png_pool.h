// Writes PNG files on worker threads while the show goes on drawing: each job owns a copy of
// the picture, so the drawing itself stays on one thread.
#ifndef LUMISSA_RENDER_PNG_POOL_H
#define LUMISSA_RENDER_PNG_POOL_H

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gdi/gdi.h"

namespace lumissa::render {

class PngPool {
  public:
    PngPool();
    ~PngPool();
    PngPool(const PngPool&) = delete;
    PngPool& operator=(const PngPool&) = delete;

    // Queues a copy of the picture; waits while too many pictures are queued.
    void Write(const std::string& path, const gdi::Framebuffer& fb);
    // Waits for every queued file; throws the first error any of them met.
    void Finish();

  private:
    struct Job {
        std::string path;
        gdi::Framebuffer fb;
    };
    void Work();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<Job> jobs_;
    size_t busy_ = 0;
    bool stopping_ = false;
    std::string error_;
    std::vector<std::thread> threads_;
};

}  // namespace lumissa::render

#endif

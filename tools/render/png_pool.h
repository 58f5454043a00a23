// Writes PNG files on worker threads while the show goes on drawing. Each picture in flight is
// a copy of the framebuffer, so the drawing itself stays on one thread; the copies are few and
// reused, which bounds the memory a long run of large frames takes. Files are put in place in
// the order they were queued, so those in place are always the first ones; after a failed
// write none of them stays.
#ifndef LUMISSA_RENDER_PNG_POOL_H
#define LUMISSA_RENDER_PNG_POOL_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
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

    // Queues a copy of the picture; waits while every copy the pool may hold is in use. Throws
    // the first error a file met, if any did.
    void Write(const std::string& path, const gdi::Framebuffer& fb);
    // Waits for every queued file; throws the first error any of them met. The files stay
    // only if this is called and succeeds.
    void Finish();

  private:
    struct Job {
        std::string path;
        gdi::Framebuffer fb;
        size_t seq = 0;
    };
    // How many copies of pictures of this many bytes the pool may hold at once.
    size_t CopiesFor(size_t pictureBytes) const;
    std::unique_ptr<Job> TakeCopy(size_t pictureBytes);
    void Work();
    // Writes one file and puts it in place in its turn; false if the pool gave up first.
    void WriteInTurn(Job& job);
    void RemoveWritten();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<std::unique_ptr<Job>> jobs_;
    // Copies written out, kept with their memory for the next pictures.
    std::vector<std::unique_ptr<Job>> spare_;
    size_t copies_ = 0;
    size_t busy_ = 0;
    std::condition_variable turn_;
    size_t queued_ = 0;
    size_t next_ = 0;  // the next file to put in place
    std::vector<std::string> written_;
    bool stopping_ = false;
    bool failed_ = false;
    bool finished_ = false;
    std::string error_;
    std::vector<std::thread> threads_;
};

}  // namespace lumissa::render

#endif

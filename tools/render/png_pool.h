// Writes PNG files on worker threads while the show goes on drawing. Each picture in flight is
// a copy of the framebuffer, so the drawing itself stays on one thread; the copies are few,
// reused and bounded in bytes, which bounds the memory a long run of large frames takes.
// Files are put in place in the order they were queued, so those in place are always the
// first ones. The files they replace are kept until the run ends: after a failed write every
// file the run put in place is removed and every file it replaced is put back.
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
#include "output.h"

namespace lumissa::render {

class PngPool {
  public:
    PngPool();
    ~PngPool();
    PngPool(const PngPool&) = delete;
    PngPool& operator=(const PngPool&) = delete;

    // Queues a copy of the picture as frame `index`; waits while every copy the pool may hold
    // is in use. Throws the first error a file met, if any did.
    void Write(const std::string& path, long index, const gdi::Framebuffer& fb);
    // Waits for every queued file; throws the first error any of them met.
    void Finish();
    // The run has succeeded: the files replaced are let go. Unless this is called after
    // Finish, the pool undoes what it wrote when it ends.
    void Done();

    // How many copies of pictures of this many bytes a pool with this many workers holds at
    // most: no more than one for each worker and one being made, and together no more than
    // 40 MiB unless a single copy is larger.
    static size_t CopiesFor(size_t pictureBytes, size_t workers);

  private:
    struct Job {
        std::string path;
        long index = 0;
        gdi::Framebuffer fb;
        size_t seq = 0;
    };
    struct Written {
        std::string path;
        long index;
    };
    std::unique_ptr<Job> TakeCopy(size_t pictureBytes);
    void Work();
    // Writes one file and puts it in place in its turn; false if the pool gave up first.
    void WriteInTurn(Job& job);
    void UndoWritten();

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
    std::vector<Written> written_;
    KeptFiles kept_;
    bool stopping_ = false;
    bool failed_ = false;
    bool finished_ = false;
    bool done_ = false;
    std::string error_;
    std::vector<std::thread> threads_;
};

}  // namespace lumissa::render

#endif

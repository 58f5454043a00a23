#include "png_pool.h"

#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "output.h"

namespace lumissa::render {

namespace {

size_t WorkerCount() {
    unsigned n = std::thread::hardware_concurrency();
    return n < 2 ? 1 : n > 8 ? 8 : n - 1;
}

// The copies in flight take at most this much memory together (five 1920x1080 frames, one of
// 3840x2160); a larger frame has one copy, which the next frame waits for.
constexpr size_t kCopyBytes = size_t{40} << 20;

}  // namespace

PngPool::PngPool() {
    // The workers leave the stop signals to the main thread.
    StopSignalsBlocked blocked;
    for (size_t i = 0; i < WorkerCount(); ++i)
        threads_.emplace_back([this] { Work(); });
}

PngPool::~PngPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        failed_ = failed_ || !finished_;
        jobs_.clear();
    }
    ready_.notify_all();
    turn_.notify_all();
    for (auto& t : threads_)
        t.join();
    if (!done_)
        UndoWritten();
}

// Last first, so that the files left are always the first ones; a stop signal meanwhile waits
// until the folder is as it was.
void PngPool::UndoWritten() {
    StopSignalsBlocked blocked;
    for (auto it = written_.rbegin(); it != written_.rend(); ++it) {
        if (!kept_.Restore(it->index, it->path))
            unlink(it->path.c_str());
    }
    written_.clear();
    kept_.Drop();
}

size_t PngPool::CopiesFor(size_t pictureBytes, size_t workers) {
    size_t copies = std::max<size_t>(kCopyBytes / std::max<size_t>(pictureBytes, 1), 1);
    return std::min(copies, workers + 1);
}

// A spare copy, or a new one while the pool holds fewer than its bound; waits otherwise.
std::unique_ptr<PngPool::Job> PngPool::TakeCopy(size_t pictureBytes) {
    std::unique_lock lock(mutex_);
    size_t limit = CopiesFor(pictureBytes, threads_.size());
    room_.wait(lock, [&] { return !spare_.empty() || copies_ < limit; });
    if (spare_.empty()) {
        ++copies_;
        return std::make_unique<Job>();
    }
    std::unique_ptr<Job> job = std::move(spare_.back());
    spare_.pop_back();
    return job;
}

void PngPool::Write(const std::string& path, long index, const gdi::Framebuffer& fb) {
    std::unique_ptr<Job> job = TakeCopy(fb.Pixels().size() * sizeof(uint32_t));
    // Copied outside the lock: the workers go on meanwhile.
    job->path = path;
    job->index = index;
    job->fb = fb;
    {
        std::lock_guard lock(mutex_);
        if (!error_.empty()) {
            spare_.push_back(std::move(job));
            throw std::runtime_error(error_);
        }
        job->seq = queued_++;
        jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
}

void PngPool::Finish() {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return (jobs_.empty() && busy_ == 0) || failed_; });
    if (!error_.empty())
        throw std::runtime_error(error_);
    finished_ = true;
}

void PngPool::Done() {
    if (!finished_)
        throw std::logic_error("PngPool::Done before Finish");
    done_ = true;
    written_.clear();
    kept_.Drop();
}

void PngPool::WriteInTurn(Job& job) {
    OutputFile out(job.path, Target::kRegular);
    WritePng(out, job.fb);
    std::unique_lock lock(mutex_);
    turn_.wait(lock, [&] { return next_ == job.seq || failed_; });
    if (failed_)
        return;
    out.Commit(kept_, job.index);
    written_.push_back({job.path, job.index});
    ++next_;
    turn_.notify_all();
}

void PngPool::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty())
            return;
        std::unique_ptr<Job> job = std::move(jobs_.front());
        jobs_.pop_front();
        ++busy_;
        lock.unlock();
        std::string error;
        try {
            WriteInTurn(*job);
        } catch (const std::exception& e) {
            error = e.what();
        }
        lock.lock();
        --busy_;
        if (error_.empty() && !error.empty()) {
            error_ = error;
            failed_ = true;
            turn_.notify_all();
        }
        spare_.push_back(std::move(job));
        room_.notify_all();
    }
}

}  // namespace lumissa::render

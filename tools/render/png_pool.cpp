#include "png_pool.h"

#include <stdexcept>

#include "output.h"

namespace lumissa::render {

namespace {

size_t WorkerCount() {
    unsigned n = std::thread::hardware_concurrency();
    return n < 2 ? 1 : n > 8 ? 8 : n - 1;
}

}  // namespace

PngPool::PngPool() {
    for (size_t i = 0; i < WorkerCount(); ++i)
        threads_.emplace_back([this] { Work(); });
}

PngPool::~PngPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_)
        t.join();
}

void PngPool::Write(const std::string& path, const gdi::Framebuffer& fb) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return jobs_.size() < 2 * threads_.size(); });
    jobs_.push_back({path, fb});
    ready_.notify_one();
}

void PngPool::Finish() {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
    if (!error_.empty())
        throw std::runtime_error(error_);
}

void PngPool::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty())
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        ++busy_;
        lock.unlock();
        std::string error;
        try {
            WritePng(job.path, job.fb);
        } catch (const std::exception& e) {
            error = e.what();
        }
        lock.lock();
        --busy_;
        if (error_.empty())
            error_ = error;
        room_.notify_all();
    }
}

}  // namespace lumissa::render

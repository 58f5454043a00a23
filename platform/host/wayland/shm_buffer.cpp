/*
 * Makes a block of shared memory that both the saver and the compositor can see, and wraps it in a
 * wl_buffer. Create either returns a finished buffer or null with the reason. Afterwards busy_
 * follows the buffer's use: Attached sets it and the release event, once its queue is dispatched,
 * clears it.
 */
#include "shm_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace lumissa::host::wayland {

std::unique_ptr<ShmBuffer> ShmBuffer::Create(wl_shm* shm, wl_event_queue* queue, int width,
                                             int height, uint32_t format, std::string& problem) {
    // A pool's size is a 32-bit signed number of bytes.
    size_t stride = static_cast<size_t>(width) * 4;
    size_t bytes = stride * static_cast<size_t>(height);
    // 3840x2160 has a stride of 15360 and takes 33177600 bytes, which fits; 30000x20000 would take
    // 2400000000, above INT_MAX, and is refused.
    if (width <= 0 || height <= 0 || bytes > INT_MAX) {
        problem = "a window of " + std::to_string(width) + "x" + std::to_string(height) +
                  " pixels is more than a shared-memory buffer holds";
        return nullptr;
    }
    // From here an early return lets the destructor free whatever was already made.
    std::unique_ptr<ShmBuffer> b(new ShmBuffer(height));
    b->width_ = width;
    b->height_ = height;
    b->bytes_ = bytes;
    b->fd_ = memfd_create("lumissa-frame", MFD_CLOEXEC);
    // mmap fails with MAP_FAILED, not null, so pixels_ is set only after the check and the
    // destructor can test it for null.
    void* memory = MAP_FAILED;
    if (b->fd_ >= 0 && ftruncate(b->fd_, static_cast<off_t>(bytes)) == 0)
        memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, b->fd_, 0);
    if (memory == MAP_FAILED) {
        problem = std::string("shared memory for the picture: ") + std::strerror(errno);
        return nullptr;
    }
    b->pixels_ = static_cast<uint32_t*>(memory);
    wl_shm_pool* pool = wl_shm_create_pool(shm, b->fd_, static_cast<int32_t>(bytes));
    b->buffer_ =
        wl_shm_pool_create_buffer(pool, 0, width, height, static_cast<int32_t>(stride), format);
    // The buffer keeps the pool's memory alive on both sides, and the mapping ours.
    wl_shm_pool_destroy(pool);
    close(b->fd_);
    b->fd_ = -1;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(b->buffer_), queue);
    // libwayland keeps the listener's pointer and does not copy the table, hence static.
    static const wl_buffer_listener listener = {OnRelease};
    wl_buffer_add_listener(b->buffer_, &listener, b.get());
    // New, it lacks every row.
    b->stale_.Add(0, height);
    return b;
}

ShmBuffer::~ShmBuffer() {
    if (buffer_)
        wl_buffer_destroy(buffer_);
    if (pixels_)
        munmap(pixels_, bytes_);
    if (fd_ >= 0)
        close(fd_);
}

void ShmBuffer::OnRelease(void* data, wl_buffer*) {
    static_cast<ShmBuffer*>(data)->busy_ = false;
}

}  // namespace lumissa::host::wayland

// A wl_buffer in shared memory of its own (a memfd), with what the presenter needs to know of
// it: whether the compositor still reads it, and which rows of the framebuffer it lacks.
#ifndef LUMISSA_WAYLAND_SHM_BUFFER_H
#define LUMISSA_WAYLAND_SHM_BUFFER_H

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <string>

#include "row_set.h"

namespace lumissa::host::wayland {

class ShmBuffer {
  public:
    // A buffer of width x height pixels of the format, whose release event goes to the
    // queue; null with the reason when the memory cannot be had.
    static std::unique_ptr<ShmBuffer> Create(wl_shm* shm, wl_event_queue* queue, int width,
                                             int height, uint32_t format, std::string& problem);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* Buffer() const { return buffer_; }
    uint32_t* Pixels() const { return pixels_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Attached and not released yet: the compositor may still read it.
    bool Busy() const { return busy_; }
    void Attached() { busy_ = true; }

    // Rows of the framebuffer that changed since this buffer was last written.
    RowSet& Stale() { return stale_; }

  private:
    explicit ShmBuffer(int height) : stale_(height) {}
    static void OnRelease(void* data, wl_buffer*);

    int fd_ = -1;
    size_t bytes_ = 0;
    uint32_t* pixels_ = nullptr;
    wl_buffer* buffer_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool busy_ = false;
    RowSet stale_;
};

}  // namespace lumissa::host::wayland

#endif

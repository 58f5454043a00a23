// Shows a saver window's framebuffer on a Wayland surface through two wl_shm buffers: each
// frame writes the rows that the buffer lacks, damages only the rows that changed, and asks
// for a frame callback; the next frame waits for it, so frames come at the compositor's pace.
// A compositor may read the buffer on the screen until it has another, so each changed row
// goes into both: into the one of its frame from the framebuffer, while the drawing waits,
// then into the other from the first, on a thread of its own while the drawing goes on.
// While a drawing runs, the device context's hook reads the presentation's own events (frame
// callbacks and buffer releases, on a queue of their own, so that input is left to the event
// loop's pace) and shows the rows drawn so far when the compositor wants a frame.
#ifndef LUMISSA_WAYLAND_PRESENTER_H
#define LUMISSA_WAYLAND_PRESENTER_H

#include <wayland-client.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "background_copy.h"
#include "connection.h"
#include "gdi/gdi.h"
#include "pixel_rows.h"
#include "shm_buffer.h"

namespace lumissa::host::wayland {

class Presenter : public gdi::DrawHook {
  public:
    // How often a drawing looks for a frame callback while it waits for one.
    static constexpr std::chrono::milliseconds kPollInterval{2};
    static constexpr int kBuffers = 2;

    Presenter(Connection& connection, wl_surface* surface);
    ~Presenter() override;
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Shows this framebuffer from now on: a saver window made anew has a new one, maybe of a
    // new size. Its first frame goes out at once.
    void Follow(gdi::Framebuffer& fb);
    // Shows the rows drawn since the last frame if the compositor wants a frame and a buffer
    // is free; otherwise they wait for the next frame callback.
    void PresentDirty();
    // Called from the drawing calls.
    void OnDrawing() override;

    // Presentation events: the loop dispatches them after reading from the connection.
    wl_event_queue* Queue() const { return queue_; }
    void DispatchQueued();
    // False, with the reason, when no buffer could be made.
    bool Ok(std::string& problem) const;
    ShmLayout Layout() const { return layout_; }
    // Whether a frame waits for the compositor: for its frame callback, or for a buffer.
    bool Waiting() const;

  private:
    static void OnFrameDone(void* data, wl_callback* callback, uint32_t time);
    ShmBuffer* FreeBuffer();
    ShmBuffer* AddBuffer();
    void CatchUp(bool afterEvents);
    void Commit(ShmBuffer& buffer, int top, int bottom);
    void ReadWithoutInput();

    Connection& connection_;
    wl_surface* surface_;
    wl_event_queue* queue_;
    gdi::Framebuffer* fb_ = nullptr;
    ShmLayout layout_;
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;
    // Buffers of an old size that the compositor has not released yet.
    std::vector<std::unique_ptr<ShmBuffer>> retired_;
    // The buffer last committed, which holds the framebuffer as it was then.
    ShmBuffer* shown_ = nullptr;
    // After the buffers: it ends, with its copy between them, before they go.
    BackgroundCopy copy_;
    wl_callback* frame_ = nullptr;
    bool frameDue_ = true;
    std::string problem_;
    std::chrono::steady_clock::time_point lastPoll_;
};

}  // namespace lumissa::host::wayland

#endif

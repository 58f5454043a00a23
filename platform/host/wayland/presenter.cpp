#include "presenter.h"

#include <poll.h>

#include <algorithm>

namespace lumissa::host::wayland {

Presenter::Presenter(Connection& connection, wl_surface* surface)
    : connection_(connection),
      surface_(surface),
      queue_(wl_display_create_queue(connection.Display())),
      layout_(connection.HasShmFormat(WL_SHM_FORMAT_XBGR8888) ? ShmLayout::Xbgr8888
                                                              : ShmLayout::Xrgb8888) {}

Presenter::~Presenter() {
    copy_.Wait();
    if (frame_)
        wl_callback_destroy(frame_);
    buffers_.clear();
    retired_.clear();
    wl_event_queue_destroy(queue_);
}

bool Presenter::Ok(std::string& problem) const {
    problem = problem_;
    return problem_.empty();
}

void Presenter::Follow(gdi::Framebuffer& fb) {
    copy_.Wait();
    fb_ = &fb;
    shown_ = nullptr;
    for (auto& buffer : buffers_) {
        if (buffer->Busy())
            retired_.push_back(std::move(buffer));
    }
    buffers_.clear();
    // The old frame's callback would pace the new picture: the first frame of a new size
    // goes out at once.
    if (frame_)
        wl_callback_destroy(frame_);
    frame_ = nullptr;
    frameDue_ = true;
    fb.MarkDirty(0, fb.Height());
}

// A buffer the compositor is done with, the one that lacks the fewest rows (a compositor that
// copies a buffer when it is committed releases it at once, and then one buffer serves every
// frame); made anew when there are fewer than two.
ShmBuffer* Presenter::FreeBuffer() {
    ShmBuffer* best = nullptr;
    for (auto& buffer : buffers_) {
        if (!buffer->Busy() && (!best || buffer->Stale().Count() < best->Stale().Count()))
            best = buffer.get();
    }
    return best ? best : AddBuffer();
}

// A new buffer, lacking every row; none when there are two or one could not be made.
ShmBuffer* Presenter::AddBuffer() {
    if (static_cast<int>(buffers_.size()) >= kBuffers || !problem_.empty())
        return nullptr;
    auto buffer = ShmBuffer::Create(connection_.Get().shm, queue_, fb_->Width(), fb_->Height(),
                                    ShmFormat(layout_), problem_);
    if (!buffer)
        return nullptr;
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
}

void Presenter::PresentDirty() {
    if (!fb_ || !frameDue_ || fb_->Width() == 0 || fb_->Height() == 0 || connection_.Failed())
        return;
    // No buffer changes while the copy between them runs.
    copy_.Wait();
    ShmBuffer* buffer = FreeBuffer();
    if (!buffer)
        return;
    int top, bottom;
    fb_->TakeDirty(top, bottom);
    if (top >= bottom)
        return;
    for (auto& other : buffers_)
        other->Stale().Add(top, bottom);
    buffer->Stale().Take([&](int staleTop, int staleBottom) {
        CopyRows(*fb_, buffer->Pixels(), staleTop, staleBottom, layout_);
    });
    Commit(*buffer, top, bottom);
    CatchUp(false);
}

// Gives a buffer the compositor is done with the rows it lacks, from the buffer on the screen,
// which nobody writes until it is released: in the background, finished before the next frame
// touches a buffer. When the compositor still holds the one buffer there is once events have
// been read (it reads the buffer it was last given, not a copy), the second is made now and
// filled here, so that the frame that needs it does not.
void Presenter::CatchUp(bool afterEvents) {
    if (!shown_ || copy_.Running())
        return;
    if (afterEvents && buffers_.size() == 1 && shown_->Busy())
        AddBuffer();
    for (auto& buffer : buffers_) {
        if (buffer.get() == shown_ || buffer->Busy() || buffer->Stale().Count() == 0)
            continue;
        std::vector<std::pair<int, int>> runs;
        buffer->Stale().Take([&](int top, int bottom) { runs.emplace_back(top, bottom); });
        copy_.Start([from = shown_->Pixels(), to = buffer->Pixels(), width = buffer->Width(),
                     runs = std::move(runs)] {
            for (auto [top, bottom] : runs)
                CopyBufferRows(from, to, width, top, bottom);
        });
        return;
    }
}

// The buffer differs from the one shown before in rows [top, bottom) only.
void Presenter::Commit(ShmBuffer& buffer, int top, int bottom) {
    wl_surface_attach(surface_, buffer.Buffer(), 0, 0);
    if (connection_.Get().compositorVersion >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
        wl_surface_damage_buffer(surface_, 0, top, buffer.Width(), bottom - top);
    else
        wl_surface_damage(surface_, 0, top, buffer.Width(), bottom - top);
    static const wl_callback_listener listener = {OnFrameDone};
    frame_ = wl_surface_frame(surface_);
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(frame_), queue_);
    wl_callback_add_listener(frame_, &listener, this);
    wl_surface_commit(surface_);
    buffer.Attached();
    shown_ = &buffer;
    frameDue_ = false;
    wl_display_flush(connection_.Display());
}

void Presenter::OnFrameDone(void* data, wl_callback* callback, uint32_t) {
    auto* presenter = static_cast<Presenter*>(data);
    wl_callback_destroy(callback);
    presenter->frame_ = nullptr;
    presenter->frameDue_ = true;
}

void Presenter::DispatchQueued() {
    wl_display_dispatch_queue_pending(connection_.Display(), queue_);
    retired_.erase(std::remove_if(retired_.begin(), retired_.end(),
                                  [](const auto& buffer) { return !buffer->Busy(); }),
                   retired_.end());
    CatchUp(true);
}

// Reads what the compositor has sent without waiting; only the presentation's events are
// handled now, the others wait in their queue for the event loop.
void Presenter::ReadWithoutInput() {
    wl_display* display = connection_.Display();
    while (wl_display_prepare_read_queue(display, queue_) != 0)
        DispatchQueued();
    pollfd fd = {wl_display_get_fd(display), POLLIN, 0};
    if (poll(&fd, 1, 0) > 0)
        wl_display_read_events(display);
    else
        wl_display_cancel_read(display);
    DispatchQueued();
}

bool Presenter::Waiting() const {
    if (!frameDue_)
        return true;
    return static_cast<int>(buffers_.size()) == kBuffers &&
           std::all_of(buffers_.begin(), buffers_.end(),
                       [](const auto& buffer) { return buffer->Busy(); });
}

void Presenter::OnDrawing() {
    if (Waiting()) {
        auto now = std::chrono::steady_clock::now();
        if (now - lastPoll_ < kPollInterval)
            return;
        lastPoll_ = now;
        ReadWithoutInput();
    }
    PresentDirty();
}

}  // namespace lumissa::host::wayland

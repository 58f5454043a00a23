#include "presenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>

#include "connection.h"

namespace lumissa::x11 {

namespace {

struct CompletionMatch {
    int type;
    Drawable drawable;
};

Bool IsCompletion(Display*, XEvent* event, XPointer arg) {
    auto* match = reinterpret_cast<CompletionMatch*>(arg);
    return event->type == match->type &&
           reinterpret_cast<XShmCompletionEvent*>(event)->drawable == match->drawable;
}

}  // namespace

Presenter::Presenter(Display* display, const Surface& surface, gdi::Framebuffer& fb, bool allowShm,
                     size_t maxImageBytes)
    : display_(display),
      surface_(surface),
      fb_(&fb),
      allowShm_(allowShm),
      maxImageBytes_(maxImageBytes) {
    const Visual* v = surface.visual;
    formatOk_ = (v->c_class == TrueColor || v->c_class == DirectColor) &&
                format_.Init(v->red_mask, v->green_mask, v->blue_mask, surface.depth);
    XGCValues values = {};
    values.graphics_exposures = False;
    gc_ = XCreateGC(display_, surface.window, GCGraphicsExposures, &values);
    last_ = std::chrono::steady_clock::now();
}

Presenter::~Presenter() {
    DestroyImage();
    XFreeGC(display_, gc_);
}

bool Presenter::Ready(std::string& problem) const {
    if (formatOk_)
        return true;
    problem = "the window's visual is not a true-colour one";
    return false;
}

// The rows of the image: the framebuffer's, or as many as the bound allows, one at least.
int Presenter::BandRows() const {
    size_t row = static_cast<size_t>(fb_->Width()) * 4;
    size_t rows = std::min(maxImageBytes_ / row, static_cast<size_t>(fb_->Height()));
    return static_cast<int>(std::max<size_t>(rows, 1));
}

// A shared image, attached under an error trap: a remote or restricted server refuses the
// attachment, and the presenter then falls back to XPutImage.
bool Presenter::CreateShmImage() {
    if (!allowShm_ || !XShmQueryExtension(display_))
        return false;
    image_ = XShmCreateImage(display_, surface_.visual, surface_.depth, ZPixmap, nullptr, &shmInfo_,
                             fb_->Width(), BandRows());
    if (!image_)
        return false;
    size_t bytes = static_cast<size_t>(image_->bytes_per_line) * image_->height;
    shmInfo_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* address =
        shmInfo_.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(shmInfo_.shmid, nullptr, 0);
    bool attached = false;
    if (address != reinterpret_cast<void*>(-1)) {
        shmInfo_.shmaddr = image_->data = static_cast<char*>(address);
        shmInfo_.readOnly = False;
        ErrorTrap trap(display_);
        attached = XShmAttach(display_, &shmInfo_) && !trap.Failed();
    }
    // Marked for removal at once: the segment goes away with the last detachment, even if the
    // process dies.
    if (shmInfo_.shmid >= 0)
        shmctl(shmInfo_.shmid, IPC_RMID, nullptr);
    if (attached) {
        completionType_ = XShmGetEventBase(display_) + ShmCompletion;
        return true;
    }
    if (address != reinterpret_cast<void*>(-1))
        shmdt(address);
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
    return false;
}

void Presenter::CreateImage() {
    shm_ = CreateShmImage();
    if (shm_)
        return;
    image_ = XCreateImage(display_, surface_.visual, surface_.depth, ZPixmap, 0, nullptr,
                          fb_->Width(), BandRows(), 32, 0);
    if (!image_)
        return;
    pixels_.assign(static_cast<size_t>(image_->bytes_per_line) * image_->height, 0);
    image_->data = pixels_.data();
}

void Presenter::DestroyImage() {
    if (!image_)
        return;
    if (shm_) {
        AwaitCompletion();
        XShmDetach(display_, &shmInfo_);
        XSync(display_, False);
        shmdt(shmInfo_.shmaddr);
    }
    image_->data = nullptr;  // owned by the segment or by pixels_
    XDestroyImage(image_);
    image_ = nullptr;
    shm_ = false;
}

void Presenter::PresentDirty() {
    int top, bottom;
    fb_->TakeDirty(top, bottom);
    if (top < bottom)
        Present(top, bottom);
    last_ = std::chrono::steady_clock::now();
}

// The server reads a shared image after XShmPutImage returns; it says when it is done with a
// completion event. The segment is rewritten only after that, so the server's copy runs
// while the drawing goes on. A put that failed (the window gone) sends no event: once the
// server has answered everything, the put is over either way.
void Presenter::AwaitCompletion() {
    if (!pending_)
        return;
    pending_ = false;
    CompletionMatch match = {completionType_, surface_.window};
    XEvent event;
    if (XCheckIfEvent(display_, &event, IsCompletion, reinterpret_cast<XPointer>(&match)))
        return;
    XSync(display_, False);
    XCheckIfEvent(display_, &event, IsCompletion, reinterpret_cast<XPointer>(&match));
}

// Rows [top, bottom) go band by band through the image; a band is rewritten once the server
// is done with the one before.
void Presenter::Present(int top, int bottom) {
    // After an X error nothing more is sent: the event loop reports it, or finds that the
    // window is gone.
    if (!formatOk_ || HaveUntrappedError() || fb_->Width() == 0 || fb_->Height() == 0)
        return;
    if (image_ && (image_->width != fb_->Width() || image_->height != BandRows()))
        DestroyImage();
    if (!image_)
        CreateImage();
    if (!image_)
        return;
    for (int y = top; y < bottom; y += image_->height) {
        int rows = std::min(bottom - y, image_->height);
        AwaitCompletion();
        format_.ConvertRows(*fb_, image_, y, y + rows, 0);
        if (shm_) {
            XShmPutImage(display_, surface_.window, gc_, image_, 0, 0, 0, y, fb_->Width(),
                         static_cast<unsigned>(rows), True);
            pending_ = true;
        } else {
            XPutImage(display_, surface_.window, gc_, image_, 0, 0, 0, y, fb_->Width(),
                      static_cast<unsigned>(rows));
        }
    }
    XFlush(display_);
}

void Presenter::OnDrawing() {
    auto now = std::chrono::steady_clock::now();
    if (now - last_ < kInterval)
        return;
    PresentDirty();
}

}  // namespace lumissa::x11

// Shows a saver window's framebuffer in an X window: through a shared-memory image where the
// server allows it (MIT-SHM), with XPutImage otherwise. While a drawing runs, the device
// context's hook shows the rows drawn so far at display rate; after every step and on
// Expose the host shows what is dirty. The image holds a band of rows of bounded size, the
// whole framebuffer of any common screen; a larger one is shown band by band.
#ifndef LUMISSA_X11_PRESENTER_H
#define LUMISSA_X11_PRESENTER_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <chrono>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "pixel_format.h"

namespace lumissa::x11 {

// The X side of a presentation: the window and the visual its pixels are in.
struct Surface {
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
};

class Presenter : public gdi::DrawHook {
  public:
    // How often a running drawing is shown: about the refresh rate of a display.
    static constexpr std::chrono::milliseconds kInterval{16};
    // The most the image takes, in bytes of 32-bit pixels: a 5120x2880 screen in one band.
    static constexpr size_t kMaxImageBytes = size_t{64} << 20;

    Presenter(Display* display, const Surface& surface, gdi::Framebuffer& fb, bool allowShm = true,
              size_t maxImageBytes = kMaxImageBytes);
    ~Presenter() override;
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // False (with the reason) when the visual is not a true-colour one.
    bool Ready(std::string& problem) const;
    bool UsesShm() const { return shm_; }

    // Shows the rows drawn since the last presentation.
    void PresentDirty();
    // Shows rows [top, bottom) of the framebuffer.
    void Present(int top, int bottom);
    // Shows this framebuffer from now on: a saver window made anew has a new one.
    void Follow(gdi::Framebuffer& fb) { fb_ = &fb; }
    // Called from the drawing calls: shows the dirty rows once per interval.
    void OnDrawing() override;

  private:
    int BandRows() const;
    void CreateImage();
    bool CreateShmImage();
    void DestroyImage();
    void AwaitCompletion();

    Display* display_;
    Surface surface_;
    gdi::Framebuffer* fb_;
    PixelFormat format_;
    bool formatOk_ = false;
    bool allowShm_;
    size_t maxImageBytes_;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    bool shm_ = false;
    XShmSegmentInfo shmInfo_ = {};
    int completionType_ = -1;
    bool pending_ = false;      // a shared put the server may still be reading
    std::vector<char> pixels_;  // the image's data when it is not shared
    std::chrono::steady_clock::time_point last_;
};

}  // namespace lumissa::x11

#endif

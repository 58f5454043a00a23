// Sends a saver window's picture to the page: the rows written since the last post, as RGBA
// bytes with alpha 255, which is what the canvas takes (the framebuffer's 0x00BBGGRR words are
// the bytes R, G, B, 0). While a figure is drawn, the device context's hook posts the rows drawn
// so far every kInterval milliseconds, so the figure builds up on the page.
#ifndef LUMISSA_WEB_ROW_POSTER_H
#define LUMISSA_WEB_ROW_POSTER_H

#include <cstdint>
#include <vector>

#include "gdi/gdi.h"

namespace lumissa::host::web {

// Writes rows [top, bottom) of the framebuffer to out with alpha 255, (bottom - top) * width
// words.
void CopyOpaqueRows(const gdi::Framebuffer& fb, int top, int bottom, uint32_t* out);

class RowPoster : public gdi::DrawHook {
  public:
    static constexpr double kInterval = 16;

    // Posts this framebuffer from now on, all of it first: a saver window made anew has a new
    // one, maybe of a new size.
    void Follow(gdi::Framebuffer& fb);
    // Posts the rows written since the last post, if there are any.
    void PostDirty();
    // Called from the drawing calls.
    void OnDrawing() override;

  private:
    gdi::Framebuffer* fb_ = nullptr;
    std::vector<uint32_t> rows_;
    double lastPost_ = 0;
};

}  // namespace lumissa::host::web

#endif

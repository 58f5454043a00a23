#include "row_poster.h"

#include <emscripten.h>

// The page's script receives a copy of the rows: the worker transfers it to the page, and the
// module's memory may move when it grows.
// The body is JavaScript, which clang-format would take for C++.
// clang-format off
EM_JS(void, lumissa_post_rows, (const uint32_t* rows, int width, int top, int bottom), {
    const bytes = HEAPU8.slice(rows, rows + (bottom - top) * width * 4);
    Module["onRows"](bytes, width, top, bottom);
});
// clang-format on

namespace lumissa::host::web {

void CopyOpaqueRows(const gdi::Framebuffer& fb, int top, int bottom, uint32_t* out) {
    size_t width = static_cast<size_t>(fb.Width());
    for (int y = top; y < bottom; ++y, out += width) {
        const uint32_t* src = fb.Row(y);
        for (size_t x = 0; x < width; ++x)
            out[x] = src[x] | 0xFF000000u;
    }
}

void RowPoster::Follow(gdi::Framebuffer& fb) {
    fb_ = &fb;
    fb.MarkDirty(0, fb.Height());
}

void RowPoster::PostDirty() {
    if (!fb_)
        return;
    int top, bottom;
    fb_->TakeDirty(top, bottom);
    lastPost_ = emscripten_get_now();
    if (top >= bottom)
        return;
    rows_.resize(static_cast<size_t>(bottom - top) * fb_->Width());
    CopyOpaqueRows(*fb_, top, bottom, rows_.data());
    lumissa_post_rows(rows_.data(), fb_->Width(), top, bottom);
}

void RowPoster::OnDrawing() {
    if (emscripten_get_now() - lastPost_ >= kInterval)
        PostDirty();
}

}  // namespace lumissa::host::web

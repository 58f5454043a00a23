#include "pixel_rows.h"

#include <wayland-client-protocol.h>

#include <cstring>

namespace lumissa::host::wayland {

uint32_t ShmFormat(ShmLayout layout) {
    return layout == ShmLayout::Xbgr8888 ? WL_SHM_FORMAT_XBGR8888 : WL_SHM_FORMAT_XRGB8888;
}

void CopyRows(const gdi::Framebuffer& fb, uint32_t* pixels, int top, int bottom, ShmLayout layout) {
    size_t width = static_cast<size_t>(fb.Width());
    uint32_t* dst = pixels + static_cast<size_t>(top) * width;
    if (layout == ShmLayout::Xbgr8888) {
        std::memcpy(dst, fb.Row(top), static_cast<size_t>(bottom - top) * width * 4);
        return;
    }
    for (int y = top; y < bottom; ++y, dst += width) {
        const uint32_t* src = fb.Row(y);
        // A loop of shifts and masks alone, which the compiler vectorises.
        for (size_t x = 0; x < width; ++x) {
            uint32_t c = src[x];
            dst[x] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        }
    }
}

}  // namespace lumissa::host::wayland

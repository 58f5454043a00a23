// Framebuffer rows into a wl_shm buffer. The framebuffer holds 0x00BBGGRR words, which is
// wl_shm's XBGR8888 as it is: rows are copied. XRGB8888, which every compositor has, has red
// and blue the other way round.
#ifndef LUMISSA_WAYLAND_PIXEL_ROWS_H
#define LUMISSA_WAYLAND_PIXEL_ROWS_H

#include <cstdint>

#include "gdi/gdi.h"

namespace lumissa::host::wayland {

enum class ShmLayout {
    Xbgr8888,  // the framebuffer's own
    Xrgb8888,
};

// The wl_shm format code of a layout.
uint32_t ShmFormat(ShmLayout layout);

// Writes rows [top, bottom) of the framebuffer into pixels, a buffer of the framebuffer's
// size with rows of width words.
void CopyRows(const gdi::Framebuffer& fb, uint32_t* pixels, int top, int bottom, ShmLayout layout);

// Writes rows [top, bottom) of one buffer of rows of width words into another.
void CopyBufferRows(const uint32_t* from, uint32_t* to, int width, int top, int bottom);

}  // namespace lumissa::host::wayland

#endif

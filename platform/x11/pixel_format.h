// How framebuffer colours (0x00BBGGRR) become pixels of an X visual: the channel masks of the
// visual are read, never assumed, and rows are written into an XImage of any depth and byte
// order.
#ifndef LUMISSA_X11_PIXEL_FORMAT_H
#define LUMISSA_X11_PIXEL_FORMAT_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

#include "gdi/gdi.h"

namespace lumissa::x11 {

class PixelFormat {
  public:
    // False when a mask is empty or not one run of bits (not a true-colour layout).
    bool Init(unsigned long redMask, unsigned long greenMask, unsigned long blueMask, int depth);

    // The pixel value of a display colour.
    uint32_t Pixel(uint32_t colour) const {
        return red_[colour & 0xFF] | green_[(colour >> 8) & 0xFF] | blue_[(colour >> 16) & 0xFF] |
               fixed_;
    }

    // Writes rows [top, bottom) of the framebuffer into the image at the same rows; the image
    // is at least as large as the framebuffer.
    void ConvertRows(const gdi::Framebuffer& fb, XImage* image, int top, int bottom) const {
        ConvertRows(fb, image, top, bottom, top);
    }
    // The same into the image's rows from imageTop on, which the image holds.
    void ConvertRows(const gdi::Framebuffer& fb, XImage* image, int top, int bottom,
                     int imageTop) const;

  private:
    void ConvertRow32(const uint32_t* src, uint32_t* dst, int width) const;

    uint32_t red_[256];
    uint32_t green_[256];
    uint32_t blue_[256];
    // Bits of the depth outside the colour masks (an alpha channel): always set, so that
    // pixels are opaque on a visual with alpha.
    uint32_t fixed_ = 0;
    // When every channel is 8 bits wide, the shifts that place it: a row then converts with
    // shifts alone, which the compiler vectorises.
    bool byteChannels_ = false;
    int redShift_ = 0;
    int greenShift_ = 0;
    int blueShift_ = 0;
};

}  // namespace lumissa::x11

#endif

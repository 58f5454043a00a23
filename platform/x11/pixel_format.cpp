/*
 * Turns framebuffer colours into the pixel values of an X visual. Init derives a shift and width
 * from each channel mask and fills a 256-entry table per channel, so converting a pixel is three
 * lookups and an OR. ConvertRows then picks a path by the image's pixel size and byte order. Init
 * must have succeeded before any conversion, since the tables have no initial contents.
 */
#include "pixel_format.h"

#include <bit>

namespace lumissa::x11 {

namespace {

struct Channel {
    int shift;
    int bits;
};

// For mask 0xF800 this gives shift 11 and 5 bits. On failure ch may be left partly filled.
bool ReadMask(unsigned long mask, Channel& ch) {
    if (mask == 0 || mask > 0xFFFFFFFFul)
        return false;
    ch.shift = std::countr_zero(mask);
    unsigned long run = mask >> ch.shift;
    // Adding 1 to an unbroken run carries past its top bit, so nothing overlaps: 0x1F & 0x20 is 0,
    // while 0x5 & 0x6 is 0x4.
    if ((run & (run + 1)) != 0)
        return false;  // not one run of ones
    ch.bits = std::popcount(run);
    return true;
}

// An 8-bit channel value widened or narrowed to the mask's width: narrowing keeps the high
// bits, widening repeats the value's bits, so that 0xFF becomes all ones.
uint32_t Scale(uint32_t value, int bits) {
    if (bits <= 8)
        return value >> (8 - bits);
    uint64_t repeated = 0;
    int filled = 0;
    while (filled < bits) {
        repeated = (repeated << 8) | value;
        filled += 8;
    }
    // Drops the surplus low bits: 0x80 for 10 bits repeats to 0x8080 with 16 filled, and shifting
    // by 6 gives 0x202.
    return static_cast<uint32_t>(repeated >> (filled - bits));
}

void FillTable(uint32_t* table, const Channel& ch) {
    for (uint32_t v = 0; v < 256; ++v)
        table[v] = Scale(v, ch.bits) << ch.shift;
}

bool NativeIsLsbFirst() {
    return std::endian::native == std::endian::little;
}

uint32_t Swap32(uint32_t v) {
    return __builtin_bswap32(v);
}

uint16_t Swap16(uint16_t v) {
    return __builtin_bswap16(v);
}

}  // namespace

bool PixelFormat::Init(unsigned long redMask, unsigned long greenMask, unsigned long blueMask,
                       int depth) {
    Channel r, g, b;
    if (!ReadMask(redMask, r) || !ReadMask(greenMask, g) || !ReadMask(blueMask, b))
        return false;
    FillTable(red_, r);
    FillTable(green_, g);
    FillTable(blue_, b);
    // Depth 32 is handled apart because shifting a 32-bit value by 32 is undefined.
    uint32_t depthMask = depth >= 32 ? 0xFFFFFFFFu : (1u << depth) - 1;
    fixed_ = depthMask & ~static_cast<uint32_t>(redMask | greenMask | blueMask);
    byteChannels_ = r.bits == 8 && g.bits == 8 && b.bits == 8;
    redShift_ = r.shift;
    greenShift_ = g.shift;
    blueShift_ = b.shift;
    return true;
}

void PixelFormat::ConvertRow32(const uint32_t* src, uint32_t* dst, int width) const {
    // Gives the same result as Pixel, because an 8-bit channel's table entry is just the value
    // shifted.
    if (byteChannels_) {
        const int rs = redShift_, gs = greenShift_, bs = blueShift_;
        const uint32_t fixed = fixed_;
        for (int x = 0; x < width; ++x) {
            uint32_t c = src[x];
            dst[x] =
                ((c & 0xFF) << rs) | (((c >> 8) & 0xFF) << gs) | (((c >> 16) & 0xFF) << bs) | fixed;
        }
        return;
    }
    for (int x = 0; x < width; ++x)
        dst[x] = Pixel(src[x]);
}

void PixelFormat::ConvertRows(const gdi::Framebuffer& fb, XImage* image, int top, int bottom,
                              int imageTop) const {
    const int width = fb.Width();
    const bool native = (image->byte_order == LSBFirst) == NativeIsLsbFirst();
    for (int y = top; y < bottom; ++y) {
        const uint32_t* src = fb.Row(y);
        // With top 100 and imageTop 0, framebuffer row 100 lands in image row 0.
        const int row = y - top + imageTop;
        char* line = image->data + static_cast<size_t>(row) * image->bytes_per_line;
        if (image->bits_per_pixel == 32 && native) {
            ConvertRow32(src, reinterpret_cast<uint32_t*>(line), width);
        } else if (image->bits_per_pixel == 32) {
            auto* dst = reinterpret_cast<uint32_t*>(line);
            for (int x = 0; x < width; ++x)
                dst[x] = Swap32(Pixel(src[x]));
        } else if (image->bits_per_pixel == 16) {
            auto* dst = reinterpret_cast<uint16_t*>(line);
            for (int x = 0; x < width; ++x) {
                auto p = static_cast<uint16_t>(Pixel(src[x]));
                dst[x] = native ? p : Swap16(p);
            }
        } else {
            // Packed 24-bit and other rare layouts: Xlib knows how to store them.
            for (int x = 0; x < width; ++x)
                XPutPixel(image, x, row, Pixel(src[x]));
        }
    }
}

}  // namespace lumissa::x11

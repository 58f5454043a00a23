#include "dialog/icon.h"

#include "dialog/resources.h"

namespace lumissa::dialog {

namespace {

constexpr size_t kDirSize = 6;
constexpr size_t kEntrySize = 16;
constexpr size_t kHeaderSize = 40;  // BITMAPINFOHEADER

uint32_t Read(std::span<const uint8_t> b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | b[at + i];
    return v;
}

// Bytes of one bitmap row: whole 32-bit units.
size_t RowBytes(int width, int bits) {
    return (static_cast<size_t>(width) * bits + 31) / 32 * 4;
}

int PaletteIndex(const uint8_t* row, int x, int bits) {
    int perByte = 8 / bits;
    int shift = 8 - bits * (x % perByte + 1);
    return (row[x / perByte] >> shift) & ((1 << bits) - 1);
}

// Image `index` of an icon file. An icon image is a bitmap of twice the icon's height: the
// colour rows, then the AND mask (a set bit is transparent), both bottom row first.
IconImage DecodeImage(std::span<const uint8_t> ico, size_t index) {
    size_t at = Read(ico, kDirSize + kEntrySize * index + 12, 4);
    if (at > ico.size() || ico.size() - at < kHeaderSize || Read(ico, at, 4) != kHeaderSize)
        return {};
    int width = static_cast<int>(Read(ico, at + 4, 4));
    int height = static_cast<int>(Read(ico, at + 8, 4) / 2);
    int bits = static_cast<int>(Read(ico, at + 14, 2));
    if (width <= 0 || width > 256 || height <= 0 || height > 256 || Read(ico, at + 16, 4) != 0 ||
        (bits != 1 && bits != 4 && bits != 8)) {
        return {};
    }
    size_t palette = at + kHeaderSize;
    size_t colours = palette + (size_t{4} << bits);
    size_t mask = colours + RowBytes(width, bits) * height;
    if (mask + RowBytes(width, 1) * height > ico.size())
        return {};
    IconImage image{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = &ico[colours + RowBytes(width, bits) * (height - 1 - y)];
        const uint8_t* maskRow = &ico[mask + RowBytes(width, 1) * (height - 1 - y)];
        for (int x = 0; x < width; ++x) {
            if (PaletteIndex(maskRow, x, 1))
                continue;
            uint32_t bgr = Read(ico, palette + 4 * PaletteIndex(row, x, bits), 3);
            image.argb[static_cast<size_t>(y) * width + x] = 0xFF000000u | bgr;
        }
    }
    return image;
}

// The number of images the directory lists, 0 when it is no icon file or is cut short.
size_t ImageCount(std::span<const uint8_t> ico) {
    if (ico.size() < kDirSize || Read(ico, 0, 2) != 0 || Read(ico, 2, 2) != 1)
        return 0;
    size_t count = Read(ico, 4, 2);
    return ico.size() < kDirSize + kEntrySize * count ? 0 : count;
}

}  // namespace

IconImage DecodeIcon(std::span<const uint8_t> ico) {
    return ImageCount(ico) == 0 ? IconImage{} : DecodeImage(ico, 0);
}

std::vector<IconImage> DecodeIconImages(std::span<const uint8_t> ico) {
    std::vector<IconImage> images;
    for (size_t i = 0; i < ImageCount(ico); ++i) {
        IconImage image = DecodeImage(ico, i);
        if (!image.argb.empty())
            images.push_back(std::move(image));
    }
    return images;
}

IconImage LoadIconImage(WORD id) {
    return DecodeIcon(FindIconFile(id));
}

std::vector<IconImage> LoadIconImages(WORD id) {
    return DecodeIconImages(FindIconFile(id));
}

}  // namespace lumissa::dialog

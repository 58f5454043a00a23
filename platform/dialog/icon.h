// Icons of the resource script as the pixels a window manager takes.
#ifndef LUMISSA_DIALOG_ICON_H
#define LUMISSA_DIALOG_ICON_H

#include <windows.h>

#include <cstdint>
#include <span>
#include <vector>

namespace lumissa::dialog {

// The program's only icon group.
constexpr WORD kProgramIcon = 101;

// 0xAARRGGBB pixels, rows top first.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
};

// The first image of an .ico file, if it is an uncompressed palette image (1, 4 or 8 bits per
// pixel) with its transparency mask; else an empty image.
IconImage DecodeIcon(std::span<const uint8_t> ico);

// Every image of an .ico file that decodes as DecodeIcon's does, in file order.
std::vector<IconImage> DecodeIconImages(std::span<const uint8_t> ico);

// The first image of icon group `id` of the compiled resources, the program's 32 x 32 one;
// empty when there is none.
IconImage LoadIconImage(WORD id);

// Every image of icon group `id` that decodes, for window managers that choose a size.
std::vector<IconImage> LoadIconImages(WORD id);

}  // namespace lumissa::dialog

#endif

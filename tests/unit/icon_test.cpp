// Icons as window managers take them: .ico images decoded to ARGB, and the program's icon.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dialog/icon.h"

namespace lumissa::dialog {
namespace {

void Put(std::vector<uint8_t>& b, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A palette entry as an icon stores it: blue, green, red, 0, which is 0x00RRGGBB read as
// a little-endian number.
void PutColour(std::vector<uint8_t>& b, uint32_t rgb) {
    Put(b, rgb, 4);
}

// The bitmap header of a width x height palette image (twice the height, image and mask).
void PutHeader(std::vector<uint8_t>& b, int width, int height, int bits) {
    Put(b, 40, 4), Put(b, width, 4), Put(b, 2 * height, 4), Put(b, 1, 2), Put(b, bits, 2);
    for (int i = 0; i < 6; ++i)
        Put(b, 0, 4);
}

// A 2 x 3, 4-bit image, asymmetric so that flips and channel swaps show. Top row first:
//   red   blue
//   green (transparent)
//   white black
std::vector<uint8_t> SmallImage() {
    std::vector<uint8_t> b;
    PutHeader(b, 2, 3, 4);
    uint32_t palette[16] = {};
    palette[9] = 0xFF0000;   // red
    palette[10] = 0x00FF00;  // green
    palette[12] = 0x0000FF;  // blue
    palette[15] = 0xFFFFFF;  // white
    for (uint32_t rgb : palette)
        PutColour(b, rgb);
    for (uint32_t row : {0xF0u, 0xA0u, 0x9Cu})  // colour rows, bottom first, 4 bytes each
        Put(b, row, 4);
    for (uint32_t row : {0x00u, 0x40u, 0x00u})  // mask rows: the second pixel of the middle row
        Put(b, row, 4);
    return b;
}

// A 3 x 2, 1-bit image with no transparent pixel. Top row first:
//   red  blue blue
//   blue red  red
std::vector<uint8_t> TwoColourImage() {
    std::vector<uint8_t> b;
    PutHeader(b, 3, 2, 1);
    PutColour(b, 0x0000FF);              // 0: blue
    PutColour(b, 0xFF0000);              // 1: red
    for (uint32_t row : {0x60u, 0x80u})  // colour rows, bottom first
        Put(b, row, 4);
    for (int row = 0; row < 2; ++row)
        Put(b, 0, 4);
    return b;
}

// An icon file of the given images, each listed as width x height, 4 bits.
std::vector<uint8_t> IconFile(const std::vector<std::vector<uint8_t>>& images,
                              const std::vector<std::pair<int, int>>& sizes) {
    std::vector<uint8_t> b;
    Put(b, 0, 2), Put(b, 1, 2), Put(b, images.size(), 2);  // ICONDIR
    uint32_t offset = 6 + 16 * images.size();
    for (size_t i = 0; i < images.size(); ++i) {
        Put(b, sizes[i].first | sizes[i].second << 8, 2), Put(b, 16, 2), Put(b, 1, 2);
        Put(b, 4, 2), Put(b, images[i].size(), 4), Put(b, offset, 4);
        offset += images[i].size();
    }
    for (const auto& image : images)
        b.insert(b.end(), image.begin(), image.end());
    return b;
}

std::vector<uint8_t> SmallIcon() {
    return IconFile({SmallImage()}, {{2, 3}});
}

const std::vector<uint32_t> kSmallPixels = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00,
                                            0x00000000, 0xFFFFFFFF, 0xFF000000};

TEST(Icon, DecodesRowsColoursAndMask) {
    IconImage image = DecodeIcon(SmallIcon());
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 3);
    EXPECT_EQ(image.argb, kSmallPixels);
}

// Every image that decodes, in file order; one that does not (24 bits) is left out, and the
// first image alone is what DecodeIcon gives.
TEST(Icon, DecodesEveryImageOfAFile) {
    std::vector<uint8_t> trueColour = SmallImage();
    trueColour[14] = 24;
    std::vector<uint8_t> ico =
        IconFile({TwoColourImage(), trueColour, SmallImage()}, {{3, 2}, {2, 3}, {2, 3}});
    std::vector<IconImage> images = DecodeIconImages(ico);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(
        std::vector<int>({images[0].width, images[0].height, images[1].width, images[1].height}),
        std::vector<int>({3, 2, 2, 3}));
    EXPECT_EQ(images[0].argb, std::vector<uint32_t>({0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF,
                                                     0xFFFF0000, 0xFFFF0000}));
    EXPECT_EQ(images[1].argb, kSmallPixels);
    EXPECT_EQ(DecodeIcon(ico).argb, images[0].argb);
    std::vector<uint8_t> cut = ico;
    cut.resize(6 + 16 * 3 - 1);  // the directory itself is cut short
    EXPECT_TRUE(DecodeIconImages(cut).empty());
}

TEST(Icon, RefusesWhatItCannotRead) {
    std::vector<uint8_t> truncated = SmallIcon();
    truncated.pop_back();
    std::vector<uint8_t> trueColour = SmallIcon();
    trueColour[22 + 14] = 24;
    std::vector<uint8_t> noImages = SmallIcon();
    noImages[4] = 0;
    std::vector<uint8_t> farOffset = SmallIcon();
    farOffset[6 + 12 + 3] = 0x80;
    for (const auto& bytes : {truncated, trueColour, noImages, farOffset, std::vector<uint8_t>{}})
        EXPECT_TRUE(DecodeIcon(bytes).argb.empty());
}

// The program's icon: 32 x 32 first, then 16, 48 and 256, each bright green on a
// transparent background and nothing else.
TEST(Icon, ProgramIconIsAGreenSprig) {
    IconImage icon = LoadIconImage(kProgramIcon);
    ASSERT_EQ(icon.width, 32);
    ASSERT_EQ(icon.height, 32);
    std::vector<IconImage> images = LoadIconImages(kProgramIcon);
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[0].argb, icon.argb);
    const int kSides[] = {32, 16, 48, 256};
    for (size_t i = 0; i < images.size(); ++i) {
        const int side = kSides[i];
        SCOPED_TRACE(std::to_string(side) + " pixels");
        ASSERT_EQ(images[i].width, side);
        ASSERT_EQ(images[i].height, side);
        int green = 0;
        for (uint32_t pixel : images[i].argb) {
            ASSERT_TRUE(pixel == 0 || pixel == 0xFF00FF00) << std::hex << pixel;
            green += pixel != 0;
        }
        EXPECT_GT(green, side * side / 16);
        EXPECT_LT(green, side * side / 2);
    }
}

}  // namespace
}  // namespace lumissa::dialog

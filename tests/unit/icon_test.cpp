// Icons as window managers take them: .ico images decoded to ARGB, and the program's icon.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dialog/icon.h"

namespace lumissa::dialog {
namespace {

void Put(std::vector<uint8_t>& b, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A 2 x 3, 4-bit icon, asymmetric so that flips and channel swaps show. Top row first:
//   red   blue
//   green (transparent)
//   white black
std::vector<uint8_t> SmallIcon() {
    std::vector<uint8_t> b;
    Put(b, 0, 2), Put(b, 1, 2), Put(b, 1, 2);                      // ICONDIR
    Put(b, 0x0302, 2), Put(b, 16, 2), Put(b, 1, 2), Put(b, 4, 2);  // entry: 2 x 3, 16 colours
    Put(b, 40 + 64 + 12 + 12, 4), Put(b, 22, 4);
    Put(b, 40, 4), Put(b, 2, 4), Put(b, 6, 4), Put(b, 1, 2), Put(b, 4, 2);  // BITMAPINFOHEADER
    for (int i = 0; i < 6; ++i)
        Put(b, 0, 4);
    uint32_t palette[16] = {};
    palette[9] = 0x0000FF;   // red, stored blue, green, red
    palette[10] = 0x00FF00;  // green
    palette[12] = 0xFF0000;  // blue
    palette[15] = 0xFFFFFF;  // white
    for (uint32_t bgr : palette)
        Put(b, ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | (bgr >> 16), 4);
    for (uint32_t row : {0xF0u, 0xA0u, 0x9Cu})  // colour rows, bottom first, 4 bytes each
        Put(b, row, 4);
    for (uint32_t row : {0x00u, 0x40u, 0x00u})  // mask rows: the second pixel of the middle row
        Put(b, row, 4);
    return b;
}

TEST(Icon, DecodesRowsColoursAndMask) {
    IconImage image = DecodeIcon(SmallIcon());
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 3);
    std::vector<uint32_t> expected = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00,
                                      0x00000000, 0xFFFFFFFF, 0xFF000000};
    EXPECT_EQ(image.argb, expected);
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

// The program's icon: 32 x 32, bright green on a transparent background and nothing else.
TEST(Icon, ProgramIconIsAGreenSprig) {
    IconImage icon = LoadIconImage(kProgramIcon);
    ASSERT_EQ(icon.width, 32);
    ASSERT_EQ(icon.height, 32);
    int green = 0;
    for (uint32_t pixel : icon.argb) {
        ASSERT_TRUE(pixel == 0 || pixel == 0xFF00FF00) << std::hex << pixel;
        green += pixel != 0;
    }
    EXPECT_GT(green, 100);
    EXPECT_LT(green, 32 * 32 / 2);
}

}  // namespace
}  // namespace lumissa::dialog

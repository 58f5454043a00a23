// The Mandelbrot set: its published values, what the display shows of colour values with a
// high byte, and the vector paths against the plain one-pixel-at-a-time definition on whole
// images.
#include <gtest/gtest.h>

#include <bit>
#include <map>

#include "escape_path.h"
#include "escape_support.h"
#include "fractals.h"
#include "pixels.h"
#include "support.h"

using lumissa::gdi::Window;
using lumissa::test::Counts;
using lumissa::test::ExpectOnePixelOnEmptyArea;
using lumissa::test::ExpectPathsDrawThePlainPicture;
using lumissa::test::ExpectToolWritesThePicture;
using lumissa::test::PathName;
using lumissa::test::Paths;
using lumissa::test::Pixel;
using lumissa::test::RowByRow;
using lumissa::test::SetPixels;

namespace {

const ComplexF kZero = {0.0f, 0.0f};

// The parameter of pixel (x, y) on a client area of 640 x 480.
ComplexF Param640(UINT x, UINT y) {
    return {EscapeCoord(x, EscapeStep(3.25, 641), -2.0),
            EscapeCoord(y, EscapeStep(2.5, 481), -1.25)};
}

}  // namespace

TEST(MandelbrotSet, StepsOfA640x480Client) {
    EXPECT_EQ(std::bit_cast<uint32_t>(EscapeStep(3.25, 641)), 0x3BA623F2u);
    EXPECT_EQ(std::bit_cast<uint32_t>(EscapeStep(2.5, 481)), 0x3BAA4FD5u);
}

// The published pixels of a 640 x 480 client area on every path: the count, the full value
// passed to SetPixel, and what the framebuffer shows of it. The last two depend on evaluating
// each expression in double precision from its floats.
TEST(MandelbrotSet, PublishedPixelsAt640x480) {
    struct Case {
        UINT x, y;
        int count;
        COLORREF value, shown;
    } cases[] = {
        {0, 0, 1, 0x00080000, 0x00080000},      {320, 240, 256, 0x08000000, 0x00000000},
        {100, 100, 3, 0x00180000, 0x00180000},  {150, 208, 86, 0x02B00000, 0x00B00000},
        {203, 296, 47, 0x01780000, 0x00000000},
    };
    std::vector<std::pair<ComplexF, ComplexF>> orbits;
    for (const auto& c : cases)
        orbits.push_back({kZero, Param640(c.x, c.y)});
    for (EscapePath path : Paths()) {
        std::vector<int> counts = Counts(path, orbits);
        Window w(640, 480);
        lumissa::test::TraceCapture capture;
        DrawMandelbrotSetBy(w.Handle(), path);
        auto pixels = SetPixels(capture.lines);
        ASSERT_TRUE(RowByRow(pixels, 640, 480)) << PathName(path);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            std::string where = std::string(PathName(path)) + " (" + std::to_string(c.x) + ", " +
                                std::to_string(c.y) + ")";
            EXPECT_EQ(counts[i], c.count) << where;
            EXPECT_EQ(pixels[c.y * 641 + c.x].colour, c.value) << where;
            EXPECT_EQ(w.Fb().At(c.x, c.y), c.shown) << where;
        }
    }
}

// Every value is a count from 1 to 256 shifted left by 19 bits: no pixel gets 0. The display
// reads the high byte as GDI does on a true-colour screen: an odd one picks default palette
// entry 0 (the low word is 0), black; an even one shows the low 24 bits, the blue ramp again.
TEST(MandelbrotSet, ValuesAndWhatTheDisplayShowsOfThem) {
    const std::map<int, COLORREF> shownByCount = {
        {1, 0x00080000},  {31, 0x00F80000},  {32, 0x00000000},  {33, 0x00000000},
        {63, 0x00000000}, {64, 0x00000000},  {65, 0x00080000},  {95, 0x00F80000},
        {97, 0x00000000}, {129, 0x00080000}, {256, 0x00000000},
    };
    Window w(640, 480);
    lumissa::test::TraceCapture capture;
    DrawMandelbrotSet(w.Handle());
    std::map<int, int> seen;
    for (const Pixel& p : SetPixels(capture.lines)) {
        int count = static_cast<int>(p.colour >> 19);
        ASSERT_EQ(p.colour & 0x7FFFF, 0u) << p.x << ", " << p.y;
        ASSERT_TRUE(count >= 1 && count <= 256) << p.x << ", " << p.y;
        auto it = shownByCount.find(count);
        if (it != shownByCount.end() && p.x < 640 && p.y < 480) {
            EXPECT_EQ(w.Fb().At(p.x, p.y), it->second) << "count " << count;
            ++seen[count];
        }
    }
    for (const auto& [count, shown] : shownByCount) {
        EXPECT_GT(seen[count], 0) << "no pixel with count " << count;
    }
}

// The escape test comes before each step, so every orbit of 0 takes at least one.
TEST(MandelbrotSet, EscapeCountsFromZero) {
    struct Case {
        ComplexF c;
        int count;
    } cases[] = {
        {{-2.0f, -1.25f}, 1}, {{-2.0f, 0.0f}, 1},   {{4.0f, 0.0f}, 1},
        {{1.0f, 0.0f}, 2},    {{0.25f, 0.0f}, 256}, {{-1.0f, 0.0f}, 256},
    };
    std::vector<std::pair<ComplexF, ComplexF>> orbits;
    for (const auto& c : cases)
        orbits.push_back({kZero, c.c});
    for (EscapePath path : Paths()) {
        std::vector<int> counts = Counts(path, orbits);
        for (size_t i = 0; i < std::size(cases); ++i) {
            EXPECT_EQ(counts[i], cases[i].count) << PathName(path) << " case " << i;
        }
    }
}

TEST(MandelbrotSet, EmptyClientAreaSetsOnePixel) {
    ExpectOnePixelOnEmptyArea(DrawMandelbrotSetBy, "SetPixel 0 0 0x00080000");
}

// Whole images of several sizes, widths that are no multiple of the vector width among them:
// every vector path draws exactly what the plain definition draws, and so does
// DrawMandelbrotSet, twice in a row.
TEST(MandelbrotSet, VectorPathsDrawThePlainPicture) {
    const std::vector<std::pair<int, int>> sizes = {{1, 1},    {2, 3},    {6, 1},  {30, 2},
                                                    {31, 17},  {33, 5},   {62, 9}, {95, 40},
                                                    {127, 33}, {640, 480}};
    ExpectPathsDrawThePlainPicture(sizes, DrawMandelbrotSetBy, DrawMandelbrotSet);
}

// The render tool traces one SetPixel per pixel, row by row, and writes the picture.
TEST(MandelbrotSet, RenderToolWritesThePicture) {
    ExpectToolWritesThePicture({"--figure", "mandelbrot"}, 41, 19, DrawMandelbrotSet);
}

// The Julia set: its published values, the escape count, and the vector paths against the plain
// one-pixel-at-a-time definition on whole images.
#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "escape_path.h"
#include "escape_support.h"
#include "fractals.h"
#include "pixels.h"
#include "support.h"

using lumissa::test::Counts;
using lumissa::test::ExpectOnePixelOnEmptyArea;
using lumissa::test::ExpectPathsDrawThePlainPicture;
using lumissa::test::ExpectToolWritesThePicture;
using lumissa::test::PathName;
using lumissa::test::Paths;
using lumissa::test::RowByRow;
using lumissa::test::SameTrace;
using lumissa::test::SetPixels;
using lumissa::test::TraceDrawing;

namespace {

std::vector<std::string> TraceJulia(int width, int height, EscapePath path) {
    return TraceDrawing(width, height, [&](HWND hwnd) { DrawJuliaSetBy(hwnd, path); });
}

const ComplexF kC = {-0.5f, 0.6f};

// The start point of pixel (x, y) on a client area of 640 x 480.
ComplexF Start640(UINT x, UINT y) {
    return {EscapeCoord(x, EscapeStep(3.0, 641), -1.5), EscapeCoord(y, EscapeStep(3.0, 481), -1.5)};
}

}  // namespace

TEST(JuliaSet, StepsOfA640x480Client) {
    EXPECT_EQ(std::bit_cast<uint32_t>(EscapeStep(3.0, 641)), 0x3B995C41u);
    EXPECT_EQ(std::bit_cast<uint32_t>(EscapeStep(3.0, 481)), 0x3BCC5FCDu);
}

// The published pixels of a 640 x 480 client area, by count and by colour, on every path. The
// last two depend on evaluating each expression in double precision from its floats.
TEST(JuliaSet, PublishedPixelsAt640x480) {
    struct Case {
        UINT x, y;
        int count;
        COLORREF colour;
    } cases[] = {
        {320, 240, 256, 0x00000000}, {100, 240, 3, 0x00030300}, {69, 328, 121, 0x00797900},
        {114, 336, 256, 0x00000000}, {0, 0, 0, 0x00000000},     {640, 0, 0, 0x00000000},
        {0, 480, 0, 0x00000000},     {640, 480, 0, 0x00000000},
    };
    std::vector<std::pair<ComplexF, ComplexF>> orbits;
    for (const auto& c : cases)
        orbits.push_back({Start640(c.x, c.y), kC});
    for (EscapePath path : Paths()) {
        std::vector<int> counts = Counts(path, orbits);
        auto pixels = SetPixels(TraceJulia(640, 480, path));
        ASSERT_TRUE(RowByRow(pixels, 640, 480)) << PathName(path);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            EXPECT_EQ(counts[i], c.count) << PathName(path) << " (" << c.x << ", " << c.y << ")";
            EXPECT_EQ(pixels[c.y * 641 + c.x].colour, c.colour)
                << PathName(path) << " (" << c.x << ", " << c.y << ")";
        }
    }
}

// The test comes before each step and compares the double squared magnitude with 4.
TEST(JuliaSet, EscapeTestBeforeEachStep) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Just inside in double precision, though the squared magnitude rounds to 4 as a float.
    const ComplexF nearBound = {1.99999988f, 0.00064f};
    ASSERT_LT(ComplexNormSq(nearBound), 4.0);
    ASSERT_EQ(static_cast<float>(ComplexNormSq(nearBound)), 4.0f);
    struct Case {
        ComplexF z, c;
        int count;
    } cases[] = {
        {{2.0f, 0.0f}, kC, 0},
        {{0.0f, -2.0f}, kC, 0},
        {{-1.5f, -1.5f}, kC, 0},
        {nearBound, kC, 1},
        {{nan, 0.0f}, kC, 0},
        {{0.0f, inf}, kC, 0},
        {{0.0f, 0.0f}, {0.0f, 0.0f}, 256},
        {{0.0f, 0.0f}, {-1.0f, 0.0f}, 256},
        {{1.0f, 1.0f}, kC, 1},
    };
    std::vector<std::pair<ComplexF, ComplexF>> orbits;
    for (const auto& c : cases)
        orbits.push_back({c.z, c.c});
    for (EscapePath path : Paths()) {
        std::vector<int> counts = Counts(path, orbits);
        for (size_t i = 0; i < std::size(cases); ++i) {
            EXPECT_EQ(counts[i], cases[i].count) << PathName(path) << " case " << i;
        }
    }
}

TEST(JuliaSet, EmptyClientAreaSetsOneBlackPixel) {
    ExpectOnePixelOnEmptyArea(DrawJuliaSetBy, "SetPixel 0 0 0x00000000");
}

// Whole images of several sizes, widths that are no multiple of the vector width among them:
// every vector path draws exactly what the plain definition draws, and so does DrawJuliaSet,
// twice in a row.
TEST(JuliaSet, VectorPathsDrawThePlainPicture) {
    const std::vector<std::pair<int, int>> sizes = {{1, 1},  {2, 3},  {6, 1},   {30, 2},  {31, 17},
                                                    {33, 5}, {62, 9}, {95, 40}, {127, 33}};
    ASSERT_NO_FATAL_FAILURE(ExpectPathsDrawThePlainPicture(sizes, DrawJuliaSetBy, DrawJuliaSet));
    auto plain = TraceJulia(640, 480, ESCAPE_PLAIN);
    for (EscapePath path : Paths()) {
        EXPECT_TRUE(SameTrace(TraceJulia(640, 480, path), plain)) << PathName(path) << " 640x480";
    }
}

// The render tool traces one SetPixel per pixel, row by row, and writes the picture.
TEST(JuliaSet, RenderToolWritesThePicture) {
    ExpectToolWritesThePicture({"--figure", "julia"}, 37, 23, DrawJuliaSet);
}

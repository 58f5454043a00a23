// Moiré rings: the published greys, the zero divisor, surfaces and divisors beyond the usual
// ones drawn without undefined behaviour, and the render tool's picture.
#include <gtest/gtest.h>

#include <limits>

#include "fractals.h"
#include "pixels.h"
#include "support.h"

using lumissa::gdi::Window;
using lumissa::test::ExpectToolWritesThePicture;
using lumissa::test::Pixel;
using lumissa::test::RowByRow;
using lumissa::test::SameTrace;
using lumissa::test::SetPixels;
using lumissa::test::TraceDrawing;

namespace {

std::vector<std::string> TraceMoire(int width, int height, float divisor) {
    return TraceDrawing(width, height, [&](HWND hwnd) { DrawMoireRings(hwnd, divisor); });
}

// The colour value that the trace shows for pixel (x, y) of a surface extent of width w.
COLORREF ValueAt(const std::vector<Pixel>& pixels, int w, int x, int y) {
    return pixels.at(static_cast<size_t>(y) * w + x).colour;
}

}  // namespace

// The published greys, and others worked out from the definition: the square sum divided in
// double precision by the float divisor, truncated toward zero, its low 8 bits.
TEST(MoireRings, Greys) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float divisor;
        int x, y;
        COLORREF colour;
    } cases[] = {
        {1.0f, 0, 0, 0x00000000},     {2.0f, 0, 0, 0x00000000},      {8.0f, 0, 0, 0x00000000},
        {-3.0f, 0, 0, 0x00000000},    {1e-30f, 0, 0, 0x00000000},    {1.0f, 3, 4, 0x00191919},
        {1.0f, 15, 0, 0x00E1E1E1},    {1.0f, 16, 0, 0x00000000},     {2.0f, 15, 0, 0x00707070},
        {8.0f, 100, 100, 0x00C4C4C4}, {2.5f, 1, 2, 0x00020202},      {0.5f, 10, 10, 0x00909090},
        {-3.0f, 1, 3, 0x00FDFDFD},    {-2.5f, 10, 10, 0x00B0B0B0},   {1e-7f, 1, 0, 0x007F7F7F},
        {1e-7f, 3, 4, 0x007D7D7D},    {1e-7f, 50, 0, 0x00000000},    {1e-30f, 5, 0, 0x00000000},
        {1e-45f, 1, 0, 0x00000000},   {1e30f, 100, 100, 0x00000000}, {nan, 3, 4, 0x00000000},
        {inf, 3, 4, 0x00000000},      {-inf, 3, 4, 0x00000000},
    };
    for (const auto& c : cases) {
        Window w(101, 101);
        lumissa::test::TraceCapture capture;
        DrawMoireRings(w.Handle(), c.divisor);
        auto pixels = SetPixels(capture.lines);
        ASSERT_TRUE(RowByRow(pixels, 101, 101)) << c.divisor;
        EXPECT_EQ(ValueAt(pixels, 102, c.x, c.y), c.colour)
            << "divisor " << c.divisor << " (" << c.x << ", " << c.y << ")";
        EXPECT_EQ(w.Fb().At(c.x, c.y), c.colour) << "divisor " << c.divisor;
    }
}

TEST(MoireRings, ZeroDivisorDrawsThePictureOfOne) {
    auto one = TraceMoire(45, 38, 1.0f);
    EXPECT_TRUE(SameTrace(TraceMoire(45, 38, 0.0f), one));
    EXPECT_TRUE(SameTrace(TraceMoire(45, 38, -0.0f), one));
    EXPECT_FALSE(SameTrace(TraceMoire(45, 38, 2.0f), one));
}

// Every pixel of the client area is written: nothing of the previous picture is left.
TEST(MoireRings, CoversThePreviousPicture) {
    Window w(23, 17);
    HDC hdc = GetDC(w.Handle());
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 23; ++x)
            SetPixel(hdc, x, y, 0x000000FF);
    }
    ReleaseDC(w.Handle(), hdc);
    DrawMoireRings(w.Handle(), 3.0f);
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 23; ++x) {
            COLORREF c = w.Fb().At(x, y);
            EXPECT_EQ(c, (c & 0xFF) * 0x010101u) << x << ", " << y;
        }
    }
    EXPECT_EQ(w.DcBalance(), 0);
}

// Past 32768 pixels the square sum wraps as a 32-bit integer and is read as a signed value.
// An even client width leaves an odd extent, whose last column is drawn on its own.
TEST(MoireRings, SurfacesBeyond32768) {
    struct Case {
        int width, height;
        float divisor;
        int x, y;
        COLORREF colour;
    } cases[] = {
        {49999, 1, 1.0f, 49999, 0, 0x00616161}, {49999, 1, 1.0f, 46341, 1, 0x001A1A1A},
        {49999, 1, 3.0f, 49999, 1, 0x00CCCCCC}, {49999, 1, -1.0f, 49999, 0, 0x009F9F9F},
        {1, 49999, 1.0f, 1, 49999, 0x00626262}, {50000, 1, 7.0f, 50000, 0, 0x00252525},
    };
    for (const auto& c : cases) {
        auto pixels = SetPixels(TraceMoire(c.width, c.height, c.divisor));
        ASSERT_TRUE(RowByRow(pixels, c.width, c.height));
        EXPECT_EQ(ValueAt(pixels, c.width + 1, c.x, c.y), c.colour)
            << c.width << "x" << c.height << " divisor " << c.divisor;
    }
}

// The render tool traces one SetPixel per pixel, row by row, and writes the picture.
TEST(MoireRings, RenderToolWritesThePicture) {
    ExpectToolWritesThePicture({"--figure", "moire", "--divisor", "2.5"}, 29, 13,
                               [](HWND hwnd) { DrawMoireRings(hwnd, 2.5f); });
}

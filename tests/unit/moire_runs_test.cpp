// Moiré rings pixel by pixel: every pixel of the surface extent is the grey of its definition,
// on odd and even widths (the quotients are computed in pairs) and on a row long enough for the
// square sum to wrap.
#include <gtest/gtest.h>

#include <limits>

#include "fractals.h"
#include "pixels.h"
#include "support.h"
#include "trunc.h"

using lumissa::test::Pixel;
using lumissa::test::RowByRow;
using lumissa::test::SetPixels;
using lumissa::test::TraceDrawing;

namespace {

// The grey of pixel (x, y): the low byte of the truncated quotient of the 32-bit square sum.
COLORREF Definition(int x, int y, float divisor) {
    unsigned ux = static_cast<unsigned>(x), uy = static_cast<unsigned>(y);
    int sum = static_cast<int>(ux * ux + uy * uy);
    int q = TruncToInt(sum / static_cast<double>(divisor));
    return (static_cast<COLORREF>(q) & 0xFFu) * 0x010101u;
}

}  // namespace

TEST(MoireRings, EveryPixelIsItsDefinition) {
    const float divisors[] = {
        1.0f, 3.0f, 0.1f, -2.5f, 1e-7f, 1e-45f, std::numeric_limits<float>::quiet_NaN()};
    struct Size {
        int width, height;
    } sizes[] = {{0, 0},  {1, 2},   {62, 2},  {63, 2},  {64, 1},  {65, 2},
                 {66, 1}, {127, 1}, {128, 1}, {129, 2}, {200, 3}, {46400, 0}};
    for (float divisor : divisors) {
        for (auto [width, height] : sizes) {
            auto pixels = SetPixels(
                TraceDrawing(width, height, [&](HWND hwnd) { DrawMoireRings(hwnd, divisor); }));
            ASSERT_TRUE(RowByRow(pixels, width, height)) << width << "x" << height;
            int wrong = 0;
            for (const Pixel& p : pixels) {
                if (p.colour != Definition(p.x, p.y, divisor) && ++wrong <= 3) {
                    ADD_FAILURE() << "divisor " << divisor << ", " << width << "x" << height
                                  << ": pixel (" << p.x << ", " << p.y << ") is " << p.colour;
                }
            }
            EXPECT_EQ(wrong, 0) << "divisor " << divisor << ", " << width << "x" << height;
        }
    }
}

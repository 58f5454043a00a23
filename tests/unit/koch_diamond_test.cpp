// The Koch diamond: its vertices on the published surfaces, corners that stay put as the
// level grows, the drawing calls and the pen, and levels the show never passes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "fractals.h"
#include "support.h"
#include "turtle_support.h"

using lumissa::test::ExpectDrawingCallsAndPen;
using lumissa::test::ExpectLevelsDrawNothing;
using lumissa::test::ParsePoints;
using lumissa::test::PathPoints;
using lumissa::test::Point;
using lumissa::test::Span;
using lumissa::test::SpanOf;
using lumissa::test::TraceDrawing;

namespace {

std::vector<Point> DiamondPath(int width, int height, int level, COLORREF colour = 0x00FF00FF) {
    return PathPoints(
        TraceDrawing(width, height, [&](HWND hwnd) { DrawKochDiamond(hwnd, level, colour); }));
}

}  // namespace

// The whole path, from the MoveToEx at the top corner. Level 0 does not close exactly. At
// 41 x 31 the column 37 comes from the stored float x (the double gives 36) and the row 31
// from the double y (the stored float gives 32).
TEST(KochDiamond, VerticesOnKnownSurfaces) {
    struct {
        int width, height, level;
        const char* points;
    } const cases[] = {
        {1024, 768, 0, "(512, 0), (896, 384), (511, 769), (127, 384), (511, 0)"},
        {1024, 768, 1,
         "(512, 0), (640, 128), (815, 81), (768, 256), (896, 384), (768, 512), (815, 687), "
         "(640, 640), (511, 768), (383, 640), (208, 687), (255, 512), (127, 384), (255, 256), "
         "(208, 81), (383, 128), (511, 0)"},
        {152, 112, 0, "(76, 0), (132, 56), (76, 113), (19, 56), (76, 0)"},
        {41, 31, 0, "(21, 0), (37, 16), (21, 31), (5, 15), (21, 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " level " << c.level);
        EXPECT_EQ(DiamondPath(c.width, c.height, c.level), ParsePoints(c.points));
    }
}

// Level 5 fills the table: 4096 segments back to the top, within the diamond's box.
TEST(KochDiamond, TopLevelEndAndBounds) {
    auto points = DiamondPath(1024, 768, 5);
    ASSERT_EQ(points.size(), 4097u);
    EXPECT_EQ(points.front(), Point(512, 0));
    EXPECT_EQ(points.back(), Point(511, 0));
    Span span = SpanOf(points);
    EXPECT_EQ(span.left, 127);
    EXPECT_EQ(span.right, 896);
    EXPECT_EQ(span.top, 0);
    EXPECT_EQ(span.bottom, 768);
}

// At every level the path passes the right, bottom and left corners and returns to the top at
// its quarter points, within a pixel of (W/2 + H/2, H/2), (W/2, H), (W/2 - H/2, H/2), (W/2, 0).
TEST(KochDiamond, CornersStayAtEveryLevel) {
    const std::pair<int, int> sizes[] = {{1024, 768}, {152, 112}, {800, 598}};
    for (auto [width, height] : sizes) {
        int cx = (width + 1) / 2, half = (height + 1) / 2, full = height + 1;
        const Point corners[] = {{cx + half, half}, {cx, full}, {cx - half, half}, {cx, 0}};
        for (int level = 0; level <= 5; level++) {
            auto points = DiamondPath(width, height, level);
            size_t side = size_t{1} << (2 * level);
            ASSERT_EQ(points.size(), 4 * side + 1);
            for (int k = 0; k < 4; k++) {
                Point p = points[(k + 1) * side];
                EXPECT_LE(std::abs(p.first - corners[k].first), 1)
                    << width << "x" << height << " level " << level << " corner " << k;
                EXPECT_LE(std::abs(p.second - corners[k].second), 1)
                    << width << "x" << height << " level " << level << " corner " << k;
            }
        }
    }
}

// GetDC, GetClientRect, one pen in the given colour selected, one MoveToEx, 4^(level + 1)
// LineTo, the old pen back, the new one deleted, the DC released; nothing is left behind.
TEST(KochDiamond, DrawingCallsAndPen) {
    ExpectDrawingCallsAndPen([](HWND hwnd, COLORREF colour) { DrawKochDiamond(hwnd, 1, colour); },
                             0x00123456, 16, {76, 0});
}

// A level outside 0..5 makes no call at all and leaves the window black.
TEST(KochDiamond, OutOfRangeLevelDrawsNothing) {
    ExpectLevelsDrawNothing({-1, 6, 7, INT_MIN, INT_MAX},
                            [](HWND hwnd, int level) { DrawKochDiamond(hwnd, level, 0x00FF00FF); });
}

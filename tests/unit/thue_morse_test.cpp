// The Thue-Morse walk: steps per level, its vertices on the published surfaces, each level's
// path a prefix of the next, the drawing calls and the pen, and levels the show never passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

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

std::vector<Point> WalkPath(int width, int height, int level, COLORREF colour = 0x0000FF00) {
    return PathPoints(
        TraceDrawing(width, height, [&](HWND hwnd) { DrawThueMorseWalk(hwnd, level, colour); }));
}

}  // namespace

// One step per nine terms, rounded up; each level's path begins with the whole path of the
// level before.
TEST(ThueMorseWalk, StepsPerLevelAndPrefix) {
    const size_t steps[] = {1,   1,   2,   4,    8,    15,   29,    57,   114,
                            228, 456, 911, 1821, 3641, 7282, 14564, 29128};
    std::vector<Point> previous;
    for (int level = 2; level <= 18; level++) {
        auto points = WalkPath(1024, 768, level);
        ASSERT_EQ(points.size(), steps[level - 2] + 1) << level;
        EXPECT_TRUE(std::equal(previous.begin(), previous.end(), points.begin())) << level;
        previous = points;
    }
}

// The whole path from the MoveToEx. Level 5 passes heading 8, which becomes 0.
TEST(ThueMorseWalk, VerticesOnKnownSurfaces) {
    struct {
        int width, height, level;
        const char* points;
    } const cases[] = {
        {1024, 768, 2, "(615, 76), (609, 71)"},
        {1024, 768, 3, "(615, 76), (609, 71)"},
        {1024, 768, 4, "(615, 76), (609, 71), (601, 71)"},
        {1024, 768, 5, "(615, 76), (609, 71), (601, 71), (607, 76), (615, 76)"},
        {1024, 768, 6,
         "(615, 76), (609, 71), (601, 71), (607, 76), (615, 76), (609, 71), (601, 71), "
         "(595, 76), (595, 84)"},
        {152, 112, 2, "(91, 11), (86, 5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " level " << c.level);
        EXPECT_EQ(WalkPath(c.width, c.height, c.level), ParsePoints(c.points));
    }
}

// The column is the truncated stored float x: at 119 x 90 point 25 the double gives 63. The
// row is the truncated double y: at 211 x 159 point 82 the stored float gives 16.
TEST(ThueMorseWalk, ColumnFromFloatRowFromDouble) {
    struct {
        int width, height, level;
        size_t index;
        Point point;
    } const cases[] = {
        {119, 90, 8, 25, {64, 9}},
        {211, 159, 10, 82, {127, 15}},
    };
    for (const auto& c : cases) {
        auto points = WalkPath(c.width, c.height, c.level);
        ASSERT_GT(points.size(), c.index);
        EXPECT_EQ(points[c.index], c.point) << c.width << "x" << c.height << " " << c.index;
    }
}

// Level 18 fills the table. The walk is not scaled to the window: on 1024 x 768 it runs out
// below it, on 152 x 112 out on every side.
TEST(ThueMorseWalk, TopLevelEndAndSpan) {
    auto points = WalkPath(1024, 768, 18);
    ASSERT_EQ(points.size(), 29129u);
    EXPECT_EQ(points.back(), Point(768, 959));
    Span span = SpanOf(points);
    EXPECT_EQ(span.left, 204);
    EXPECT_EQ(span.right, 900);
    EXPECT_EQ(span.top, 40);
    EXPECT_EQ(span.bottom, 1107);

    auto small = WalkPath(152, 112, 18);
    ASSERT_EQ(small.size(), 29129u);
    Span smallSpan = SpanOf(small);
    EXPECT_LT(smallSpan.left, 0);
    EXPECT_GT(smallSpan.right, 152);
    EXPECT_LT(smallSpan.top, 0);
    EXPECT_GT(smallSpan.bottom, 112);
}

// GetDC, GetClientRect, one pen in the given colour selected, one MoveToEx, one LineTo per
// step, the old pen back, the new one deleted, the DC released; nothing is left behind.
TEST(ThueMorseWalk, DrawingCallsAndPen) {
    ExpectDrawingCallsAndPen([](HWND hwnd, COLORREF colour) { DrawThueMorseWalk(hwnd, 8, colour); },
                             0x00123456, 29, {91, 11});
}

// A level outside 2..18 makes no call at all and leaves the window black: below 2 the first
// window of three terms would read terms never generated.
TEST(ThueMorseWalk, OutOfRangeLevelDrawsNothing) {
    ExpectLevelsDrawNothing({-1, 0, 1, 19, 20, INT_MIN, INT_MAX}, [](HWND hwnd, int level) {
        DrawThueMorseWalk(hwnd, level, 0x0000FF00);
    });
}

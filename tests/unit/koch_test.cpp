// The Koch curve: its vertices on the published surfaces, the length rounded to a float once,
// the drawing calls and the pen, and levels the show never passes.
#include <gtest/gtest.h>

#include <climits>

#include "fractals.h"
#include "support.h"
#include "turtle_support.h"

using lumissa::test::ExpectDrawingCallsAndPen;
using lumissa::test::ExpectLevelsDrawNothing;
using lumissa::test::ParsePoints;
using lumissa::test::PathPoints;
using lumissa::test::Point;
using lumissa::test::SpanOf;
using lumissa::test::TraceDrawing;

namespace {

struct PathCase {
    int width, height, level;
    size_t pointCount;  // MoveToEx plus every LineTo
    const char* start;  // the first points, written "(x, y), (x, y), ..."
};

std::vector<std::string> TraceKoch(int width, int height, int level, COLORREF colour) {
    return TraceDrawing(width, height, [&](HWND hwnd) { DrawKochCurve(hwnd, level, colour); });
}

}  // namespace

// The vertices known for these client sizes, from the MoveToEx on. At 1280 x 1024, level 3,
// the third point's row is 511 where the stored float y is 512: the row comes from the double.
// At 40 x 30, level 1, the last column is 41 from the stored float x, 40 from the double.
// At 800 x 600, level 2, rows 300 would be 299 with the length rounded after every pass.
TEST(KochCurve, VerticesOnKnownSurfaces) {
    const std::vector<PathCase> cases = {
        {1024, 768, 0, 2, "(0, 384), (1025, 384)"},
        {1024, 768, 1, 5, "(0, 384), (341, 384), (512, 88), (683, 384), (1025, 384)"},
        {1024, 768, 2, 17,
         "(0, 384), (113, 384), (170, 285), (227, 384), (341, 384), (398, 285), (341, 186), "
         "(455, 186), (512, 88), (569, 186), (683, 186), (626, 285), (683, 384), (797, 384), "
         "(854, 285), (911, 384), (1025, 384)"},
        {1280, 1024, 3, 65, "(0, 512), (47, 512), (71, 470), (94, 511), (142, 512)"},
        {152, 112, 1, 5, "(0, 56), (51, 56), (76, 11), (102, 56), (153, 56)"},
        {40, 30, 1, 5, "(0, 15), (13, 15), (20, 3), (27, 15), (41, 15)"},
        {800, 600, 2, 17,
         "(0, 300), (89, 300), (133, 222), (178, 300), (267, 300), (311, 222), (267, 145), "
         "(356, 145), (400, 68), (445, 145), (534, 145), (489, 222), (534, 300), (623, 300), "
         "(667, 222), (712, 300), (801, 300)"},
    };
    for (const auto& c : cases) {
        auto points = PathPoints(TraceKoch(c.width, c.height, c.level, 0x0000FFFF));
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " level " << c.level);
        ASSERT_EQ(points.size(), c.pointCount);
        auto start = ParsePoints(c.start);
        ASSERT_LE(start.size(), points.size());
        EXPECT_EQ(std::vector<Point>(points.begin(), points.begin() + start.size()), start);
    }
}

// Level 6 fills the table: 4096 segments ending at the right edge, none above the level-1
// spike's tip or below the base line.
TEST(KochCurve, TopLevelEndAndBounds) {
    auto points = PathPoints(TraceKoch(1024, 768, 6, 0x0000FFFF));
    ASSERT_EQ(points.size(), 4097u);
    EXPECT_EQ(points.front(), Point(0, 384));
    EXPECT_EQ(points.back(), Point(1024, 384));
    EXPECT_EQ(SpanOf(points).top, 88);
    EXPECT_EQ(SpanOf(points).bottom, 384);
}

// GetDC, GetClientRect, one pen in the given colour selected, one MoveToEx, 4^level LineTo,
// the old pen back, the new one deleted, the DC released; nothing is left behind.
TEST(KochCurve, DrawingCallsAndPen) {
    ExpectDrawingCallsAndPen([](HWND hwnd, COLORREF colour) { DrawKochCurve(hwnd, 2, colour); },
                             0x00123456, 16, {0, 56});
}

// A level outside 0..6 makes no call at all and leaves the window black.
TEST(KochCurve, OutOfRangeLevelDrawsNothing) {
    ExpectLevelsDrawNothing({-1, 7, 8, INT_MIN, INT_MAX},
                            [](HWND hwnd, int level) { DrawKochCurve(hwnd, level, 0x0000FFFF); });
}

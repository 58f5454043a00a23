// The Heighway dragon: its vertices on the published surfaces, the fixed end point of every
// level, the bounds of level 18, the drawing calls through the render tool and in process, and
// levels the show never passes.
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "fractals.h"
#include "support.h"
#include "tool.h"
#include "turtle_support.h"

using lumissa::gdi::Window;
using lumissa::test::ExpectDrawingCallsAndPen;
using lumissa::test::ExpectLevelsDrawNothing;
using lumissa::test::ParsePoints;
using lumissa::test::PathPoints;
using lumissa::test::Point;
using lumissa::test::Span;
using lumissa::test::SpanOf;
using lumissa::test::ToolLines;
using lumissa::test::TraceDrawing;

namespace {

std::vector<Point> DragonPath(int width, int height, int level, COLORREF colour = 0x00FF80FF) {
    return PathPoints(
        TraceDrawing(width, height, [&](HWND hwnd) { DrawDragonCurve(hwnd, level, colour); }));
}

// Runs the render tool and counts the lines of its standard output by their first word.
std::map<std::string, int> ToolCallCounts(const std::vector<std::string>& args) {
    std::map<std::string, int> counts;
    for (const auto& line : ToolLines(args))
        counts[line.substr(0, line.find(' '))]++;
    return counts;
}

}  // namespace

// The whole path from the MoveToEx; level 0 is one stroke of the start length (630 and 94).
TEST(DragonCurve, VerticesOnKnownSurfaces) {
    struct {
        int width, height, level;
        const char* points;
    } const cases[] = {
        {1024, 768, 0, "(254, 481), (884, 481)"},
        {1024, 768, 1, "(254, 481), (569, 166), (884, 481)"},
        {1024, 768, 2, "(254, 481), (254, 166), (569, 166), (569, 481), (884, 481)"},
        {1024, 768, 3,
         "(254, 481), (96, 324), (254, 166), (411, 324), (569, 166), (726, 324), (569, 481), "
         "(726, 639), (884, 481)"},
        {152, 112, 0, "(37, 69), (131, 69)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " level " << c.level);
        EXPECT_EQ(DragonPath(c.width, c.height, c.level), ParsePoints(c.points));
    }
}

// Points that fall on the other side of a pixel edge when the length is not divided by the
// square root of two on every pass: multiplied by its reciprocal instead (498 x 374 point 38,
// 624 x 468 point 1) or halved every second pass (498 x 374 point 30).
TEST(DragonCurve, LengthDividedOnEveryPass) {
    struct {
        int width, height, level;
        size_t index;
        Point point;
    } const cases[] = {
        {498, 374, 7, 30, {162, 81}},
        {498, 374, 7, 38, {162, 80}},
        {624, 468, 8, 1, {179, 293}},
    };
    for (const auto& c : cases) {
        auto points = DragonPath(c.width, c.height, c.level);
        ASSERT_GT(points.size(), c.index);
        EXPECT_EQ(points[c.index], c.point) << c.width << "x" << c.height << " " << c.index;
    }
}

// Every level starts and ends where level 0 does: the refinement keeps the end points.
TEST(DragonCurve, EveryLevelKeepsTheEndPoints) {
    struct {
        int width, height;
        Point start, end;
    } const cases[] = {
        {1024, 768, {254, 481}, {884, 481}},
        {152, 112, {37, 69}, {131, 69}},
    };
    for (const auto& c : cases) {
        for (int level = 0; level <= 18; level++) {
            Window w(c.width, c.height);
            lumissa::test::TraceCapture trace;
            DrawDragonCurve(w.Handle(), level, 0x00FF80FF);
            ASSERT_EQ(trace.Calls("MoveToEx").size(), 1u);
            EXPECT_EQ(PathPoints(trace.Calls("MoveToEx")).front(), c.start) << level;
            POINT end = w.Dc().Position();
            EXPECT_EQ(Point(end.x, end.y), c.end) << c.width << "x" << c.height << " " << level;
        }
    }
}

// Level 18 fills the table: 262144 segments, inside the published box on both surfaces.
TEST(DragonCurve, TopLevelBounds) {
    struct {
        int width, height, left, right, top, bottom;
        Point end;
    } const cases[] = {
        {1024, 768, 45, 988, 62, 691, {884, 481}},
        {152, 112, 6, 147, 7, 101, {131, 69}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        auto points = DragonPath(c.width, c.height, 18);
        ASSERT_EQ(points.size(), 262145u);
        EXPECT_EQ(points.back(), c.end);
        Span span = SpanOf(points);
        EXPECT_EQ(span.left, c.left);
        EXPECT_EQ(span.right, c.right);
        EXPECT_EQ(span.top, c.top);
        EXPECT_EQ(span.bottom, c.bottom);
    }
}

// The render tool's trace of level 18: one MoveToEx and a LineTo per segment, in one pen.
TEST(DragonCurve, RenderToolTracesTopLevel) {
    auto counts = ToolCallCounts({"--figure", "dragon", "--level", "18", "--trace", "-"});
    EXPECT_EQ(counts["MoveToEx"], 1);
    EXPECT_EQ(counts["LineTo"], 262144);
    EXPECT_EQ(counts["CreatePen"], 1);
    EXPECT_EQ(counts["DeleteObject"], 1);
}

// GetDC, GetClientRect, one pen in the given colour selected, one MoveToEx, 2^level LineTo,
// the old pen back, the new one deleted, the DC released; nothing is left behind.
TEST(DragonCurve, DrawingCallsAndPen) {
    ExpectDrawingCallsAndPen([](HWND hwnd, COLORREF colour) { DrawDragonCurve(hwnd, 4, colour); },
                             0x00123456, 16, {37, 69});
}

// A level outside 0..18 makes no call at all and leaves the window black.
TEST(DragonCurve, OutOfRangeLevelDrawsNothing) {
    ExpectLevelsDrawNothing({-1, 19, 20, 32, INT_MIN, INT_MAX},
                            [](HWND hwnd, int level) { DrawDragonCurve(hwnd, level, 0x00FF80FF); });
}

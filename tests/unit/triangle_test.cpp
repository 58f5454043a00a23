// The Sierpinski triangle: outlines of the smallest triangles in digit order, the published
// corners, the pen, and levels and surfaces the show never passes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "fractals.h"
#include "support.h"

using lumissa::gdi::CountObjects;
using lumissa::gdi::Window;
using lumissa::test::PathPoints;
using lumissa::test::Point;
using lumissa::test::TraceCapture;
using lumissa::test::TraceDrawing;

namespace {

const COLORREF kPen = 0x00FF00E9;

// The outlines of one drawing: start corner, apex, bottom-right corner of each triangle,
// checked to be closed paths of one MoveToEx and three LineTo calls.
std::vector<std::vector<Point>> Outlines(int width, int height, int level) {
    auto lines =
        TraceDrawing(width, height, [&](HWND hwnd) { DrawSierpinskiTriangle(hwnd, level, kPen); });
    auto points = PathPoints(lines);
    EXPECT_EQ(points.size() % 4, 0u);
    std::vector<std::vector<Point>> outlines;
    for (size_t i = 0; i + 3 < points.size(); i += 4) {
        EXPECT_EQ(points[i + 3], points[i]) << "triangle " << i / 4 << " is not closed";
        outlines.push_back({points[i], points[i + 1], points[i + 2]});
    }
    return outlines;
}

bool Near(Point a, Point b) {
    return std::abs(a.first - b.first) <= 1 && std::abs(a.second - b.second) <= 1;
}

}  // namespace

TEST(SierpinskiTriangle, FirstLevelsOn1025x769) {
    using Outline = std::vector<Point>;
    struct Case {
        int level;
        std::vector<Outline> outlines;
    } cases[] = {
        {0, {{{68, 768}, {511, -1}, {955, 768}}}},
        {1,
         {{{68, 768}, {290, 383}, {512, 768}},
          {{290, 383}, {511, -1}, {733, 383}},
          {{512, 768}, {733, 383}, {955, 768}}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Outlines(1024, 768, c.level), c.outlines) << "level " << c.level;
    }
}

// Index i read in base 3, most significant digit first: digit 0 keeps the parent's start
// corner, 1 starts halfway up its left side, 2 halfway along its base.
TEST(SierpinskiTriangle, EveryLevelOutlinesItsTrianglesInDigitOrder) {
    auto parents = Outlines(1024, 768, 0);
    for (int level = 1; level <= 9; ++level) {
        auto children = Outlines(1024, 768, level);
        ASSERT_EQ(children.size(), 3 * parents.size()) << "level " << level;
        for (size_t j = 0; j < parents.size(); ++j) {
            const auto& p = parents[j];
            Point leftMid = {(p[0].first + p[1].first) / 2, (p[0].second + p[1].second) / 2};
            Point baseMid = {(p[0].first + p[2].first) / 2, p[0].second};
            EXPECT_EQ(children[3 * j][0], p[0]) << "level " << level << " parent " << j;
            EXPECT_TRUE(Near(children[3 * j + 1][0], leftMid)) << "level " << level << " " << j;
            EXPECT_TRUE(Near(children[3 * j + 2][0], baseMid)) << "level " << level << " " << j;
        }
        parents = children;
    }
    EXPECT_EQ(parents.size(), 19683u);
}

TEST(SierpinskiTriangle, OnePenOfTheColourAndNothingLeftBehind) {
    Window window(101, 75);
    auto before = CountObjects();
    TraceCapture trace;
    DrawSierpinskiTriangle(window.Handle(), 3, 0x00123456);
    EXPECT_EQ(trace.Calls("CreatePen"), std::vector<std::string>{"CreatePen 0x00123456"});
    EXPECT_EQ(trace.Calls("SelectObject").size(), 2u);
    EXPECT_EQ(trace.Calls("DeleteObject").size(), 1u);
    EXPECT_EQ(CountObjects().live, before.live);
    EXPECT_EQ(CountObjects().stockDeletes, before.stockDeletes);
    EXPECT_EQ(window.DcBalance(), 0);
    EXPECT_EQ(window.Dc().Pen(), lumissa::gdi::StockBlackPen()) << "the old pen is not back";
}

// A level beyond the corner table, or negative, makes no call at all.
TEST(SierpinskiTriangle, LevelsOutsideTheTableDrawNothing) {
    for (int level : {10, 11, 64, INT_MAX, -1, INT_MIN}) {
        auto lines =
            TraceDrawing(64, 48, [&](HWND hwnd) { DrawSierpinskiTriangle(hwnd, level, kPen); });
        EXPECT_TRUE(lines.empty()) << "level " << level;
    }
}

// Surfaces of no height or width, or a very wide one, still outline every triangle.
TEST(SierpinskiTriangle, DegenerateSurfaces) {
    struct Case {
        int width, height;
    } cases[] = {{0, 0}, {1, 0}, {0, 1}, {1, 500}, {500, 1}, {INT_MAX, 0}, {0, INT_MAX}};
    for (const auto& c : cases) {
        Window window(c.width, c.height);
        TraceCapture trace;
        DrawSierpinskiTriangle(window.Handle(), 9, kPen);
        EXPECT_EQ(trace.Calls("MoveToEx").size(), 19683u) << c.width << "x" << c.height;
        EXPECT_EQ(trace.Calls("LineTo").size(), 3 * 19683u) << c.width << "x" << c.height;
        EXPECT_EQ(window.DcBalance(), 0);
    }
}

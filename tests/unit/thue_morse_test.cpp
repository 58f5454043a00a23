// The Thue-Morse walk: steps per level, its vertices on the published surfaces, each level's
// path a prefix of the next, the drawing calls and the pen, and levels the show never passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "fractals.h"
#include "support.h"

using lumissa::gdi::CountObjects;
using lumissa::gdi::Window;
using lumissa::test::PathPoints;
using lumissa::test::Point;
using lumissa::test::TraceDrawing;

namespace {

std::vector<Point> ParsePoints(const char* text) {
    std::vector<Point> points;
    int x, y, used = 0;
    while (std::sscanf(text, " (%d, %d)%n", &x, &y, &used) == 2) {
        points.emplace_back(x, y);
        text += used;
        if (*text == ',')
            text++;
    }
    EXPECT_STREQ(text, "") << "unparsed points";
    return points;
}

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
    auto byX = [](Point a, Point b) { return a.first < b.first; };
    auto byY = [](Point a, Point b) { return a.second < b.second; };

    auto points = WalkPath(1024, 768, 18);
    ASSERT_EQ(points.size(), 29129u);
    EXPECT_EQ(points.back(), Point(768, 959));
    auto [left, right] = std::minmax_element(points.begin(), points.end(), byX);
    auto [top, bottom] = std::minmax_element(points.begin(), points.end(), byY);
    EXPECT_EQ(left->first, 204);
    EXPECT_EQ(right->first, 900);
    EXPECT_EQ(top->second, 40);
    EXPECT_EQ(bottom->second, 1107);

    auto small = WalkPath(152, 112, 18);
    ASSERT_EQ(small.size(), 29129u);
    auto [smallLeft, smallRight] = std::minmax_element(small.begin(), small.end(), byX);
    auto [smallTop, smallBottom] = std::minmax_element(small.begin(), small.end(), byY);
    EXPECT_LT(smallLeft->first, 0);
    EXPECT_GT(smallRight->first, 152);
    EXPECT_LT(smallTop->second, 0);
    EXPECT_GT(smallBottom->second, 112);
}

// GetDC, GetClientRect, one pen in the given colour selected, one MoveToEx, one LineTo per
// step, the old pen back, the new one deleted, the DC released; nothing is left behind.
TEST(ThueMorseWalk, DrawingCallsAndPen) {
    auto lines = TraceDrawing(152, 112, [](HWND hwnd) { DrawThueMorseWalk(hwnd, 8, 0x00123456); });
    ASSERT_EQ(lines.size(), 8u + 29u);
    const std::vector<std::string> head = {"GetDC", "GetClientRect", "CreatePen 0x00123456",
                                           "SelectObject"};
    const std::vector<std::string> tail = {"SelectObject", "DeleteObject", "ReleaseDC"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), head);
    EXPECT_EQ(lines[4].rfind("MoveToEx ", 0), 0u);
    for (size_t i = 5; i < 5 + 29; i++)
        EXPECT_EQ(lines[i].rfind("LineTo ", 0), 0u) << lines[i];
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), tail);

    Window w(152, 112);
    HDC hdc = GetDC(w.Handle());
    HPEN hpenMine = CreatePen(PS_SOLID, 0, 0x00ABCDEF);
    HGDIOBJ hpenOriginal = SelectObject(hdc, hpenMine);
    auto before = CountObjects();
    DrawThueMorseWalk(w.Handle(), 8, 0x00123456);
    auto after = CountObjects();
    EXPECT_EQ(after.live, before.live);
    EXPECT_EQ(after.created, before.created + 1);
    EXPECT_EQ(after.stockDeletes, before.stockDeletes);
    EXPECT_EQ(w.DcBalance(), 1);
    EXPECT_EQ(SelectObject(hdc, hpenOriginal), static_cast<HGDIOBJ>(hpenMine));
    EXPECT_EQ(w.Fb().At(91, 11), 0x00123456u);
    DeleteObject(hpenMine);
    ReleaseDC(w.Handle(), hdc);
}

// A level outside 2..18 makes no call at all and leaves the window black: below 2 the first
// window of three terms would read terms never generated.
TEST(ThueMorseWalk, OutOfRangeLevelDrawsNothing) {
    for (int level : {-1, 0, 1, 19, 20, INT_MIN, INT_MAX}) {
        Window w(152, 112);
        auto before = CountObjects();
        lumissa::test::TraceCapture trace;
        DrawThueMorseWalk(w.Handle(), level, 0x0000FF00);
        EXPECT_TRUE(trace.lines.empty()) << level;
        EXPECT_EQ(CountObjects().created, before.created) << level;
        const auto& px = w.Fb().Pixels();
        EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint32_t p) { return p == 0; })) << level;
    }
}

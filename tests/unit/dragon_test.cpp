// The Heighway dragon: its vertices on the published surfaces, the fixed end point of every
// level, the bounds of level 18, the drawing calls through the render tool and in process, and
// levels the show never passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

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

std::vector<Point> DragonPath(int width, int height, int level, COLORREF colour = 0x00FF80FF) {
    return PathPoints(
        TraceDrawing(width, height, [&](HWND hwnd) { DrawDragonCurve(hwnd, level, colour); }));
}

// Runs the render tool and counts the lines of its standard output by their first word.
std::map<std::string, int> ToolCallCounts(const std::string& args) {
    std::map<std::string, int> counts;
    std::string command = std::string("'") + LUMISSA_RENDER_TOOL + "' " + args;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return counts;
    }
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        counts[std::string(line, std::strcspn(line, " \n"))]++;
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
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
        auto byX = [](Point a, Point b) { return a.first < b.first; };
        auto byY = [](Point a, Point b) { return a.second < b.second; };
        auto [left, right] = std::minmax_element(points.begin(), points.end(), byX);
        auto [top, bottom] = std::minmax_element(points.begin(), points.end(), byY);
        EXPECT_EQ(left->first, c.left);
        EXPECT_EQ(right->first, c.right);
        EXPECT_EQ(top->second, c.top);
        EXPECT_EQ(bottom->second, c.bottom);
    }
}

// The render tool's trace of level 18: one MoveToEx and a LineTo per segment, in one pen.
TEST(DragonCurve, RenderToolTracesTopLevel) {
    auto counts = ToolCallCounts("--figure dragon --level 18 --trace -");
    EXPECT_EQ(counts["MoveToEx"], 1);
    EXPECT_EQ(counts["LineTo"], 262144);
    EXPECT_EQ(counts["CreatePen"], 1);
    EXPECT_EQ(counts["DeleteObject"], 1);
}

// GetDC, GetClientRect, one pen in the given colour selected, one MoveToEx, 2^level LineTo,
// the old pen back, the new one deleted, the DC released; nothing is left behind.
TEST(DragonCurve, DrawingCallsAndPen) {
    auto lines = TraceDrawing(152, 112, [](HWND hwnd) { DrawDragonCurve(hwnd, 4, 0x00123456); });
    ASSERT_EQ(lines.size(), 8u + 16u);
    const std::vector<std::string> head = {"GetDC", "GetClientRect", "CreatePen 0x00123456",
                                           "SelectObject"};
    const std::vector<std::string> tail = {"SelectObject", "DeleteObject", "ReleaseDC"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), head);
    EXPECT_EQ(lines[4].rfind("MoveToEx ", 0), 0u);
    for (size_t i = 5; i < 5 + 16; i++)
        EXPECT_EQ(lines[i].rfind("LineTo ", 0), 0u) << lines[i];
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), tail);

    Window w(152, 112);
    HDC hdc = GetDC(w.Handle());
    HPEN hpenMine = CreatePen(PS_SOLID, 0, 0x00ABCDEF);
    HGDIOBJ hpenOriginal = SelectObject(hdc, hpenMine);
    auto before = CountObjects();
    DrawDragonCurve(w.Handle(), 4, 0x00123456);
    auto after = CountObjects();
    EXPECT_EQ(after.live, before.live);
    EXPECT_EQ(after.created, before.created + 1);
    EXPECT_EQ(after.stockDeletes, before.stockDeletes);
    EXPECT_EQ(w.DcBalance(), 1);
    EXPECT_EQ(SelectObject(hdc, hpenOriginal), static_cast<HGDIOBJ>(hpenMine));
    EXPECT_EQ(w.Fb().At(37, 69), 0x00123456u);
    DeleteObject(hpenMine);
    ReleaseDC(w.Handle(), hdc);
}

// A level outside 0..18 makes no call at all and leaves the window black.
TEST(DragonCurve, OutOfRangeLevelDrawsNothing) {
    for (int level : {-1, 19, 20, 32, INT_MIN, INT_MAX}) {
        Window w(152, 112);
        auto before = CountObjects();
        lumissa::test::TraceCapture trace;
        DrawDragonCurve(w.Handle(), level, 0x00FF80FF);
        EXPECT_TRUE(trace.lines.empty()) << level;
        EXPECT_EQ(CountObjects().created, before.created) << level;
        const auto& px = w.Fb().Pixels();
        EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint32_t p) { return p == 0; })) << level;
    }
}

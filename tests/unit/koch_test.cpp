// The Koch curve: its vertices on the published surfaces, the length rounded to a float once,
// the drawing calls and the pen, and levels the show never passes.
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

struct PathCase {
    int width, height, level;
    size_t pointCount;  // MoveToEx plus every LineTo
    const char* start;  // the first points, written "(x, y), (x, y), ..."
};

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
    auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                           [](Point a, Point b) { return a.second < b.second; });
    EXPECT_EQ(low->second, 88);
    EXPECT_EQ(high->second, 384);
}

// GetDC, GetClientRect, one pen in the given colour selected, one MoveToEx, 4^level LineTo,
// the old pen back, the new one deleted, the DC released; nothing is left behind.
TEST(KochCurve, DrawingCallsAndPen) {
    auto lines = TraceKoch(152, 112, 2, 0x00123456);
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
    DrawKochCurve(w.Handle(), 2, 0x00123456);
    auto after = CountObjects();
    EXPECT_EQ(after.live, before.live);
    EXPECT_EQ(after.created, before.created + 1);
    EXPECT_EQ(after.stockDeletes, before.stockDeletes);
    EXPECT_EQ(w.DcBalance(), 1);
    EXPECT_EQ(SelectObject(hdc, hpenOriginal), static_cast<HGDIOBJ>(hpenMine));
    EXPECT_EQ(w.Fb().At(0, 56), 0x00123456u);
    DeleteObject(hpenMine);
    ReleaseDC(w.Handle(), hdc);
}

// A level outside 0..6 makes no call at all and leaves the window black.
TEST(KochCurve, OutOfRangeLevelDrawsNothing) {
    for (int level : {-1, 7, 8, INT_MIN, INT_MAX}) {
        Window w(152, 112);
        auto before = CountObjects();
        lumissa::test::TraceCapture trace;
        DrawKochCurve(w.Handle(), level, 0x0000FFFF);
        EXPECT_TRUE(trace.lines.empty()) << level;
        EXPECT_EQ(CountObjects().created, before.created) << level;
        const auto& px = w.Fb().Pixels();
        EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint32_t p) { return p == 0; })) << level;
    }
}

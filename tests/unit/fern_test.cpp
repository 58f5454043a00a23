// The Barnsley fern: the bands of random values that pick its maps, the first fern of a
// process, its use of the shared random source, and surfaces too short to show it.
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "fractals.h"
#include "support.h"

using lumissa::gdi::Window;
using lumissa::test::Point;
using lumissa::test::StepsAhead;
using lumissa::test::StepsBack;
using lumissa::test::TraceCapture;
using lumissa::test::TraceDrawing;

namespace {

// A state from which SaverRand gives a value of the top band (map 4) and then `second`.
UINT StateGiving(int top, int second) {
    for (UINT free = 0; free < (1u << 17); ++free) {
        UINT s2 = (static_cast<UINT>(second) << 16) | (free & 0xFFFF) | ((free >> 16) << 31);
        UINT s1 = StepsBack(s2, 1);
        int first = static_cast<int>((s1 >> 16) & 0x7FFF);
        if (first >= top)
            return StepsBack(s1, 1);
    }
    ADD_FAILURE() << "no state gives " << second;
    return 1;
}

// The pixels of the SetPixel calls of a trace, in order; all of them must be pure green.
std::vector<Point> Plotted(const std::vector<std::string>& lines) {
    std::vector<Point> points;
    for (const auto& l : lines) {
        int x, y;
        unsigned colour;
        if (std::sscanf(l.c_str(), "SetPixel %d %d 0x%X", &x, &y, &colour) == 3) {
            EXPECT_EQ(colour, 0x0000FF00u) << l;
            points.emplace_back(x, y);
        }
    }
    return points;
}

std::vector<Point> DrawFern(int width, int height) {
    return Plotted(TraceDrawing(width, height, DrawBarnsleyFern));
}

}  // namespace

// The first step takes the top band, map 4: (0, 0) goes to (0, 0.44). The second value then
// picks the map applied to that point, each map landing on its own pixel of 1025 x 769; the
// top value 32767 lies in no band and repeats map 4.
TEST(BarnsleyFern, BandsPickTheirMaps) {
    const Point map1 = {512, 763}, map2 = {513, 618}, map3 = {503, 640}, map4 = {521, 727};
    struct Case {
        int value;
        Point second;
    } cases[] = {{0, map1},     {327, map1},   {328, map2},   {26213, map2}, {26214, map3},
                 {29490, map3}, {29491, map4}, {32766, map4}, {32767, map4}};
    for (const auto& c : cases) {
        UINT state = StateGiving(29491, c.value);
        SetSaverRandState(state);
        ASSERT_GE(SaverRand(), 29491);
        ASSERT_EQ(SaverRand(), c.value);
        SetSaverRandState(state);
        auto points = DrawFern(1024, 768);
        ASSERT_EQ(points.size(), 196607u);
        EXPECT_EQ(points[0], Point(512, 735)) << c.value;
        EXPECT_EQ(points[1], c.second) << "random value " << c.value;
    }
}

// At the process's start state the first value, 41, is the stem map's: the first point stays
// at the origin, on (W >> 1, H) below the last client row.
TEST(BarnsleyFern, FirstFernOfAProcess) {
    SetSaverRandState(1);
    Window window(1024, 768);
    TraceCapture trace;
    DrawBarnsleyFern(window.Handle());
    EXPECT_EQ(SaverRandState(), StepsAhead(1, 196607)) << "one random value per step";
    auto points = Plotted(trace.lines);
    ASSERT_EQ(points.size(), 196607u);
    EXPECT_EQ(points[0], Point(512, 769));
    // Steps where the arithmetic shows: the sums formed in double (in float, column 411), the
    // row taken from y' before narrowing (narrowed first, row 198).
    EXPECT_EQ(points[3655], Point(412, 489));
    EXPECT_EQ(points[194157], Point(622, 197));
    int minCol = INT_MAX, maxCol = INT_MIN, minRow = INT_MAX, maxRow = INT_MIN;
    for (auto [x, y] : points) {
        minCol = std::min(minCol, x), maxCol = std::max(maxCol, x);
        minRow = std::min(minRow, y), maxRow = std::max(maxRow, y);
    }
    EXPECT_EQ(minCol, 346);
    EXPECT_EQ(maxCol, 713);
    EXPECT_EQ(minRow, 9);
    EXPECT_EQ(maxRow, 769);
    std::set<std::string> calls;
    for (const auto& l : trace.lines)
        calls.insert(l.substr(0, l.find(' ')));
    EXPECT_EQ(calls, (std::set<std::string>{"GetDC", "GetClientRect", "SetPixel", "ReleaseDC"}));
    EXPECT_EQ(window.DcBalance(), 0);
}

// A first value in no band applies the stem map, which keeps the origin where it is.
TEST(BarnsleyFern, FirstValueInNoBand) {
    SetSaverRandState(StepsBack(32767u << 16, 1));
    auto points = DrawFern(1024, 768);
    ASSERT_EQ(points.size(), 196607u);
    EXPECT_EQ(points[0], Point(512, 769));
}

// Below 10 rows the scale is 0: every point lands on (W >> 1, H), off the surface.
TEST(BarnsleyFern, ShortSurfacesShowNothing) {
    struct Case {
        int width, height;
    } cases[] = {{1024, 8}, {7, 0}, {0, 3}, {INT_MAX, 0}};
    for (const auto& c : cases) {
        SetSaverRandState(1);
        Window window(c.width, c.height);
        TraceCapture trace;
        DrawBarnsleyFern(window.Handle());
        auto points = Plotted(trace.lines);
        ASSERT_EQ(points.size(), 196607u);
        Point base = {static_cast<int>((static_cast<UINT>(c.width) + 1) >> 1), c.height + 1};
        EXPECT_EQ(std::set<Point>(points.begin(), points.end()), std::set<Point>{base})
            << c.width << "x" << c.height;
    }
}

// A very tall surface scales points beyond the int range; they still plot without harm.
TEST(BarnsleyFern, HugeScale) {
    SetSaverRandState(1);
    auto points = DrawFern(0, INT_MAX);
    EXPECT_EQ(points.size(), 196607u);
    EXPECT_EQ(points[0], Point(0, INT_MIN)) << "row 2^31 lies outside the int range";
}

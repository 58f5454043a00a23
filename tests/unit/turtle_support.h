// Helpers shared by the tests of the figures drawn as one path in one pen (the Koch curve and
// diamond, the dragon, the Thue-Morse walk): points written out, the box a path spans, the
// calls and the pen of one drawing, and levels out of range.
#ifndef LUMISSA_TEST_TURTLE_SUPPORT_H
#define LUMISSA_TEST_TURTLE_SUPPORT_H

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "support.h"

namespace lumissa::test {

// Points written "(x, y), (x, y), ...".
inline std::vector<Point> ParsePoints(const char* text) {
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

// The least and greatest column and row of a path.
struct Span {
    int left, right, top, bottom;
};

inline Span SpanOf(const std::vector<Point>& points) {
    Span s = {INT_MAX, INT_MIN, INT_MAX, INT_MIN};
    for (auto [x, y] : points) {
        s.left = std::min(s.left, x), s.right = std::max(s.right, x);
        s.top = std::min(s.top, y), s.bottom = std::max(s.bottom, y);
    }
    return s;
}

// Drawn in `colour` on 152 x 112: GetDC, GetClientRect, one pen in the colour selected, one
// MoveToEx, `lineTos` LineTo, the old pen back, the new one deleted, the DC released. Drawn
// over a pen of the caller's own, it puts that pen back, leaves no object alive and the DC as
// taken, and paints the start point.
inline void ExpectDrawingCallsAndPen(const std::function<void(HWND, COLORREF)>& draw,
                                     COLORREF colour, size_t lineTos, Point start) {
    auto lines = TraceDrawing(152, 112, [&](HWND hwnd) { draw(hwnd, colour); });
    ASSERT_EQ(lines.size(), 8u + lineTos);
    char createPen[32];
    std::snprintf(createPen, sizeof createPen, "CreatePen 0x%08X", colour);
    const std::vector<std::string> head = {"GetDC", "GetClientRect", createPen, "SelectObject"};
    const std::vector<std::string> tail = {"SelectObject", "DeleteObject", "ReleaseDC"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), head);
    EXPECT_EQ(lines[4].rfind("MoveToEx ", 0), 0u);
    for (size_t i = 5; i < 5 + lineTos; i++)
        EXPECT_EQ(lines[i].rfind("LineTo ", 0), 0u) << lines[i];
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), tail);

    gdi::Window w(152, 112);
    HDC hdc = GetDC(w.Handle());
    HPEN hpenMine = CreatePen(PS_SOLID, 0, 0x00ABCDEF);
    HGDIOBJ hpenOriginal = SelectObject(hdc, hpenMine);
    auto before = gdi::CountObjects();
    draw(w.Handle(), colour);
    auto after = gdi::CountObjects();
    EXPECT_EQ(after.live, before.live);
    EXPECT_EQ(after.created, before.created + 1);
    EXPECT_EQ(after.stockDeletes, before.stockDeletes);
    EXPECT_EQ(w.DcBalance(), 1);
    EXPECT_EQ(SelectObject(hdc, hpenOriginal), static_cast<HGDIOBJ>(hpenMine));
    EXPECT_EQ(w.Fb().At(start.first, start.second), colour);
    DeleteObject(hpenMine);
    ReleaseDC(w.Handle(), hdc);
}

// At each of the levels the drawing makes no call at all, creates no object and leaves a
// 152 x 112 window black.
inline void ExpectLevelsDrawNothing(std::initializer_list<int> levels,
                                    const std::function<void(HWND, int)>& draw) {
    for (int level : levels) {
        gdi::Window w(152, 112);
        auto before = gdi::CountObjects();
        TraceCapture trace;
        draw(w.Handle(), level);
        EXPECT_TRUE(trace.lines.empty()) << level;
        EXPECT_EQ(gdi::CountObjects().created, before.created) << level;
        const auto& px = w.Fb().Pixels();
        EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint32_t p) { return p == 0; })) << level;
    }
}

}  // namespace lumissa::test

#endif

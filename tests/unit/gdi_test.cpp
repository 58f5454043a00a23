// The software device context: the GDI rules the renderers rely on, each pinned by a table.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <set>

#include "support.h"

using lumissa::gdi::CountObjects;
using lumissa::gdi::DisplayColour;
using lumissa::gdi::Window;
using lumissa::test::TraceCapture;

namespace {

// The pixels of a window that are not black, as (x, y) pairs.
std::set<std::pair<int, int>> LitPixels(Window& w) {
    std::set<std::pair<int, int>> lit;
    for (int y = 0; y < w.ClientHeight(); ++y) {
        for (int x = 0; x < w.ClientWidth(); ++x) {
            if (w.Fb().At(x, y) != 0)
                lit.insert({x, y});
        }
    }
    return lit;
}

// The same line stepped one pixel at a time with GDI's error-term loop, without clipping: the
// reference the clipped lines must match. At an exact tie the octants 3, 5, 6 and 8 (clockwise
// from +x, y down) step the minor axis; the others do not.
std::set<std::pair<int, int>> SteppedLine(long x0, long y0, long x1, long y1, int w, int h) {
    std::set<std::pair<int, int>> lit;
    long dx = x1 - x0, dy = y1 - y0;
    int octant = dy > 0 ? (dx > 0 ? (dx > dy ? 1 : 2) : (-dx > dy ? 4 : 3))
                        : (dx < 0 ? (-dx > -dy ? 5 : 6) : (dx > -dy ? 8 : 7));
    long bias = (octant == 3 || octant == 5 || octant == 6 || octant == 8) ? 1 : 0;
    long xadd = dx < 0 ? -1 : 1, yadd = dy < 0 ? -1 : 1;
    dx = std::labs(dx);
    dy = std::labs(dy);
    bool xMajor = dx > dy;
    long n = xMajor ? dx : dy, m = xMajor ? dy : dx;
    long err = 2 * m - n;
    long x = x0, y = y0;
    for (long i = 0; i < n; ++i) {
        if (x >= 0 && x < w && y >= 0 && y < h)
            lit.insert({static_cast<int>(x), static_cast<int>(y)});
        if (err + bias > 0) {
            (xMajor ? y : x) += xMajor ? yadd : xadd;
            err += 2 * m - 2 * n;
        } else {
            err += 2 * m;
        }
        (xMajor ? x : y) += xMajor ? xadd : yadd;
    }
    return lit;
}

struct Line {
    int x0, y0, x1, y1;
};

}  // namespace

TEST(GdiLine, LeavesOutTheEndPixelAndMovesThePosition) {
    struct Case {
        Line line;
        std::set<std::pair<int, int>> lit;
    } cases[] = {
        {{1, 1, 5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {{5, 1, 1, 1}, {{5, 1}, {4, 1}, {3, 1}, {2, 1}}},
        {{2, 0, 2, 3}, {{2, 0}, {2, 1}, {2, 2}}},
        {{0, 0, 3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {{0, 0, 4, 1}, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},  // a tie at x = 2 steps late here
        {{4, 1, 0, 0}, {{4, 1}, {3, 1}, {2, 0}, {1, 0}}},  // and early in the other direction
        {{3, 3, 3, 3}, {}},
    };
    for (const Case& c : cases) {
        Window w(7, 5);
        HDC hdc = GetDC(w.Handle());
        HPEN pen = CreatePen(PS_SOLID, 0, 0x0000FF);
        HGDIOBJ old = SelectObject(hdc, pen);
        MoveToEx(hdc, c.line.x0, c.line.y0, NULL);
        LineTo(hdc, c.line.x1, c.line.y1);
        POINT pos;
        MoveToEx(hdc, 0, 0, &pos);
        EXPECT_EQ(LitPixels(w), c.lit) << c.line.x0 << "," << c.line.y0 << " -> " << c.line.x1;
        EXPECT_EQ(pos.x, c.line.x1);
        EXPECT_EQ(pos.y, c.line.y1);
        SelectObject(hdc, old);
        DeleteObject(pen);
        ReleaseDC(w.Handle(), hdc);
    }
}

// Clipping must give exactly the pixels of the unclipped line that fall inside.
TEST(GdiLine, ClipsFarAwayEndPointsExactly) {
    const Line lines[] = {
        {-5000, -3000, 4000, 3100},
        {9000, 17, -9000, 23},
        {13, -7000, 29, 7000},
        {-1234, 5000, 5000, -1234},
        {-100000, 4, 100000, 45},
        {40, 60, -99999, -88888},
        {-3, -3, 70, 2},
        {0, 1, 6, 0},
        {6, 0, 0, 1},
        {1, 0, 0, 6},
        {0, 6, 1, 0},
        {2, 2, 8, 3},
        {8, 3, 2, 2},
        {30, 10, 24, 13},
        {24, 13, 30, 10},
        {63, 0, 0, 47},
        {0, 47, 63, 0},
    };
    for (const Line& l : lines) {
        Window w(64, 48);
        HDC hdc = GetDC(w.Handle());
        HPEN pen = CreatePen(PS_SOLID, 0, 0xFFFFFF);
        HGDIOBJ old = SelectObject(hdc, pen);
        MoveToEx(hdc, l.x0, l.y0, NULL);
        LineTo(hdc, l.x1, l.y1);
        EXPECT_EQ(LitPixels(w), SteppedLine(l.x0, l.y0, l.x1, l.y1, 64, 48))
            << l.x0 << "," << l.y0 << " -> " << l.x1 << "," << l.y1;
        DeleteObject(SelectObject(hdc, old));
        ReleaseDC(w.Handle(), hdc);
    }
}

// ---- lines with an end point just outside the client area ----------------------------------
// A line from inside to x = width or y = height (or from there inside) is no line between two
// inside points: it is clipped like any other, and a steep one, whose last pixels reach that
// column, stays inside the surface.
TEST(GdiLine, EndPointJustOutsideTheEdge) {
    const Line lines[] = {
        // Steep, ending at x = width: the last pixels would be at x = 64.
        {62, 0, 64, 47},
        {60, 0, 64, 47},
        // The same from x = width: the first pixel is outside.
        {64, 47, 62, 0},
        {64, 5, 63, 40},
        // Flat, ending at y = height, and steep ending there.
        {0, 46, 63, 48},
        {63, 48, 0, 46},
        {10, 10, 12, 48},
        // To or from x = -1 and y = -1.
        {2, 47, -1, 0},
        {-1, 5, 1, 40},
        {0, 2, 63, -1},
        {5, -1, 6, 40},
    };
    for (const Line& l : lines) {
        Window w(64, 48);
        HDC hdc = GetDC(w.Handle());
        HPEN pen = CreatePen(PS_SOLID, 0, 0xFFFFFF);
        HGDIOBJ old = SelectObject(hdc, pen);
        MoveToEx(hdc, l.x0, l.y0, NULL);
        LineTo(hdc, l.x1, l.y1);
        EXPECT_EQ(LitPixels(w), SteppedLine(l.x0, l.y0, l.x1, l.y1, 64, 48))
            << l.x0 << "," << l.y0 << " -> " << l.x1 << "," << l.y1;
        DeleteObject(SelectObject(hdc, old));
        ReleaseDC(w.Handle(), hdc);
    }
}
// ---- end of the lines just outside the client area ------------------------------------------

// A line across the whole int range draws its visible diagonal, and nothing else.
TEST(GdiLine, FullRangeDiagonal) {
    Window w(50, 30);
    HDC hdc = GetDC(w.Handle());
    HPEN pen = CreatePen(PS_SOLID, 0, 0x00FF00);
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, INT_MIN, INT_MIN, NULL);
    LineTo(hdc, INT_MAX, INT_MAX);
    std::set<std::pair<int, int>> diagonal;
    for (int k = 0; k < 30; ++k)
        diagonal.insert({k, k});
    EXPECT_EQ(LitPixels(w), diagonal);
    DeleteObject(SelectObject(hdc, old));
    ReleaseDC(w.Handle(), hdc);
}

TEST(GdiArc, LineToStartThenCircleAndPositionAtStart) {
    Window w(41, 41);
    HDC hdc = GetDC(w.Handle());
    HPEN pen = CreatePen(PS_SOLID, 0, 0x00FF00);
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, 0, 0, NULL);
    AngleArc(hdc, 20, 20, 10, 0.0f, 360.0f);
    POINT pos;
    MoveToEx(hdc, 0, 0, &pos);
    EXPECT_EQ(pos.x, 30);
    EXPECT_EQ(pos.y, 20);
    auto lit = LitPixels(w);
    auto line = SteppedLine(0, 0, 30, 20, 41, 41);
    for (const auto& p : line)
        EXPECT_TRUE(lit.count(p)) << "line pixel " << p.first << "," << p.second;
    // Every other pixel lies on the circle: within half a pixel of radius 10, symmetric in
    // both axes and the diagonal, and no gaps (each has a neighbour on the circle).
    int onCircle = 0;
    for (const auto& [x, y] : lit) {
        if (line.count({x, y}))
            continue;
        ++onCircle;
        double d = std::hypot(x - 20, y - 20);
        EXPECT_LT(std::fabs(d - 10), 0.75) << x << "," << y;
        EXPECT_TRUE(lit.count({40 - x, y}) && lit.count({x, 40 - y}) && lit.count({y, x}));
    }
    EXPECT_GT(onCircle, 50);
    DeleteObject(SelectObject(hdc, old));
    ReleaseDC(w.Handle(), hdc);
}

// Radius 0 amounts to a line to the centre; a clipped circle is the visible part of the
// same circle drawn whole.
TEST(GdiArc, RadiusZeroAndClipping) {
    Window w(20, 20);
    HDC hdc = GetDC(w.Handle());
    HPEN pen = CreatePen(PS_SOLID, 0, 0xFF0000);
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, 2, 2, NULL);
    AngleArc(hdc, 9, 2, 0, 0.0f, 360.0f);
    EXPECT_EQ(LitPixels(w), SteppedLine(2, 2, 9, 2, 20, 20));
    DeleteObject(SelectObject(hdc, old));
    ReleaseDC(w.Handle(), hdc);

    for (int r : {1, 2, 3, 17, 60}) {
        Window whole(2 * r + 1, 2 * r + 1);
        Window quarter(r + 1, r + 1);
        for (auto [win, c] : {std::pair{&whole, r}, {&quarter, 0}}) {
            HDC dc = GetDC(win->Handle());
            HPEN p = CreatePen(PS_SOLID, 0, 0xFFFFFF);
            HGDIOBJ o = SelectObject(dc, p);
            MoveToEx(dc, c + r, c, NULL);
            AngleArc(dc, c, c, r, 0.0f, 360.0f);
            DeleteObject(SelectObject(dc, o));
            ReleaseDC(win->Handle(), dc);
        }
        for (int y = 0; y <= r; ++y) {
            for (int x = 0; x <= r; ++x) {
                EXPECT_EQ(quarter.Fb().At(x, y), whole.Fb().At(r + x, r + y))
                    << r << ": " << x << "," << y;
            }
        }
    }
}

// A circle far larger than the window costs only its visible part: here a column.
TEST(GdiArc, HugeRadiusShowsItsVisibleArc) {
    Window w(64, 64);
    HDC hdc = GetDC(w.Handle());
    HPEN pen = CreatePen(PS_SOLID, 0, 0xFFFFFF);
    HGDIOBJ old = SelectObject(hdc, pen);
    const DWORD r = 2147483647u;
    MoveToEx(hdc, 10, 20, NULL);
    AngleArc(hdc, 10 - static_cast<int>(r), 20, r, 0.0f, 360.0f);
    std::set<std::pair<int, int>> column;
    for (int y = 0; y < 64; ++y)
        column.insert({10, y});
    EXPECT_EQ(LitPixels(w), column);
    DeleteObject(SelectObject(hdc, old));
    ReleaseDC(w.Handle(), hdc);
}

TEST(GdiFillRect, ExcludesRightAndBottomClipsAndKeepsPosition) {
    Window w(6, 4);
    HDC hdc = GetDC(w.Handle());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x)
            SetPixel(hdc, x, y, 0xFFFFFF);
    }
    MoveToEx(hdc, 5, 3, NULL);
    RECT rc = {-10, 1, 3, 3};
    FillRect(hdc, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            bool black = x < 3 && y >= 1 && y < 3;
            EXPECT_EQ(GetPixel(hdc, x, y), black ? 0u : 0xFFFFFFu) << x << "," << y;
        }
    }
    POINT pos;
    MoveToEx(hdc, 0, 0, &pos);
    EXPECT_EQ(pos.x, 5);
    EXPECT_EQ(pos.y, 3);
    ReleaseDC(w.Handle(), hdc);
}

// Handed a pen, FillRect fills with the brush the DC has selected, white in a fresh one, and
// the selected pen stays.
TEST(GdiFillRect, PenInPlaceOfBrushFillsWithTheSelectedBrush) {
    Window w(4, 3);
    HDC hdc = GetDC(w.Handle());
    HPEN pen = CreatePen(PS_SOLID, 0, 0x123456);
    HGDIOBJ old = SelectObject(hdc, pen);
    RECT rc = {0, 0, 2, 2};
    FillRect(hdc, &rc, (HBRUSH)GetStockObject(BLACK_PEN));
    MoveToEx(hdc, 0, 2, NULL);
    LineTo(hdc, 4, 2);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            COLORREF expected = y == 2 ? 0x123456u : x < 2 && y < 2 ? 0xFFFFFFu : 0u;
            EXPECT_EQ(GetPixel(hdc, x, y), expected) << x << "," << y;
        }
    }
    DeleteObject(SelectObject(hdc, old));
    ReleaseDC(w.Handle(), hdc);
}

TEST(GdiPixel, OffAreaAndColourValues) {
    Window w(3, 2);
    HDC hdc = GetDC(w.Handle());
    for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, 2}, {0, -1}, {INT_MIN, INT_MAX}}) {
        EXPECT_EQ(GetPixel(hdc, x, y), 0xFFFFFFFFu);
        EXPECT_EQ(SetPixel(hdc, x, y, 0x123456), CLR_INVALID);
    }
    // The high byte decides how the low bytes are read: odd = default palette by the low word.
    struct {
        COLORREF value, shown;
    } colours[] = {{0x00123456, 0x123456}, {0x02123456, 0x123456}, {0x08000000, 0},
                   {0x01000000, 0},        {0x0100000D, 0x0000FF}, {0x01000013, 0xFFFFFF},
                   {0x01000014, 0},        {0x03F80000, 0},        {0x02F80000, 0xF80000}};
    for (auto c : colours) {
        EXPECT_EQ(DisplayColour(c.value), c.shown) << std::hex << c.value;
        SetPixel(hdc, 1, 1, c.value);
        EXPECT_EQ(GetPixel(hdc, 1, 1), c.shown) << std::hex << c.value;
    }
    ReleaseDC(w.Handle(), hdc);
}

// SetPixel returns the colour it has set as the display shows it, in a row already dirty or
// not.
TEST(GdiPixel, ReturnsTheColourShown) {
    Window w(3, 2);
    HDC hdc = GetDC(w.Handle());
    for (COLORREF value : {0x00123456u, 0x02123456u, 0x0100000Du, 0x01000014u, 0x00000000u}) {
        int top, bottom;
        w.Fb().TakeDirty(top, bottom);
        EXPECT_EQ(SetPixel(hdc, 2, 1, value), DisplayColour(value)) << std::hex << value;
        EXPECT_EQ(SetPixel(hdc, 1, 1, value), DisplayColour(value)) << std::hex << value;
    }
    ReleaseDC(w.Handle(), hdc);
}

namespace {

// The rows a presenter would be given now, [top, bottom), or {0, 0} for none.
std::pair<int, int> TakeRows(lumissa::gdi::Framebuffer& fb) {
    int top, bottom;
    fb.TakeDirty(top, bottom);
    return top < bottom ? std::pair{top, bottom} : std::pair{0, 0};
}

// Takes the dirty rows whenever it is called, as the X11 presenter does.
class RowTaker : public lumissa::gdi::DrawHook {
  public:
    explicit RowTaker(lumissa::gdi::Framebuffer& fb) : fb_(fb) {}
    void OnDrawing() override {
        ++calls;
        TakeRows(fb_);
    }
    int calls = 0;

  private:
    lumissa::gdi::Framebuffer& fb_;
};

}  // namespace

// Each look at the dirty rows gets every row a pixel went to since the last look and no other,
// rows that were dirty before the last look included; pixels off the client area mark nothing.
TEST(GdiDirty, SetPixelMarksItsRowsUntilTheyAreTaken) {
    Window w(8, 10);
    HDC hdc = GetDC(w.Handle());
    EXPECT_EQ(TakeRows(w.Fb()), (std::pair{0, 10}));  // a new window is shown whole
    struct Case {
        std::vector<std::pair<int, int>> pixels;
        std::pair<int, int> rows;
    } cases[] = {
        {{}, {0, 0}},
        {{{3, 4}}, {4, 5}},
        {{{3, 4}}, {4, 5}},
        {{{3, 4}, {5, 4}, {0, 6}}, {4, 7}},
        {{{7, 9}, {0, 2}, {1, 5}}, {2, 10}},
        {{{8, 4}, {-1, 4}, {0, 10}, {0, -1}, {INT_MIN, INT_MAX}}, {0, 0}},
        {{{8, 4}, {2, 0}, {7, 4}}, {0, 5}},
    };
    for (const Case& c : cases) {
        for (auto [x, y] : c.pixels)
            SetPixel(hdc, x, y, 0xFFFFFF);
        EXPECT_EQ(TakeRows(w.Fb()), c.rows) << c.pixels.size() << " pixels";
    }
    ReleaseDC(w.Handle(), hdc);
}

// A resized window is to be shown whole, within its new size; a pixel past its new bottom
// row is off the client area.
TEST(GdiDirty, ResizedWindowIsDirtyWithinItsNewSize) {
    Window w(8, 10);
    HDC hdc = GetDC(w.Handle());
    w.ResizeClient(8, 4);
    EXPECT_EQ(SetPixel(hdc, 1, 6, 0xFFFFFF), CLR_INVALID);
    EXPECT_EQ(TakeRows(w.Fb()), (std::pair{0, 4}));
    w.ResizeClient(8, 6);
    EXPECT_EQ(SetPixel(hdc, 1, 5, 0xFFFFFF), 0xFFFFFFu);
    EXPECT_EQ(TakeRows(w.Fb()), (std::pair{0, 6}));
    ReleaseDC(w.Handle(), hdc);
}

// SetPixel counts toward the hook as the other drawing calls do, also once the hook's turn
// has come on a SetPixel; the pixel of that turn is stored all the same.
TEST(GdiDirty, SetPixelCallsBringTheHook) {
    Window w(64, 64);
    RowTaker hook(w.Fb());
    w.Dc().SetHook(&hook);
    HDC hdc = GetDC(w.Handle());
    for (int round = 1; round <= 4; ++round) {
        COLORREF colour = 0x010101u * static_cast<COLORREF>(round);
        for (int i = 0; i < 8192; ++i)
            SetPixel(hdc, i % 64, (i / 64) % 64, colour);
        EXPECT_GE(hook.calls, round);
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ(w.Fb().At(i % 64, i / 64), colour) << i % 64 << "," << i / 64;
    }
    w.Dc().SetHook(nullptr);
    ReleaseDC(w.Handle(), hdc);
}

namespace {

// The picture a fill of black over rc must leave: the one before with rc's pixels black.
std::vector<uint32_t> BlackedOut(const lumissa::gdi::Framebuffer& fb, const RECT& rc) {
    std::vector<uint32_t> picture = fb.Pixels();
    for (int y = std::max<int>(rc.top, 0); y < std::min<int>(rc.bottom, fb.Height()); ++y) {
        for (int x = std::max<int>(rc.left, 0); x < std::min<int>(rc.right, fb.Width()); ++x)
            picture[static_cast<size_t>(y) * fb.Width() + x] = 0;
    }
    return picture;
}

void BlackFill(HDC hdc, RECT rc) {
    FillRect(hdc, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
}

}  // namespace

// A black fill repaints, and shows anew, only the rows and columns that something was drawn
// in since they were last filled black, by any drawing call or by a write to a row of the
// framebuffer; the pixels are those of a fill of every pixel. A drawing shows the rows it
// drew in. Each case starts on a window that was just cleared whole.
TEST(GdiClear, ShowsOnlyTheRowsDrawnSinceTheLastClear) {
    const RECT all = {0, 0, 9, 7};
    struct Case {
        const char* name;
        std::function<void(Window&, HDC)> draw;
        std::pair<int, int> shown;  // the rows the drawing shows
        RECT fill;
        std::pair<int, int> rows;
    } cases[] = {
        {"nothing drawn", [](Window&, HDC) {}, {0, 0}, all, {0, 0}},
        {"a pixel", [](Window&, HDC hdc) { SetPixel(hdc, 3, 2, 0x0000FF); }, {2, 3}, all, {2, 3}},
        {"a black pixel", [](Window&, HDC hdc) { SetPixel(hdc, 8, 6, 0); }, {6, 7}, all, {6, 7}},
        {"pixels off the area",
         [](Window&, HDC hdc) { SetPixel(hdc, 9, 3, 0xFFFFFF); },
         {0, 0},
         all,
         {0, 0}},
        {"a line",
         [](Window&, HDC hdc) {
             MoveToEx(hdc, 1, 1, NULL);
             LineTo(hdc, 7, 5);
         },
         {1, 5},
         all,
         {1, 5}},
        {"a line on from a row drawn in",
         [](Window&, HDC hdc) {
             SetPixel(hdc, 3, 2, 0x0000FF);
             MoveToEx(hdc, 0, 2, NULL);
             LineTo(hdc, 0, 6);
         },
         {2, 6},
         all,
         {2, 6}},
        {"a line from far away",
         [](Window&, HDC hdc) {
             MoveToEx(hdc, -1000000, 3, NULL);
             LineTo(hdc, 4, 3);
         },
         {3, 4},
         all,
         {3, 4}},
        {"an arc",
         [](Window&, HDC hdc) {
             MoveToEx(hdc, 6, 3, NULL);
             AngleArc(hdc, 4, 3, 2, 0.0f, 360.0f);
         },
         {1, 6},
         all,
         {1, 6}},
        {"a coloured fill",
         [](Window& w, HDC) {
             w.Dc().FillRect({2, 4, 5, 6}, 0x00FF00);
         },
         {4, 6},
         all,
         {4, 6}},
        {"a white fill through a pen",
         [](Window&, HDC hdc) {
             RECT rc = {0, 1, 9, 3};
             FillRect(hdc, &rc, (HBRUSH)GetStockObject(BLACK_PEN));
         },
         {1, 3},
         all,
         {1, 3}},
        {"a row written to",
         [](Window& w, HDC) { w.Fb().Row(5)[7] = 0x123456; },
         {0, 0},
         all,
         {5, 6}},
        {"a clear that covers half the rows",
         [&](Window& w, HDC) { w.Dc().FillRect(all, 0xFFFFFF); },
         {0, 7},
         {-3, 4, 20, 30},
         {4, 7}},
        {"a clear of a few columns",
         [](Window& w, HDC) {
             w.Dc().FillRect({0, 2, 9, 4}, 0xFFFFFF);
         },
         {2, 4},
         {3, -1, 5, 9},
         {2, 4}},
        {"a clear of rows not drawn in",
         [](Window&, HDC hdc) { SetPixel(hdc, 0, 0, 0xFFFFFF); },
         {0, 1},
         {0, 2, 9, 7},
         {0, 0}},
        {"a clear of columns not drawn in",
         [](Window& w, HDC hdc) {
             MoveToEx(hdc, 1, 3, NULL);
             LineTo(hdc, 4, 3);
             MoveToEx(hdc, 6, 3, NULL);
             AngleArc(hdc, 4, 3, 2, 0.0f, 360.0f);
             w.Dc().FillRect({2, 4, 5, 6}, 0x00FF00);
         },
         {1, 6},
         {7, 0, 9, 7},
         {0, 0}},
        {"a pixel beside a line in its row",
         [](Window& w, HDC hdc) {
             MoveToEx(hdc, 0, 2, NULL);
             LineTo(hdc, 3, 2);
             w.Fb().MarkDirty(0, 7);  // as an expose does
             SetPixel(hdc, 7, 2, 0xFFFFFF);
         },
         {0, 7},
         {5, 0, 9, 7},
         {2, 3}},
    };
    Window w(9, 7);
    HDC hdc = GetDC(w.Handle());
    HPEN pen = CreatePen(PS_SOLID, 0, 0xFF0000);
    HGDIOBJ old = SelectObject(hdc, pen);
    for (const Case& c : cases) {
        BlackFill(hdc, all);
        TakeRows(w.Fb());
        c.draw(w, hdc);
        EXPECT_EQ(TakeRows(w.Fb()), c.shown) << c.name;
        std::vector<uint32_t> expected = BlackedOut(w.Fb(), c.fill);
        BlackFill(hdc, c.fill);
        EXPECT_EQ(TakeRows(w.Fb()), c.rows) << c.name;
        EXPECT_EQ(w.Fb().Pixels(), expected) << c.name;
    }
    DeleteObject(SelectObject(hdc, old));
    ReleaseDC(w.Handle(), hdc);
}

// Drawings taller than a few rows are cleared in every row they reach, at a height that is
// no multiple of eight.
TEST(GdiClear, ClearsEveryRowOfATallDrawing) {
    const RECT all = {0, 0, 21, 21};
    struct Case {
        const char* name;
        std::function<void(Window&, HDC)> draw;
        std::pair<int, int> rows;
    } cases[] = {
        {"a line",
         [](Window&, HDC hdc) {
             MoveToEx(hdc, 2, 1, NULL);
             LineTo(hdc, 3, 21);
         },
         {1, 21}},
        {"an arc",
         [](Window&, HDC hdc) {
             MoveToEx(hdc, 18, 10, NULL);
             AngleArc(hdc, 10, 10, 8, 0.0f, 360.0f);
         },
         {2, 19}},
        {"a coloured fill",
         [](Window& w, HDC) {
             w.Dc().FillRect({5, 3, 8, 19}, 0xFF);
         },
         {3, 19}},
    };
    Window w(21, 21);
    HDC hdc = GetDC(w.Handle());
    HPEN pen = CreatePen(PS_SOLID, 0, 0xFF0000);
    HGDIOBJ old = SelectObject(hdc, pen);
    for (const Case& c : cases) {
        BlackFill(hdc, all);
        TakeRows(w.Fb());
        c.draw(w, hdc);
        TakeRows(w.Fb());
        BlackFill(hdc, {0, 0, 21, 12});
        BlackFill(hdc, all);
        EXPECT_EQ(TakeRows(w.Fb()), c.rows) << c.name;
        EXPECT_EQ(LitPixels(w), (std::set<std::pair<int, int>>{})) << c.name;
    }
    DeleteObject(SelectObject(hdc, old));
    ReleaseDC(w.Handle(), hdc);
}

// What a fill leaves drawn is drawn on until a later fill blackens it: a part of the area
// that a fill of some columns or some middle rows leaves, pixels drawn again in the rows a
// clear has just shown, a picture kept by a resize. Every clear is traced.
TEST(GdiClear, LaterClearsStillBlackenWhatIsLeft) {
    Window w(9, 7);
    TraceCapture trace;
    HDC hdc = GetDC(w.Handle());
    const RECT all = {0, 0, 9, 7};
    auto clearAll = [&] {
        BlackFill(hdc, all);
        return TakeRows(w.Fb());
    };
    w.Dc().FillRect(all, 0xFFFFFF);
    BlackFill(hdc, {0, 0, 4, 7});
    BlackFill(hdc, {0, 2, 9, 5});
    EXPECT_EQ(clearAll(), (std::pair{0, 7})) << "after fills of some columns and middle rows";
    EXPECT_EQ(LitPixels(w), (std::set<std::pair<int, int>>{}));
    EXPECT_EQ(clearAll(), (std::pair{0, 0}));

    SetPixel(hdc, 2, 3, 0xFFFFFF);
    BlackFill(hdc, all);
    SetPixel(hdc, 2, 3, 0xFFFFFF);  // the row is dirty, and no longer drawn in
    EXPECT_EQ(clearAll(), (std::pair{3, 4})) << "a pixel drawn again after a clear";
    EXPECT_EQ(LitPixels(w), (std::set<std::pair<int, int>>{}));

    HPEN pen = CreatePen(PS_SOLID, 0, 0xFF0000);
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, 1, 3, NULL);
    LineTo(hdc, 8, 3);
    BlackFill(hdc, {0, 0, 3, 7});
    BlackFill(hdc, {6, 0, 9, 7});
    BlackFill(hdc, {4, 0, 5, 7});
    EXPECT_EQ(clearAll(), (std::pair{3, 4})) << "a line cleared in columns";
    EXPECT_EQ(LitPixels(w), (std::set<std::pair<int, int>>{}));
    DeleteObject(SelectObject(hdc, old));

    for (int y : {1, 5, 3})
        SetPixel(hdc, 4, y, 0xFFFFFF);
    BlackFill(hdc, {0, 2, 9, 4});
    TakeRows(w.Fb());
    SetPixel(hdc, 2, 4, 0xFFFFFF);
    SetPixel(hdc, 2, 2, 0xFFFFFF);
    EXPECT_EQ(clearAll(), (std::pair{1, 6})) << "pixels in and between rows drawn whole";
    EXPECT_EQ(LitPixels(w), (std::set<std::pair<int, int>>{}));

    SetPixel(hdc, 1, 1, 0xFFFFFF);
    w.ResizeClient(12, 4);
    w.ResizeClient(12, 8);
    TakeRows(w.Fb());
    BlackFill(hdc, {0, 0, 12, 8});
    EXPECT_EQ(TakeRows(w.Fb()), (std::pair{1, 2})) << "a pixel kept by a resize";
    EXPECT_EQ(LitPixels(w), (std::set<std::pair<int, int>>{}));

    SetPixel(hdc, 1, 5, 0xFFFFFF);
    w.ResizeClient(12, 4);
    w.ResizeClient(12, 8);
    TakeRows(w.Fb());
    BlackFill(hdc, {0, 0, 12, 8});
    EXPECT_EQ(TakeRows(w.Fb()), (std::pair{0, 0})) << "a pixel past a smaller size";
    EXPECT_EQ(LitPixels(w), (std::set<std::pair<int, int>>{}));
    ReleaseDC(w.Handle(), hdc);
    EXPECT_EQ(trace.Calls("FillRect").size(), 14u);
}

// The private device context: the same DC every time, its state kept across ReleaseDC.
TEST(GdiDc, PrivateDcKeepsItsPosition) {
    Window w(10, 10);
    HDC first = GetDC(w.Handle());
    MoveToEx(first, 7, 3, NULL);
    ReleaseDC(w.Handle(), first);
    HDC second = GetDC(w.Handle());
    EXPECT_EQ(first, second);
    POINT pos;
    MoveToEx(second, 0, 0, &pos);
    EXPECT_EQ(pos.x, 7);
    EXPECT_EQ(pos.y, 3);
    ReleaseDC(w.Handle(), second);
    EXPECT_EQ(w.DcBalance(), 0);
    RECT rc;
    GetClientRect(w.Handle(), &rc);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, 10);
    EXPECT_EQ(rc.bottom, 10);
}

TEST(GdiObjects, CountedAndStockNeverDeleted) {
    auto before = CountObjects();
    Window w(4, 4);
    HDC hdc = GetDC(w.Handle());
    HPEN a = CreatePen(PS_SOLID, 0, 1);
    HPEN b = CreatePen(PS_SOLID, 0, 2);
    EXPECT_EQ(CountObjects().live, before.live + 2);
    HGDIOBJ original = SelectObject(hdc, a);
    EXPECT_EQ(SelectObject(hdc, b), static_cast<HGDIOBJ>(a));
    EXPECT_EQ(SelectObject(hdc, original), static_cast<HGDIOBJ>(b));
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    auto after = CountObjects();
    EXPECT_EQ(after.live, before.live);
    EXPECT_EQ(after.created, before.created + 2);
    EXPECT_EQ(after.stockDeletes, before.stockDeletes + 1);
    ReleaseDC(w.Handle(), hdc);
}

TEST(GdiTrace, FixedLineFormat) {
    Window w(4, 4);
    TraceCapture trace;
    HDC hdc = GetDC(w.Handle());
    HPEN pen = CreatePen(PS_SOLID, 0, 0x00FF80FF);
    HGDIOBJ old = SelectObject(hdc, pen);
    SetPixel(hdc, 3, -4, 0x08000000);
    GetPixel(hdc, 1, 2);
    MoveToEx(hdc, -7, 8, NULL);
    LineTo(hdc, 9, 10);
    AngleArc(hdc, 1, 2, 3, 0.0f, 360.0f);
    RECT rc = {0, 0, 4, 4};
    FillRect(hdc, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
    SelectObject(hdc, old);
    DeleteObject(pen);
    ReleaseDC(w.Handle(), hdc);
    std::vector<std::string> expected = {"GetDC",
                                         "CreatePen 0x00FF80FF",
                                         "SelectObject",
                                         "SetPixel 3 -4 0x08000000",
                                         "GetPixel 1 2",
                                         "MoveToEx -7 8",
                                         "LineTo 9 10",
                                         "AngleArc 1 2 3",
                                         "FillRect 0 0 4 4",
                                         "SelectObject",
                                         "DeleteObject",
                                         "ReleaseDC"};
    EXPECT_EQ(trace.lines, expected);
}

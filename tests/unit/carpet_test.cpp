// The Sierpinski carpet: outlines of the smallest squares in digit order, the published
// corners and final position, the pen, and levels and surfaces the show never passes.
#include <gtest/gtest.h>

#include <climits>

#include "fractals.h"
#include "support.h"

using lumissa::gdi::CountObjects;
using lumissa::gdi::Window;
using lumissa::test::PathPoints;
using lumissa::test::Point;
using lumissa::test::TraceCapture;
using lumissa::test::TraceDrawing;

namespace {

const COLORREF kPen = 0x0000D4B8;

// A square's outline as its start corner (bottom left) and its top-right corner.
struct Square {
    Point start, topRight;
    bool operator==(const Square&) const = default;
};

// The squares of one drawing, each checked to be the closed path up, right, down, back.
std::vector<Square> Squares(int width, int height, int level) {
    auto lines =
        TraceDrawing(width, height, [&](HWND hwnd) { DrawSierpinskiCarpet(hwnd, level, kPen); });
    auto p = PathPoints(lines);
    EXPECT_EQ(p.size() % 5, 0u);
    std::vector<Square> squares;
    for (size_t i = 0; i + 4 < p.size(); i += 5) {
        int col0 = p[i].first, row0 = p[i].second;
        int colRight = p[i + 2].first, rowTop = p[i + 2].second;
        std::vector<Point> path(p.begin() + i, p.begin() + i + 5);
        std::vector<Point> outline = {
            {col0, row0}, {col0, rowTop}, {colRight, rowTop}, {colRight, row0}, {col0, row0}};
        EXPECT_EQ(path, outline) << "square " << i / 5;
        squares.push_back({{col0, row0}, {colRight, rowTop}});
    }
    return squares;
}

}  // namespace

TEST(SierpinskiCarpet, FirstLevelsOn1025x769) {
    struct Case {
        int level;
        std::vector<Square> squares;
    } cases[] = {
        {0, {{{128, 768}, {895, 1}}}},
        {1,
         {{{128, 768}, {384, 512}},
          {{128, 512}, {384, 256}},
          {{128, 256}, {384, 0}},
          {{384, 768}, {639, 512}},
          {{384, 256}, {639, 0}},
          {{639, 768}, {895, 512}},
          {{639, 512}, {895, 256}},
          {{639, 256}, {895, 0}}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Squares(1024, 768, c.level), c.squares) << "level " << c.level;
    }
}

// Where the rounding of a stored float shows, on 1025 x 14 at level 2: the top row of square 2
// comes from the narrowed middle row (from y in one step it would be row 8); the right column
// of square 5 from x in one step (from the middle column it would be 510); and the scale
// factor, a little above one third, lifts the top of square 18 to row 0 (an exact third: 1).
TEST(SierpinskiCarpet, CornersRoundedAsStored) {
    auto squares = Squares(1024, 13, 2);
    ASSERT_EQ(squares.size(), 64u);
    EXPECT_EQ(squares[2], (Square{{506, 10}, {507, 9}}));
    EXPECT_EQ(squares[5], (Square{{508, 13}, {509, 11}}));
    EXPECT_EQ(squares[18], (Square{{506, 2}, {507, 0}}));
}

// Index i read in base 8, most significant digit first: each square's eight cells follow one
// another, the first keeping the parent's start corner, all eight within the parent.
TEST(SierpinskiCarpet, EveryLevelOutlinesItsSquaresInDigitOrder) {
    auto parents = Squares(1024, 768, 0);
    for (int level = 1; level <= 5; ++level) {
        auto children = Squares(1024, 768, level);
        ASSERT_EQ(children.size(), 8 * parents.size()) << "level " << level;
        for (size_t j = 0; j < parents.size(); ++j) {
            const Square& p = parents[j];
            EXPECT_EQ(children[8 * j].start, p.start) << "level " << level << " parent " << j;
            for (size_t k = 0; k < 8; ++k) {
                const Square& c = children[8 * j + k];
                EXPECT_TRUE(
                    c.start.first >= p.start.first && c.topRight.first <= p.topRight.first + 1 &&
                    c.start.second <= p.start.second && c.topRight.second >= p.topRight.second - 1)
                    << "level " << level << " square " << 8 * j + k << " outside its parent";
            }
        }
        parents = children;
    }
    EXPECT_EQ(parents.size(), 32768u);
}

// The last square outlined leaves the current position at its start corner, near the top-right
// corner of the outer square: where the next drawing of the show begins.
TEST(SierpinskiCarpet, LastLevelLeavesThePositionAtItsLastSquare) {
    Window window(1024, 768);
    DrawSierpinskiCarpet(window.Handle(), 5, kPen);
    EXPECT_EQ(window.Dc().Position().x, 892);
    EXPECT_EQ(window.Dc().Position().y, 4);
}

TEST(SierpinskiCarpet, OnePenOfTheColourAndNothingLeftBehind) {
    Window window(101, 75);
    auto before = CountObjects();
    TraceCapture trace;
    DrawSierpinskiCarpet(window.Handle(), 2, 0x00123456);
    EXPECT_EQ(trace.Calls("CreatePen"), std::vector<std::string>{"CreatePen 0x00123456"});
    EXPECT_EQ(trace.Calls("DeleteObject").size(), 1u);
    EXPECT_EQ(CountObjects().live, before.live);
    EXPECT_EQ(CountObjects().stockDeletes, before.stockDeletes);
    EXPECT_EQ(window.DcBalance(), 0);
    EXPECT_EQ(window.Dc().Pen(), lumissa::gdi::StockBlackPen()) << "the old pen is not back";
}

// A level beyond the corner table, or negative, makes no call at all.
TEST(SierpinskiCarpet, LevelsOutsideTheTableDrawNothing) {
    for (int level : {6, 7, 32, INT_MAX, -1, INT_MIN}) {
        auto lines =
            TraceDrawing(64, 48, [&](HWND hwnd) { DrawSierpinskiCarpet(hwnd, level, kPen); });
        EXPECT_TRUE(lines.empty()) << "level " << level;
    }
}

// H = 2 gives squares of side 0: every outline collapses to its start corner.
TEST(SierpinskiCarpet, SurfaceTwoRowsHighCollapsesEverySquare) {
    for (int level : {0, 3}) {
        for (const Square& s : Squares(40, 1, level)) {
            EXPECT_EQ(s.topRight, s.start) << "level " << level;
        }
    }
}

// H below 2 wraps the side around: huge squares off the surface. Those, a surface of no width
// and a very wide one still outline every square.
TEST(SierpinskiCarpet, DegenerateSurfaces) {
    struct Case {
        int width, height;
    } cases[] = {{0, 0}, {300, 0}, {0, 1}, {1, 500}, {INT_MAX, 0}, {0, INT_MAX}};
    for (const auto& c : cases) {
        Window window(c.width, c.height);
        TraceCapture trace;
        DrawSierpinskiCarpet(window.Handle(), 5, kPen);
        EXPECT_EQ(trace.Calls("MoveToEx").size(), 32768u) << c.width << "x" << c.height;
        EXPECT_EQ(trace.Calls("LineTo").size(), 4 * 32768u) << c.width << "x" << c.height;
        EXPECT_EQ(window.DcBalance(), 0);
    }
}

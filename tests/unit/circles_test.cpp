// The expanding circles: the circle table drawn from the shared random source, rings that grow
// one pass at a time to full green, one pen per ring, and the current position it leaves.
#include <gtest/gtest.h>

#include <climits>

#include "fractals.h"
#include "support.h"

using lumissa::gdi::CountObjects;
using lumissa::gdi::Window;
using lumissa::test::StepsAhead;
using lumissa::test::StepsBack;
using lumissa::test::TraceCapture;

namespace {

struct Ring {
    int x, y;
    unsigned radius;
    unsigned colour;
    bool operator==(const Ring&) const = default;
};

// The rings of a trace, each with the colour of the pen created just before it; every ring
// must have a pen of its own, selected before and deleted after it.
std::vector<Ring> Rings(const std::vector<std::string>& lines) {
    std::vector<Ring> rings;
    unsigned pen = 0;
    int pending = 0;
    for (const auto& l : lines) {
        Ring r;
        if (std::sscanf(l.c_str(), "CreatePen 0x%X", &pen) == 1) {
            EXPECT_EQ(pending, 0) << "a pen was created before the last one was deleted";
            pending = 1;
        } else if (std::sscanf(l.c_str(), "AngleArc %d %d %u", &r.x, &r.y, &r.radius) == 3) {
            EXPECT_EQ(pending, 1) << "a ring without a pen of its own";
            r.colour = pen;
            rings.push_back(r);
        } else if (l == "DeleteObject") {
            --pending;
        }
        EXPECT_NE(l.rfind("MoveToEx", 0), 0u) << "the circles never move the position";
    }
    EXPECT_EQ(pending, 0);
    return rings;
}

std::vector<Ring> DrawField(Window& window) {
    TraceCapture trace;
    DrawExpandingCircles(window.Handle());
    return Rings(trace.lines);
}

}  // namespace

// From the start state (values 41, 18467, 6334) circle 0 of 1025 x 769 has centre (1, 433) and
// starting shade 50: it is the first ring of every pass until its rim, radius 204, full green.
TEST(ExpandingCircles, FirstCircleOfAProcess) {
    SetSaverRandState(1);
    Window window(1024, 768);
    auto rings = DrawField(window);
    EXPECT_EQ(SaverRandState(), StepsAhead(1, 768)) << "three random values per circle";
    ASSERT_FALSE(rings.empty());
    EXPECT_EQ(rings[0], (Ring{1, 433, 0, 0x00003300}));
    std::vector<Ring> circle0;
    for (const Ring& r : rings) {
        if (r.x == 1 && r.y == 433)
            circle0.push_back(r);
    }
    ASSERT_EQ(circle0.size(), 205u);
    for (unsigned radius = 0; radius <= 204; ++radius) {
        EXPECT_EQ(circle0[radius], (Ring{1, 433, radius, 0x3300 + radius * 0x100}));
    }
    Ring last = rings.back();
    EXPECT_EQ(window.Dc().Position().x, last.x + static_cast<int>(last.radius));
    EXPECT_EQ(window.Dc().Position().y, last.y);
}

// Pass r draws, in the same order, the circles of pass r - 1 that were not yet full green, one
// shade brighter and one pixel larger; the last pass leaves every circle at full green.
TEST(ExpandingCircles, PassesGrowEveryCircleToFullGreen) {
    struct Case {
        int width, height;
    } cases[] = {{1024, 768}, {37, 11}, {0, 0}, {INT_MAX, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        SetSaverRandState(1);
        Window window(c.width, c.height);
        auto before = CountObjects();
        auto rings = DrawField(window);
        EXPECT_EQ(CountObjects().live, before.live);
        EXPECT_EQ(CountObjects().created - before.created, static_cast<long>(rings.size()));
        EXPECT_LE(rings.size(), 65024u);
        EXPECT_EQ(window.DcBalance(), 0);
        EXPECT_EQ(window.Dc().Pen(), lumissa::gdi::StockBlackPen());

        std::vector<Ring> pass;
        size_t i = 0;
        while (i < rings.size() && rings[i].radius == 0)
            pass.push_back(rings[i++]);
        EXPECT_LE(pass.size(), 256u);
        for (const Ring& r : pass) {
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x <= c.width + 1LL && r.y <= c.height + 1LL);
            EXPECT_TRUE(r.colour >= 0x0200 && r.colour <= 0xFF00 && r.colour % 0x100 == 0);
        }
        for (unsigned radius = 1; i < rings.size(); ++radius) {
            std::vector<Ring> next;
            for (const Ring& r : pass) {
                if (r.colour < 0xFF00)
                    next.push_back({r.x, r.y, radius, r.colour + 0x100});
            }
            ASSERT_LE(i + next.size(), rings.size()) << "pass " << radius;
            ASSERT_EQ(std::vector<Ring>(rings.begin() + i, rings.begin() + i + next.size()), next)
                << "pass " << radius;
            i += next.size();
            pass = next;
        }
        for (const Ring& r : pass)
            EXPECT_EQ(r.colour, 0xFF00u) << "a circle stopped short of full green";
    }
}

// A third value of 32767 gives circle 0 shade 255: it is never drawn and joins no line.
TEST(ExpandingCircles, FullShadeCircleIsNeverDrawn) {
    UINT state = StepsBack(32767u << 16, 3);
    SetSaverRandState(state);
    int r1 = SaverRand(), r2 = SaverRand();
    ASSERT_EQ(SaverRand(), 32767);
    SetSaverRandState(state);
    Window window(1024, 768);
    auto rings = DrawField(window);
    int x0 = r1 * 1025 / 32767, y0 = r2 * 769 / 32767;
    for (const Ring& r : rings) {
        EXPECT_FALSE(r.x == x0 && r.y == y0) << "circle 0 drawn at radius " << r.radius;
    }
    size_t firstPass = 0;
    while (firstPass < rings.size() && rings[firstPass].radius == 0)
        ++firstPass;
    EXPECT_EQ(firstPass, 255u);
}

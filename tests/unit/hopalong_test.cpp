// The hopalong attractor: its first points, the hit counts it adds into pixel values, reads
// off the surface, and parameters that drive the orbit to infinity.
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "fractals.h"
#include "support.h"

using lumissa::gdi::Window;
using lumissa::test::Point;
using lumissa::test::TraceCapture;

namespace {

// One step of the drawing as traced: the pixel read and the value written back to it.
struct Hit {
    Point pixel;
    unsigned written;
};

// The read-modify-write pairs of a trace, checked to read and write the same pixel.
std::vector<Hit> Hits(const std::vector<std::string>& lines) {
    std::vector<Hit> hits;
    Point read = {INT_MIN, INT_MIN};
    for (const auto& l : lines) {
        int x, y;
        unsigned colour;
        if (std::sscanf(l.c_str(), "GetPixel %d %d", &x, &y) == 2) {
            read = {x, y};
        } else if (std::sscanf(l.c_str(), "SetPixel %d %d 0x%X", &x, &y, &colour) == 3) {
            EXPECT_EQ(Point(x, y), read) << l;
            hits.push_back({{x, y}, colour});
        }
    }
    return hits;
}

std::vector<Hit> DrawOn(Window& window, float a, float b, float c) {
    TraceCapture trace;
    DrawHopalong(window.Handle(), a, b, c);
    auto hits = Hits(trace.lines);
    EXPECT_EQ(hits.size(), 100000u);
    return hits;
}

}  // namespace

// Centre (512, 384) of 1025 x 769. The show's parameters start with t = 100 and the sign of
// x = 0 taken as +1; with b x - c inside (-1, 1) the radicand truncates to 0 and x' = y.
TEST(Hopalong, FirstPoints) {
    struct Case {
        float a, b, c;
        std::vector<Point> first;
    } cases[] = {
        {16.0f, 24.0f, 100.0f, {{502, 368}, {546, 358}, {511, 402}}},
        {5.0f, 0.0f, 0.5f, {{512, 379}, {517, 379}, {517, 384}, {512, 384}, {512, 379}}},
        {5.0f, 0.0f, -0.9f, {{512, 379}, {517, 379}, {517, 384}, {512, 384}, {512, 379}}},
        {0.0f, 1.0f, -4.0f, {{510, 384}, {513, 382}, {511, 385}}},
    };
    for (const auto& c : cases) {
        Window window(1024, 768);
        auto hits = DrawOn(window, c.a, c.b, c.c);
        for (size_t i = 0; i < c.first.size(); ++i) {
            EXPECT_EQ(hits[i].pixel, c.first[i]) << c.a << "," << c.b << "," << c.c << " #" << i;
        }
    }
}

// Each hit adds 0x4000 to the pixel: n hits show n x 0x4000, so 3 hits are 0x00C000 and 4
// carry into blue, 0x010000. A second call on the same window continues the counts.
TEST(Hopalong, PixelsCountTheirHits) {
    Window window(1024, 768);
    std::map<Point, unsigned> count;
    for (const Hit& h : DrawOn(window, 16.0f, 24.0f, 100.0f)) {
        ++count[h.pixel];
        EXPECT_EQ(h.written, count[h.pixel] * 0x4000u);
    }
    EXPECT_EQ(count.size(), 58610u);
    unsigned most = 0;
    std::map<unsigned, unsigned> colourOf;
    for (auto [pixel, n] : count) {
        most = std::max(most, n);
        colourOf[n] = window.Fb().At(pixel.first, pixel.second);
        EXPECT_EQ(colourOf[n], n * 0x4000u);
    }
    EXPECT_EQ(most, 30u);
    EXPECT_EQ(colourOf[3], 0x00C000u);
    EXPECT_EQ(colourOf[4], 0x010000u);

    DrawOn(window, 16.0f, 24.0f, 100.0f);
    for (auto [pixel, n] : count) {
        EXPECT_EQ(window.Fb().At(pixel.first, pixel.second), 2 * n * 0x4000u);
    }
}

// The figure keeps its size on a small window: points off the surface read 0xFFFFFFFF, write
// 0x00003FFF and change nothing.
TEST(Hopalong, PointsOffTheSurface) {
    Window window(101, 75);
    std::map<Point, unsigned> count;
    int off = 0;
    for (const Hit& h : DrawOn(window, 16.0f, 24.0f, 100.0f)) {
        auto [x, y] = h.pixel;
        if (x < 0 || x >= 101 || y < 0 || y >= 75) {
            ++off;
            EXPECT_EQ(h.written, 0x00003FFFu);
        } else {
            EXPECT_EQ(h.written, ++count[h.pixel] * 0x4000u);
        }
    }
    EXPECT_GT(off, 50000) << "most points lie off a small window";
    for (int y = 0; y < 75; ++y) {
        for (int x = 0; x < 101; ++x)
            EXPECT_EQ(window.Fb().At(x, y), count[Point(x, y)] * 0x4000u) << x << "," << y;
    }
}

// Parameters whose orbit leaves the range of int and float: truncation gives INT_MIN, the
// radicand's magnitude wraps, its root is NaN, and the points fall off the surface.
TEST(Hopalong, RunawayParameters) {
    struct Case {
        float a, b, c;
    } cases[] = {{1e9f, 1e30f, 0.0f}, {3e38f, 3e38f, -3e38f}, {0.0f, 0.0f, 3e38f}};
    for (const auto& c : cases) {
        Window window(0, 0);
        auto hits = DrawOn(window, c.a, c.b, c.c);
        EXPECT_EQ(hits.back().pixel, Point(INT_MIN, INT_MIN)) << c.a << "," << c.b << "," << c.c;
        EXPECT_EQ(window.DcBalance(), 0);
    }
}

// The show's timeline from the render tool: every tick of two cycles against the scene table.
#include <gtest/gtest.h>

#include <cstdio>

#include "tool.h"

using lumissa::test::ReadFile;
using lumissa::test::RunTool;
using lumissa::test::TempDir;

namespace {

struct Tick {
    int scene;
    std::string call;
    long delay;
};

// The scene table, written out independently of the scheduler: one entry per tick.
std::vector<Tick> ExpectedCycle() {
    std::vector<Tick> ticks;
    auto levels = [&](int scene, const char* name, const char* colour, int from, int to, long step,
                      long last) {
        for (int level = from; level <= to; ++level) {
            char call[80];
            std::snprintf(call, sizeof call, "%s %d %s", name, level, colour);
            ticks.push_back({scene, call, level == to ? last : step});
        }
    };
    ticks.push_back({0, "DrawJuliaSet", 10000});
    levels(1, "DrawDragonCurve", "0x00FF80FF", 0, 18, 2000, 5000);
    levels(2, "DrawKochCurve", "0x0000FFFF", 0, 6, 2000, 5000);
    ticks.push_back({3, "DrawMandelbrotSet", 10000});
    levels(4, "DrawKochDiamond", "0x00FF00FF", 0, 5, 2000, 5000);
    for (int d = 1; d <= 8; ++d)
        ticks.push_back({5, "DrawMoireRings " + std::to_string(d), d == 8 ? 5000 : 2000});
    ticks.push_back({6, "DrawBarnsleyFern", 10000});
    ticks.push_back({7, "DrawHopalong 16 24 100", 10000});
    levels(8, "DrawThueMorseWalk", "0x0000FF00", 2, 18, 500, 5000);
    levels(9, "DrawSierpinskiTriangle", "0x00FF00E9", 0, 9, 2000, 10000);
    levels(10, "DrawSierpinskiCarpet", "0x0000D4B8", 0, 5, 2000, 10000);
    ticks.push_back({11, "DrawExpandingCircles", 10000});
    ticks.push_back({12, "-", 100});
    return ticks;
}

}  // namespace

TEST(Timeline, TwoCyclesFollowTheSceneTable) {
    TempDir dir;
    auto path = (dir / "timeline.txt").string();
    auto result = RunTool({"--show", "--cycles", "2", "--size", "64x48", "--timeline", path});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<Tick> expected = ExpectedCycle();
    ASSERT_EQ(expected.size(), 79u);
    std::istringstream lines(ReadFile(path));
    std::string line;
    long time = 100;
    size_t n = 0;
    while (std::getline(lines, line)) {
        const Tick& want = expected[n % 79];
        char buf[128];
        std::snprintf(buf, sizeof buf, "%ld\t%d\t%s\t%ld", time, want.scene, want.call.c_str(),
                      want.delay);
        EXPECT_EQ(line, buf) << "tick " << n;
        time += want.delay;
        ++n;
    }
    EXPECT_EQ(n, 158u);
    EXPECT_EQ(time - 100, 2 * 203100);
}

// The show's timeline from the render tool: every tick of two cycles against the scene table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "scene_table.h"
#include "tool.h"

using lumissa::test::CycleMs;
using lumissa::test::ExpectedCycle;
using lumissa::test::ReadFile;
using lumissa::test::RunTool;
using lumissa::test::TempDir;
using lumissa::test::Tick;

TEST(Timeline, TwoCyclesFollowTheSceneTable) {
    TempDir dir;
    auto path = (dir / "timeline.txt").string();
    auto result = RunTool({"--show", "--cycles", "2", "--size", "64x48", "--timeline", path});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<Tick> expected = ExpectedCycle();
    std::istringstream lines(ReadFile(path));
    std::string line;
    long time = 100;
    long lastTime = -1;
    size_t n = 0;
    while (std::getline(lines, line)) {
        const Tick& want = expected[n % expected.size()];
        char buf[128];
        std::snprintf(buf, sizeof buf, "%ld\t%d\t%s\t%ld", time, want.scene, want.call.c_str(),
                      want.delay);
        EXPECT_EQ(line, buf) << "tick " << n;
        lastTime = std::atol(line.c_str());
        time += want.delay;
        ++n;
    }
    EXPECT_EQ(n, 2 * expected.size());
    // The second cycle's restart tick, as the timeline writes its time.
    EXPECT_EQ(lastTime, 2 * CycleMs());
}

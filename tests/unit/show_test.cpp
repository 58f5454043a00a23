// Whole show cycles on the headless host: what carries from one drawing to the next (the
// shared random source, the device context's current position), what changes from one cycle
// to the next, and that a show leaves no object behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fractals.h"
#include "host/headless/headless.h"
#include "saver.h"
#include "scene_table.h"
#include "support.h"

using lumissa::gdi::CountObjects;
using lumissa::gdi::Window;
using lumissa::host::HeadlessSaver;
using lumissa::test::DrawingsPerCycle;
using lumissa::test::SceneOf;
using lumissa::test::StepsAhead;

namespace {

const int kTicksPerCycle = lumissa::test::TicksPerCycle();  // the drawings and the restart
const int kFernScene = SceneOf("DrawBarnsleyFern"), kCarpetScene = SceneOf("DrawSierpinskiCarpet"),
          kCirclesScene = SceneOf("DrawExpandingCircles"),
          kRestartScene = lumissa::test::kRestartScene;

uint64_t Hash(Window& window) {
    uint64_t h = 14695981039346656037ull;
    for (uint32_t p : window.Fb().Pixels())
        h = (h ^ p) * 1099511628211ull;
    return h;
}

// One drawing step of the show: its scene, its picture, and the state it started from.
struct Frame {
    int scene;
    uint64_t picture;
    UINT randBefore;
    POINT positionBefore;
};

// Watches a drawing for its first ring: the pen colour of that ring, and the colour of one
// pixel once the ring's straight line has been drawn.
class FirstRingProbe : public lumissa::gdi::TraceSink {
  public:
    FirstRingProbe(Window& window, POINT pixel) : window_(window), pixel_(pixel) {
        lumissa::gdi::SetTraceSink(this);
    }
    ~FirstRingProbe() override { lumissa::gdi::SetTraceSink(nullptr); }
    void Line(const char* text, size_t length) override {
        std::string line(text, length);
        if (arcSeen_ && !done_) {
            pixelAfter = window_.Fb().At(pixel_.x, pixel_.y);
            done_ = true;
        }
        if (!arcSeen_ && std::sscanf(line.c_str(), "CreatePen 0x%X", &pen) == 1)
            pixelBefore = window_.Fb().At(pixel_.x, pixel_.y);
        arcSeen_ = arcSeen_ || line.rfind("AngleArc", 0) == 0;
    }
    unsigned pen = 0, pixelBefore = 0, pixelAfter = 0;

  private:
    Window& window_;
    POINT pixel_;
    bool arcSeen_ = false, done_ = false;
};

// Two cycles of the show at 1024 x 768, from the process's start state.
struct TwoCycles {
    unsigned firstRingPen, startPixelBefore, startPixelAfter;
    std::vector<Frame> frames[2];
    UINT randAfter[2];
    long liveBefore, liveAfter, created, stockDeletes;
    int dcBalance;
};

TwoCycles RunTwoCycles() {
    TwoCycles run{};
    SetSaverRandState(1);
    auto before = CountObjects();
    HeadlessSaver saver(1024, 768);
    for (int cycle = 0; cycle < 2; ++cycle) {
        for (int tick = 0; tick < kTicksPerCycle; ++tick) {
            Frame f = {nScene, 0, SaverRandState(), saver.Window().Dc().Position()};
            if (cycle == 0 && f.scene == kCirclesScene) {
                FirstRingProbe probe(saver.Window(), {892, 4});
                EXPECT_TRUE(saver.Tick());
                run.firstRingPen = probe.pen;
                run.startPixelBefore = probe.pixelBefore;
                run.startPixelAfter = probe.pixelAfter;
            } else {
                EXPECT_TRUE(saver.Tick());
            }
            if (f.scene == kRestartScene)
                continue;
            f.picture = Hash(saver.Window());
            run.frames[cycle].push_back(f);
        }
        run.randAfter[cycle] = SaverRandState();
    }
    saver.Close();
    auto after = CountObjects();
    run.liveBefore = before.live;
    run.liveAfter = after.live;
    run.created = after.created - before.created;
    run.stockDeletes = after.stockDeletes - before.stockDeletes;
    run.dcBalance = saver.Window().DcBalance();
    return run;
}

class Show : public testing::Test {
  protected:
    static void SetUpTestSuite() { run = new TwoCycles(RunTwoCycles()); }
    static void TearDownTestSuite() { delete run; }
    static TwoCycles* run;
};

TwoCycles* Show::run = nullptr;

}  // namespace

// The fern draws 196607 values and the circle field 768: 197375 per cycle, nobody else.
TEST_F(Show, RandomSourceAdvancesByOneFernAndOneFieldPerCycle) {
    EXPECT_EQ(run->randAfter[0], StepsAhead(1, 197375));
    EXPECT_EQ(run->randAfter[1], StepsAhead(1, 2 * 197375));
    const UINT afterFern = StepsAhead(1, 196607);
    for (const Frame& f : run->frames[0]) {
        EXPECT_EQ(f.randBefore, f.scene <= kFernScene ? 1u : afterFern) << "scene " << f.scene;
    }
}

// Every picture of the second cycle is the first cycle's, except the fern and the circles.
TEST_F(Show, SecondCycleRedrawsOnlyTheFernAndTheCircles) {
    const size_t drawings = DrawingsPerCycle();
    ASSERT_EQ(run->frames[0].size(), drawings);
    ASSERT_EQ(run->frames[1].size(), drawings);
    for (size_t i = 0; i < drawings; ++i) {
        const Frame& a = run->frames[0][i];
        const Frame& b = run->frames[1][i];
        ASSERT_EQ(a.scene, b.scene);
        if (a.scene == kFernScene || a.scene == kCirclesScene) {
            EXPECT_NE(a.picture, b.picture) << "frame " << i + 1 << ", scene " << a.scene;
        } else {
            EXPECT_EQ(a.picture, b.picture) << "frame " << i + 1 << ", scene " << a.scene;
        }
    }
}

// The circles follow the carpet at level 5 and take their first line from its last corner:
// the cleared pixel there takes the first ring's colour as soon as that ring is drawn.
TEST_F(Show, CirclesStartWhereTheCarpetEnded) {
    const auto& frames = run->frames[0];
    ASSERT_EQ(frames.back().scene, kCirclesScene);
    ASSERT_EQ(frames[frames.size() - 2].scene, kCarpetScene);
    EXPECT_EQ(frames.back().positionBefore.x, 892);
    EXPECT_EQ(frames.back().positionBefore.y, 4);
    EXPECT_EQ(run->startPixelBefore, 0u);
    EXPECT_NE(run->firstRingPen, 0u);
    EXPECT_EQ(run->startPixelAfter, run->firstRingPen);
}

TEST_F(Show, NothingLeftBehind) {
    EXPECT_GT(run->created, 0);
    EXPECT_EQ(run->liveAfter, run->liveBefore) << "a pen outlived the show";
    EXPECT_EQ(run->stockDeletes, 0);
    EXPECT_EQ(run->dcBalance, 0);
}

// A whole cycle on surfaces of no size, one pixel, and odd slivers.
TEST(ShowOddSizes, WholeCycleLeavesNothingBehind) {
    struct Case {
        int width, height;
    } cases[] = {{0, 0}, {1, 1}, {2, 9}, {97, 13}, {5, 120}};
    for (const auto& c : cases) {
        SetSaverRandState(1);
        auto before = CountObjects();
        {
            HeadlessSaver saver(c.width, c.height);
            for (int tick = 0; tick < kTicksPerCycle; ++tick)
                EXPECT_TRUE(saver.Tick());
            EXPECT_EQ(nScene, 0) << "the cycle ends with the restart";
            EXPECT_EQ(saver.Close(), 0);
            EXPECT_EQ(saver.Window().DcBalance(), 0);
        }
        EXPECT_EQ(SaverRandState(), StepsAhead(1, 197375));
        EXPECT_EQ(CountObjects().live, before.live) << c.width << "x" << c.height;
        EXPECT_EQ(CountObjects().stockDeletes, before.stockDeletes);
    }
}

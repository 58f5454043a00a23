// Whole show cycles on the virtual clock at degenerate and extreme client sizes: empty, one
// pixel, one row or column, odd, the usual screens, and a strip wider than the moiré rings'
// square sums are meant for. Every tick must leave the device context as it found it (no pen
// alive, the stock pen selected, no stock object deleted, only the scheduler's own DC taken),
// and the show must keep its pace and its random sequence whatever the size.
#include <gtest/gtest.h>

#include <scrnsave.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "fractals.h"
#include "host/headless/headless.h"
#include "saver.h"
#include "scene_table.h"
#include "support.h"

using lumissa::gdi::CountObjects;
using lumissa::gdi::ObjectCounts;
using lumissa::gdi::StockBlackPen;
using lumissa::host::HeadlessSaver;
using lumissa::test::TraceCapture;

namespace {

struct ClientSize {
    int width;
    int height;
};

void PrintTo(const ClientSize& size, std::ostream* os) {
    *os << size.width << "x" << size.height;
}

// Two cycles, so that the second starts from what the first leaves behind: the current
// position, the random source and the picture.
constexpr int kCycles = 2;

// What a cycle takes: its ticks, scene by scene and in all, and its delays; the restart tick
// of cycle c comes at c times those.
constexpr auto kTicksPerScene = lumissa::test::TicksPerScene();
constexpr int kTicksPerCycle = lumissa::test::TicksPerCycle();
constexpr int64_t kCycleMs = lumissa::test::CycleMs();
// The fern draws 196607 random values and the circle field 768, at every size.
constexpr UINT kRandPerCycle = 196607 + 768;

using lumissa::test::SceneOf;
constexpr int kSceneJulia = SceneOf("DrawJuliaSet");
constexpr int kSceneMandelbrot = SceneOf("DrawMandelbrotSet");
constexpr int kSceneMoire = SceneOf("DrawMoireRings");
constexpr int kSceneFern = SceneOf("DrawBarnsleyFern");
constexpr int kSceneRestart = lumissa::test::kRestartScene;

UINT AdvanceRandState(UINT state, UINT steps) {
    for (UINT i = 0; i < steps; ++i)
        state = state * 214013u + 2531011u;
    return state;
}

bool AllBlack(const lumissa::gdi::Framebuffer& fb) {
    for (uint32_t p : fb.Pixels()) {
        if (p != 0)
            return false;
    }
    return true;
}

// What is known of the picture after a scene's step at any size: the Julia set's top-left
// pixel escapes at once (black), the Mandelbrot set's after one step (0x00080000), the moiré
// rings' corner is black; a fern on a surface under 10 rows has scale 0 and plots every point
// on row H, below the client area, so its freshly cleared window stays black.
void CheckScenePicture(int scene, HeadlessSaver& saver) {
    const auto& fb = saver.Window().Fb();
    if (fb.Width() == 0 || fb.Height() == 0) {
        EXPECT_TRUE(fb.Pixels().empty());
        return;
    }
    switch (scene) {
        case kSceneJulia:
        case kSceneMoire: EXPECT_EQ(fb.At(0, 0), 0u); break;
        case kSceneMandelbrot: EXPECT_EQ(fb.At(0, 0), 0x00080000u); break;
        case kSceneFern:
            if (fb.Height() + 1 < 10) {
                EXPECT_TRUE(AllBlack(fb));
            }
            break;
        default: break;
    }
}

// Runs one tick and checks that the drawing left the device context balanced. Returns the
// scene whose step ran.
int TickChecked(HeadlessSaver& saver, const ObjectCounts& before) {
    int scene = nScene;
    auto& window = saver.Window();
    if (scene == kSceneRestart) {
        std::vector<uint32_t> picture = window.Fb().Pixels();
        TraceCapture trace;
        EXPECT_TRUE(saver.Tick());
        EXPECT_TRUE(trace.lines.empty()) << "the restart scene draws nothing";
        EXPECT_EQ(window.Fb().Pixels(), picture);
    } else {
        EXPECT_TRUE(saver.Tick());
    }
    ObjectCounts after = CountObjects();
    EXPECT_EQ(after.live, before.live) << "a pen outlived its drawing";
    EXPECT_EQ(after.stockDeletes, before.stockDeletes) << "a stock object was deleted";
    EXPECT_EQ(window.Dc().Pen(), StockBlackPen()) << "the old pen was not selected back";
    EXPECT_EQ(window.DcBalance(), 1) << "only the scheduler's own DC may be held";
    CheckScenePicture(scene, saver);
    return scene;
}

class DegenerateShow : public ::testing::TestWithParam<ClientSize> {};

TEST_P(DegenerateShow, WholeCyclesLeaveNothingBehind) {
    const ClientSize size = GetParam();
    const ObjectCounts before = CountObjects();
    const UINT randStart = SaverRandState();
    HeadlessSaver saver(size.width, size.height);
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        std::array<int, lumissa::test::kSceneCount> ticks = {};
        for (int i = 0; i < kTicksPerCycle; ++i) {
            SCOPED_TRACE("cycle " + std::to_string(cycle) + ", scene " + std::to_string(nScene) +
                         ", level " + std::to_string(nLevel));
            int scene = TickChecked(saver, before);
            ASSERT_GE(scene, 0);
            ASSERT_LT(scene, lumissa::test::kSceneCount);
            ++ticks[scene];
            if (HasFailure())
                return;  // one broken tick says enough
        }
        EXPECT_EQ(ticks, kTicksPerScene) << "cycle " << cycle;
        EXPECT_EQ(nScene, 0);
        EXPECT_EQ(nLevel, 0);
        EXPECT_EQ(saver.Now(), cycle * kCycleMs);
        EXPECT_EQ(saver.GetHost().NextTimerDue(), cycle * kCycleMs + 100);
        EXPECT_EQ(SaverRandState(), AdvanceRandState(randStart, cycle * kRandPerCycle));
    }
    EXPECT_EQ(saver.Close(), 0);
    EXPECT_EQ(saver.Window().DcBalance(), 0);
    EXPECT_EQ(saver.GetHost().NextTimerDue(), -1);
    EXPECT_EQ(CountObjects().live, before.live);
    EXPECT_EQ(CountObjects().stockDeletes, before.stockDeletes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DegenerateShow,
                         ::testing::Values(ClientSize{0, 0}, ClientSize{1, 1}, ClientSize{1, 2},
                                           ClientSize{2, 1}, ClientSize{7, 3}, ClientSize{153, 112},
                                           ClientSize{1024, 768}, ClientSize{1920, 1080},
                                           ClientSize{40000, 16}),
                         [](const ::testing::TestParamInfo<ClientSize>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace

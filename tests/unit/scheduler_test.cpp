// The show scheduler on the headless host: creation, failure paths, stray ticks, the clear.
#include <gtest/gtest.h>

#include <scrnsave.h>

#include "host/headless/headless.h"
#include "saver.h"
#include "scene_table.h"
#include "support.h"

using lumissa::host::HeadlessSaver;
using lumissa::host::HostObserver;
using lumissa::test::TraceCapture;

namespace {

struct TimerLog : HostObserver {
    void OnTimerArmed(UINT delay) override { armed.push_back(delay); }
    void OnTimerKilled() override { ++killed; }
    std::vector<UINT> armed;
    int killed = 0;
};

}  // namespace

TEST(Scheduler, CreationTakesTheDcAndArmsTheFirstTick) {
    HeadlessSaver saver(32, 24);
    EXPECT_EQ(hdcSaver, GetDC(saver.Window().Handle()));
    ReleaseDC(saver.Window().Handle(), hdcSaver);
    EXPECT_EQ(rcSaver.right, 32);
    EXPECT_EQ(rcSaver.bottom, 24);
    EXPECT_EQ(nScene, 0);
    EXPECT_EQ(nLevel, 0);
    EXPECT_NE(idTimer, 0u);
    EXPECT_EQ(saver.GetHost().NextTimerDue(), 100);
    EXPECT_EQ(saver.Close(), 0);
    EXPECT_EQ(saver.Window().DcBalance(), 0);
}

// A failed arming leaves idTimer 0: no tick comes, and WM_DESTROY does not stop a timer.
TEST(Scheduler, FailedArmingStopsTheShow) {
    for (int failAt : {0, 1, 3}) {
        lumissa::host::VirtualClock clock;
        lumissa::host::Host host(clock);
        TimerLog log;
        host.SetObserver(&log);
        host.FailNextArmings(failAt == 0 ? 1 : 0);
        host.CreateSaverWindow(16, 12, false);
        int ticks = 0;
        while (host.NextTimerDue() >= 0 && ticks < 10) {
            clock.Set(host.NextTimerDue());
            if (ticks + 1 == failAt)
                host.FailNextArmings(1);
            host.DispatchDueTimer();
            ++ticks;
        }
        EXPECT_EQ(ticks, failAt) << "failing arming " << failAt;
        EXPECT_EQ(idTimer, 0u);
        int killedBefore = log.killed;
        host.DestroySaverWindow();
        EXPECT_EQ(log.killed, killedBefore) << "WM_DESTROY stopped a timer that was not armed";
        EXPECT_EQ(host.Saver()->DcBalance(), 0);
        EXPECT_TRUE(host.QuitPosted());
    }
}

TEST(Scheduler, DestroyMidSceneStopsTimerAndReleasesDc) {
    HeadlessSaver saver(16, 12);
    TimerLog log;
    saver.GetHost().SetObserver(&log);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(saver.Tick());
    ASSERT_EQ(nScene, 1);
    ASSERT_EQ(nLevel, 3);
    EXPECT_EQ(log.killed, 4);  // every step stops the timer before it draws
    EXPECT_EQ(saver.Close(), 0);
    EXPECT_EQ(log.killed, 5);
    EXPECT_EQ(saver.GetHost().NextTimerDue(), -1);
    EXPECT_EQ(saver.Window().DcBalance(), 0);
    TraceCapture trace;
    EXPECT_FALSE(saver.Tick());
    EXPECT_TRUE(trace.lines.empty());
    saver.GetHost().SetObserver(nullptr);
}

TEST(Scheduler, AnyTimerIdentifierRunsOneStep) {
    HeadlessSaver saver(8, 6);
    TimerLog log;
    saver.GetHost().SetObserver(&log);
    saver.GetHost().Send(WM_TIMER, 12345, 0);
    EXPECT_EQ(nScene, 1);
    saver.GetHost().Send(WM_TIMER, 0, 0);
    EXPECT_EQ(nScene, 1);
    EXPECT_EQ(nLevel, 1);
    EXPECT_EQ(log.armed, (std::vector<UINT>{10000, 2000}));
    saver.GetHost().SetObserver(nullptr);
}

// A scene number outside 0 to 12 runs nothing and arms nothing.
TEST(Scheduler, SceneOutOfRangeRunsNothing) {
    for (int scene : {13, -1, 1000}) {
        HeadlessSaver saver(8, 6);
        TimerLog log;
        saver.GetHost().SetObserver(&log);
        nScene = scene;
        TraceCapture trace;
        EXPECT_EQ(saver.GetHost().Send(WM_TIMER, 0, 0), 0);
        EXPECT_TRUE(trace.lines.empty()) << scene;
        EXPECT_TRUE(log.armed.empty()) << scene;
        EXPECT_EQ(nScene, scene);
        saver.GetHost().SetObserver(nullptr);
    }
}

// The clear covers the rectangle taken at creation, even after a resize, and keeps the
// current position. It paints with the black brush: a pen in its place fills with the DC's
// white brush, as the platform's FillRect does.
TEST(Scheduler, ClearUsesTheCreationRectangle) {
    HeadlessSaver saver(20, 10);
    HWND hwnd = saver.Window().Handle();
    saver.Window().ResizeClient(30, 15);
    HDC hdc = GetDC(hwnd);
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 30; ++x)
            SetPixel(hdc, x, y, 0xFFFFFF);
    }
    MoveToEx(hdc, 25, 12, NULL);
    TraceCapture trace;
    ClearSaver(hwnd);
    EXPECT_EQ(trace.Calls("FillRect"), (std::vector<std::string>{"FillRect 0 0 20 10"}));
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 30; ++x) {
            EXPECT_EQ(GetPixel(hdc, x, y), x < 20 && y < 10 ? 0u : 0xFFFFFFu) << x << "," << y;
        }
    }
    POINT pos;
    MoveToEx(hdc, 0, 0, &pos);
    EXPECT_EQ(pos.x, 25);
    EXPECT_EQ(pos.y, 12);
    ReleaseDC(hwnd, hdc);
}

// A scene that clears paints the creation rectangle black before its renderer takes the DC;
// the others go straight to the drawing, over the last picture.
TEST(Scheduler, ClearsExactlyTheScenesThatClear) {
    HeadlessSaver saver(20, 10);
    for (const lumissa::test::Tick& tick : lumissa::test::ExpectedCycle()) {
        ASSERT_EQ(nScene, tick.scene);
        TraceCapture trace;
        ASSERT_TRUE(saver.Tick());
        bool cleared = !trace.lines.empty() && trace.lines[0] == "FillRect 0 0 20 10";
        EXPECT_EQ(cleared, lumissa::test::kScenes[tick.scene].clears) << tick.call;
    }
    EXPECT_EQ(saver.Close(), 0);
}

TEST(Scheduler, AdvanceLevelCountsToTheLimit) {
    nScene = 4;
    nLevel = 0;
    std::vector<int> delays;
    for (int i = 0; i < 6; ++i)
        delays.push_back(AdvanceLevel(6, 2000, 5000));
    EXPECT_EQ(delays, (std::vector<int>{2000, 2000, 2000, 2000, 2000, 5000}));
    EXPECT_EQ(nLevel, 0);
    EXPECT_EQ(nScene, 5);
}

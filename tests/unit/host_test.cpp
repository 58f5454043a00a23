// The host's closing rule, as DefScreenSaverProc applies it: which input and activation
// messages end a full-screen saver, and that a preview ignores them.
#include <gtest/gtest.h>

#include <scrnsave.h>

#include <vector>

#include "host/closing.h"
#include "host/headless/headless.h"

using lumissa::host::HeadlessSaver;
using lumissa::host::PointerParam;

namespace {

struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

Message Move(int x, int y) {
    return {WM_MOUSEMOVE, 0, PointerParam(x, y)};
}

}  // namespace

// Motion counts as horizontal plus vertical distance from the first position seen.
TEST(HostClosing, InputAndActivation) {
    const struct {
        const char* what;
        bool preview;
        std::vector<Message> messages;
        bool closes;
    } cases[] = {
        {"motion of 0, then 4 pixels", false, {Move(40, 30), Move(40, 30), Move(43, 29)}, false},
        {"motion of 5 pixels", false, {Move(40, 30), Move(43, 32)}, true},
        {"key", false, {{WM_KEYDOWN, 'A', 0}}, true},
        {"application deactivated", false, {{WM_ACTIVATEAPP, FALSE, 0}}, true},
        {"application activated", false, {{WM_ACTIVATEAPP, TRUE, 0}}, false},
        {"key in a preview", true, {{WM_KEYDOWN, 'A', 0}}, false},
    };
    for (const auto& c : cases) {
        HeadlessSaver saver(16, 12, c.preview);
        for (const Message& m : c.messages)
            saver.GetHost().Send(m.message, m.wParam, m.lParam);
        EXPECT_EQ(saver.GetHost().QuitPosted(), c.closes) << c.what;
    }
}

// The rule itself, as every back end applies it: message by message, with the pointer's
// screen position for motion.
TEST(CloseRule, MessagesAndDistances) {
    struct Step {
        UINT message;
        WPARAM wParam;
        int x, y;
    };
    const struct {
        const char* what;
        std::vector<Step> steps;  // only the last may close
        bool closes;
    } cases[] = {
        {"key", {{WM_KEYDOWN, 'Q', 0, 0}}, true},
        {"system key", {{WM_SYSKEYDOWN, 'X', 0, 0}}, true},
        {"left button", {{WM_LBUTTONDOWN, 0, 0, 0}}, true},
        {"right button", {{WM_RBUTTONDOWN, 0, 0, 0}}, true},
        {"middle button", {{WM_MBUTTONDOWN, 0, 0, 0}}, true},
        {"side button", {{WM_XBUTTONDOWN, 0, 0, 0}}, true},
        {"power event", {{WM_POWERBROADCAST, 0, 0, 0}}, true},
        {"deactivated", {{WM_ACTIVATE, WA_INACTIVE, 0, 0}}, true},
        {"activated", {{WM_ACTIVATE, 1, 0, 0}}, false},
        {"application deactivated", {{WM_ACTIVATEAPP, FALSE, 0, 0}}, true},
        {"application activated", {{WM_ACTIVATEAPP, TRUE, 0, 0}}, false},
        {"key released", {{WM_KEYUP, 'Q', 0, 0}}, false},
        {"button released", {{WM_LBUTTONUP, 0, 0, 0}}, false},
        {"first position only", {{WM_MOUSEMOVE, 0, 900, 700}}, false},
        {"4 pixels", {{WM_MOUSEMOVE, 0, 10, 10}, {WM_MOUSEMOVE, 0, 12, 8}}, false},
        {"5 pixels", {{WM_MOUSEMOVE, 0, 10, 10}, {WM_MOUSEMOVE, 0, 7, 12}}, true},
        {"5 pixels up", {{WM_MOUSEMOVE, 0, 10, 10}, {WM_MOUSEMOVE, 0, 10, 5}}, true},
        {"back within 4",
         {{WM_MOUSEMOVE, 0, 10, 10}, {WM_MOUSEMOVE, 0, 14, 10}, {WM_MOUSEMOVE, 0, 6, 10}},
         false},
        {"negative positions", {{WM_MOUSEMOVE, 0, -3, -2}, {WM_MOUSEMOVE, 0, 0, -1}}, false},
    };
    for (const auto& c : cases) {
        lumissa::host::CloseRule rule;
        bool closed = false;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            closed = rule.Closes(s.message, s.wParam, s.x, s.y);
            if (i + 1 < c.steps.size())
                ASSERT_FALSE(closed) << c.what << ", step " << i;
        }
        EXPECT_EQ(closed, c.closes) << c.what;
    }
}

// A start given before the first motion is where distances count from.
TEST(CloseRule, GivenStart) {
    lumissa::host::CloseRule rule;
    rule.StartPointerAt(100, 100);
    EXPECT_FALSE(rule.Closes(WM_MOUSEMOVE, 0, 103, 101));
    EXPECT_TRUE(rule.Closes(WM_MOUSEMOVE, 0, 105, 100));
}

// A new client size starts the show again in a window made anew: its first picture is the one
// a fresh saver of that size shows, 100 ms later, and the old window's timer is gone.
TEST(HostRestart, NewSizeStartsTheShowAgain) {
    HeadlessSaver saver(40, 30);
    ASSERT_TRUE(saver.Tick());  // the Julia set
    ASSERT_TRUE(saver.Tick());  // the dragon's first level
    int64_t restartedAt = saver.Now();
    struct : lumissa::gdi::DrawHook {
        void OnDrawing() override {}
    } hook;
    saver.Window().Dc().SetHook(&hook);
    auto* window = saver.GetHost().RestartSaverWindow(21, 13);
    EXPECT_EQ(window->Dc().Hook(), &hook);  // the back end's hook goes with the new window
    window->Dc().SetHook(nullptr);
    EXPECT_FALSE(saver.GetHost().QuitPosted());
    EXPECT_EQ(&saver.Window(), window);
    EXPECT_EQ(window->ClientWidth(), 21);
    EXPECT_EQ(window->ClientHeight(), 13);
    EXPECT_EQ(saver.GetHost().NextTimerDue(), restartedAt + 100);
    ASSERT_TRUE(saver.Tick());
    HeadlessSaver fresh(21, 13);
    ASSERT_TRUE(fresh.Tick());
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 21; ++x)
            ASSERT_EQ(window->Fb().At(x, y), fresh.Window().Fb().At(x, y)) << x << "," << y;
    }
    EXPECT_EQ(saver.Close(), 0);
}

// The saver's surface has the render tool's limits: sides of at most 65536 and an area of at
// most 2^28 pixels. Beyond them it keeps the target's proportions, as far as whole pixels go.
TEST(HostSurface, CappedToTheLimits) {
    const struct {
        int width, height;
        int cappedWidth, cappedHeight;
    } cases[] = {
        {1024, 768, 1024, 768},       {0, 500, 0, 500},
        {65536, 4096, 65536, 4096},  // 2^28 exactly
        {65536, 4097, 65528, 4096},   {70000, 3, 65536, 3},
        {3, 100000, 3, 65536},        {32767, 32767, 16384, 16384},
        {65536, 65536, 16384, 16384}, {32767, 9000, 31262, 8586},
    };
    for (const auto& c : cases) {
        auto size = lumissa::host::CapSurface(c.width, c.height);
        EXPECT_EQ(size.width, c.cappedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.cappedHeight) << c.width << "x" << c.height;
        EXPECT_LE(int64_t{size.width} * size.height, lumissa::host::kMaxSurfaceArea);
    }
    // A saver window takes the capped size in every back end, since the host makes it.
    HeadlessSaver saver(70000, 3);
    EXPECT_EQ(saver.Window().ClientWidth(), 65536);
    EXPECT_EQ(saver.Window().ClientHeight(), 3);
    EXPECT_EQ(saver.Window().Fb().Pixels().size(), size_t{65536} * 3);
    EXPECT_EQ(saver.Close(), 0);
}

// A close asked for from the drawing hook, as the back ends do for a signal or closing input
// read while a tick draws, ends that drawing at the hook's next call: the window is not
// destroyed under the drawing, and WM_DESTROY follows once it has unwound.
TEST(HostClosing, EndsTheDrawingAtOnce) {
    HeadlessSaver saver(640, 480);
    auto& host = saver.GetHost();
    struct Hook : lumissa::gdi::DrawHook {
        lumissa::host::Host* host;
        int calls = 0;
        int closeAt = 0;
        bool quitInside = false;
        void OnDrawing() override {
            if (++calls == closeAt)
                host->DestroySaverWindow();
            quitInside = quitInside || host->QuitPosted();
            host->EndDrawingIfClosing();
        }
    } hook;
    hook.host = &host;
    saver.Window().Dc().SetHook(&hook);
    ASSERT_TRUE(saver.Tick());  // the Julia set, whole: the hook never closes
    int whole = hook.calls;
    ASSERT_GT(whole, 10);
    EXPECT_FALSE(host.QuitPosted());
    saver.Window().Dc().SetHook(nullptr);

    HeadlessSaver closing(640, 480);
    hook = {};
    hook.host = &closing.GetHost();
    hook.closeAt = 3;
    closing.Window().Dc().SetHook(&hook);
    ASSERT_TRUE(closing.Tick());
    EXPECT_EQ(hook.calls, 3);
    EXPECT_FALSE(hook.quitInside);
    EXPECT_TRUE(closing.GetHost().QuitPosted());
    EXPECT_EQ(closing.GetHost().NextTimerDue(), -1);
    EXPECT_FALSE(closing.Tick());
    EXPECT_EQ(closing.GetHost().ExitCode(), 0);
}

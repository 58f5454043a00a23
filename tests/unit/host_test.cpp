// The host's closing rule, as DefScreenSaverProc applies it: which input and activation
// messages end a full-screen saver, and that a preview ignores them.
#include <gtest/gtest.h>

#include <scrnsave.h>

#include <vector>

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

// A new client size starts the show again in a window made anew: its first picture is the one
// a fresh saver of that size shows, 100 ms later, and the old window's timer is gone.
TEST(HostRestart, NewSizeStartsTheShowAgain) {
    HeadlessSaver saver(40, 30);
    ASSERT_TRUE(saver.Tick());  // the Julia set
    ASSERT_TRUE(saver.Tick());  // the dragon's first level
    int64_t restartedAt = saver.Now();
    auto* window = saver.GetHost().RestartSaverWindow(21, 13);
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

// The Wayland back end's parts that need no compositor: the choice of back end, the seat's
// input through the closing rule of a real host, the keys of the window mode, framebuffer
// rows in both buffer layouts, the rows a buffer lacks, the thread of the copies between
// buffers, and the claim of the one full-screen saver.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <signal.h>
#include <stdlib.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "backend.h"
#include "host/host.h"
#include "launch.h"
#include "wayland/background_copy.h"
#include "wayland/input.h"
#include "wayland/pixel_rows.h"
#include "wayland/row_set.h"
#include "wayland/single_saver.h"

namespace lumissa::host::wayland {
namespace {

TEST(Backend, ChosenByTheEnvironmentAndTheCommandLine) {
    struct Case {
        BackendRequest request;
        bool x11, wayland;
        Backend chosen;
    } cases[] = {
        {BackendRequest::Any, true, false, Backend::X11},
        {BackendRequest::Any, false, true, Backend::Wayland},
        {BackendRequest::Any, true, true, Backend::X11},
        {BackendRequest::Any, false, false, Backend::None},
        {BackendRequest::Wayland, true, true, Backend::Wayland},
        {BackendRequest::Wayland, true, false, Backend::Wayland},
        {BackendRequest::X11, false, true, Backend::X11},
        {BackendRequest::X11, false, false, Backend::X11},
    };
    for (const Case& c : cases) {
        std::string problem;
        Backend got = ChooseBackend(c.request, {c.x11, c.wayland}, problem);
        EXPECT_EQ(got, c.chosen) << static_cast<int>(c.request) << c.x11 << c.wayland;
        EXPECT_EQ(problem.empty(), got != Backend::None);
    }
    std::string problem;
    ChooseBackend(BackendRequest::Any, {}, problem);
    for (const char* name : {"(DISPLAY)", "WAYLAND_DISPLAY", "wayland-0"})
        EXPECT_NE(problem.find(name), std::string::npos) << problem;
}

// The default socket counts only where it is a socket, in an absolute runtime folder.
TEST(Backend, EnvironmentOfTheProcess) {
    char dir[] = "/tmp/lumissa-backend-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    setenv("XDG_RUNTIME_DIR", dir, 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", "", 1);
    EXPECT_FALSE(DisplayEnvironment::OfProcess().x11);
    EXPECT_FALSE(DisplayEnvironment::OfProcess().wayland);
    std::string file = std::string(dir) + "/wayland-0";
    FILE* plain = fopen(file.c_str(), "w");
    ASSERT_TRUE(plain);
    fclose(plain);
    EXPECT_FALSE(DisplayEnvironment::OfProcess().wayland);
    setenv("WAYLAND_DISPLAY", "wayland-5", 1);
    setenv("DISPLAY", ":7", 1);
    EXPECT_TRUE(DisplayEnvironment::OfProcess().wayland);
    EXPECT_TRUE(DisplayEnvironment::OfProcess().x11);
    remove(file.c_str());
    rmdir(dir);
}

TEST(Backend, LongOptionsOnly) {
    struct Case {
        std::vector<const char*> args;
        LaunchMode mode;
        BackendRequest backend;
    } cases[] = {
        {{"/s"}, LaunchMode::FullScreen, BackendRequest::Any},
        {{"--wayland", "/s"}, LaunchMode::FullScreen, BackendRequest::Wayland},
        {{"/s", "--x11"}, LaunchMode::FullScreen, BackendRequest::X11},
        {{"--window", "--wayland"}, LaunchMode::Window, BackendRequest::Wayland},
        {{"--wayland", "--wayland"}, LaunchMode::Configure, BackendRequest::Wayland},
        {{"--wayland", "--x11", "/s"}, LaunchMode::Invalid, BackendRequest::Any},
        // Not X toolkit words: the one-dash spelling goes to the switch table, and fails.
        {{"-wayland"}, LaunchMode::Invalid, BackendRequest::Any},
        {{"-x11"}, LaunchMode::Invalid, BackendRequest::Any},
    };
    for (const auto& c : cases) {
        Launch l = ParseLaunch(static_cast<int>(c.args.size()), c.args.data());
        EXPECT_EQ(l.mode, c.mode) << c.args[0];
        if (c.mode != LaunchMode::Invalid) {
            EXPECT_EQ(l.backend, c.backend) << c.args[0];
        }
    }
    EXPECT_NE(std::string(UsageText()).find("--wayland"), std::string::npos);
}

// A clock that stands still: the saver's timer never fires during these tests.
class StillClock : public Clock {
  public:
    int64_t NowMs() override { return 0; }
};

// The seat's pointer and keys, as the event loop hands them on, through a full-screen host.
class FullScreenInput : public ::testing::Test {
  protected:
    void SetUp() override { host.CreateSaverWindow(64, 48, false); }
    // A saver window made anew, with a seat that has seen nothing yet.
    void Fresh() {
        host.DestroySaverWindow();
        host.CreateSaverWindow(64, 48, false);
        input = SeatInput();
    }
    void Send(const SaverMessage& m) { host.Send(m.message, m.wParam, m.lParam); }
    bool Closed() const { return host.QuitPosted(); }

    StillClock clock;
    Host host{clock};
    SeatInput input;
};

TEST_F(FullScreenInput, MotionCountsFromWhereThePointerCame) {
    struct Case {
        std::vector<std::pair<int, int>> path;  // the enter, then motion
        bool closes;
    } cases[] = {
        {{{10, 10}, {13, 10}}, false},
        {{{10, 10}, {13, 10}, {13, 11}}, false},
        {{{10, 10}, {13, 10}, {13, 12}}, true},
        {{{10, 10}, {4, 10}}, true},
        {{{10, 10}, {12, 12}, {10, 10}, {8, 8}}, false},
        {{{10, 10}, {10, 5}}, true},
        {{{30, 20}, {34, 20}, {26, 20}}, false},
        {{{30, 20}, {34, 20}, {26, 19}}, true},
    };
    for (const Case& c : cases) {
        Fresh();
        for (auto [x, y] : c.path)
            Send(input.PointerAt(x, y));
        EXPECT_EQ(Closed(), c.closes) << c.path.back().first << "," << c.path.back().second;
    }
}

TEST_F(FullScreenInput, ButtonsAndTheWheelClose) {
    const std::pair<uint32_t, UINT> buttons[] = {{BTN_LEFT, WM_LBUTTONDOWN},
                                                 {BTN_RIGHT, WM_RBUTTONDOWN},
                                                 {BTN_MIDDLE, WM_MBUTTONDOWN},
                                                 {BTN_SIDE, WM_LBUTTONDOWN},
                                                 {BTN_EXTRA, WM_LBUTTONDOWN}};
    for (auto [button, message] : buttons) {
        Fresh();
        Send(input.PointerAt(5, 6));
        SaverMessage m = input.ButtonPressed(button);
        EXPECT_EQ(m.message, message) << button;
        EXPECT_EQ(m.lParam, PointerParam(5, 6)) << button;
        Send(m);
        EXPECT_TRUE(Closed()) << button;
    }
    Fresh();
    Send(input.WheelTurned());
    EXPECT_TRUE(Closed());
}

TEST_F(FullScreenInput, KeysAndFocusLostAfterHavingIt) {
    Send(input.KeyPressed(KEY_A));
    EXPECT_TRUE(Closed());
    Fresh();
    SaverMessage m;
    // Before the surface ever had the keyboard, losing it means nothing.
    EXPECT_FALSE(input.KeyboardLeft(m));
    input.KeyboardEntered();
    ASSERT_TRUE(input.KeyboardLeft(m));
    EXPECT_FALSE(input.KeyboardLeft(m));
    Send(m);
    EXPECT_TRUE(Closed());
}

// In a window of its own, the same input reaches the saver as in a preview: nothing closes.
TEST(WindowInput, InputDoesNotCloseAWindow) {
    StillClock clock;
    Host host(clock);
    host.CreateSaverWindow(64, 48, true);
    SeatInput input;
    for (SaverMessage m : {input.PointerAt(0, 0), input.PointerAt(40, 40),
                           input.ButtonPressed(BTN_LEFT), input.KeyPressed(KEY_Q)}) {
        host.Send(m.message, m.wParam, m.lParam);
    }
    EXPECT_FALSE(host.QuitPosted());
}

TEST(WindowInput, KeysThatEndTheWindowMode) {
    struct Case {
        xkb_keysym_t symbol;
        bool control, closes;
    } cases[] = {
        {XKB_KEY_q, false, true},        {XKB_KEY_Q, false, true},
        {XKB_KEY_Escape, false, true},   {XKB_KEY_c, true, true},
        {XKB_KEY_C, true, true},         {XKB_KEY_c, false, false},
        {XKB_KEY_a, false, false},       {XKB_KEY_a, true, false},
        {XKB_KEY_space, false, false},   {XKB_KEY_Return, false, false},
        {XKB_KEY_NoSymbol, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClosesWindowMode(c.symbol, c.control), c.closes) << c.symbol << c.control;
}

// 3 x 2, no symmetry; rows land at their own place in the buffer, and the rows asked for only.
TEST(PixelRows, BothLayouts) {
    gdi::Framebuffer fb;
    fb.Resize(3, 2);
    const uint32_t colours[2][3] = {{0x336699, 0x0000FF, 0xFF0000}, {0x00FF00, 0xFFFFFF, 0x010203}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            fb.Row(y)[x] = colours[y][x];
    struct Case {
        ShmLayout layout;
        uint32_t format;
        uint32_t row1[3];
    } cases[] = {
        {ShmLayout::Xbgr8888, 0x34324258, {0x00FF00, 0xFFFFFF, 0x010203}},
        {ShmLayout::Xrgb8888, 1, {0x00FF00, 0xFFFFFF, 0x030201}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShmFormat(c.layout), c.format);
        std::vector<uint32_t> pixels(6, 0xAAAAAAAA);
        CopyRows(fb, pixels.data(), 1, 2, c.layout);
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(pixels[x], 0xAAAAAAAAu) << x;  // row 0 left alone
            EXPECT_EQ(pixels[3 + x], c.row1[x]) << x;
        }
        CopyRows(fb, pixels.data(), 0, 1, c.layout);
        EXPECT_EQ(pixels[0], c.layout == ShmLayout::Xbgr8888 ? 0x336699u : 0x996633u);
        EXPECT_EQ(pixels[2], c.layout == ShmLayout::Xbgr8888 ? 0xFF0000u : 0x0000FFu);
    }
}

// Rows large enough for the copy that bypasses the cache, starting off a 16-byte boundary and
// ending off a 64-byte step: every pixel of the rows asked for lands, the rows around them
// stay.
TEST(PixelRows, LongCopies) {
    const int width = 4099, height = 20;
    gdi::Framebuffer fb;
    fb.Resize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            fb.Row(y)[x] = static_cast<uint32_t>(y * width + x) * 2654435761u;
    const struct { int top, bottom; } cases[] = {{1, 19}, {0, 20}, {3, 4}};
    for (const auto& c : cases) {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xAAAAAAAA);
        CopyRows(fb, pixels.data(), c.top, c.bottom, ShmLayout::Xbgr8888);
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            bool copied = y >= c.top && y < c.bottom;
            for (int x = 0; x < width; ++x)
                wrong += pixels[static_cast<size_t>(y) * width + x] !=
                         (copied ? fb.Row(y)[x] : 0xAAAAAAAAu);
        }
        EXPECT_EQ(wrong, 0) << c.top << ".." << c.bottom;
    }
}

// The rows a buffer lacks: counted once however often they are added, clipped to the height,
// and given back as the runs they form, not as one span from the first to the last.
TEST(RowSet, RunsAsAdded) {
    using Runs = std::vector<std::pair<int, int>>;
    const struct {
        std::vector<std::pair<int, int>> added;
        int count;
        Runs runs;
    } cases[] = {
        {{}, 0, {}},
        {{{0, 10}, {700, 1080}}, 390, {{0, 10}, {700, 1080}}},
        {{{700, 1080}, {0, 10}}, 390, {{0, 10}, {700, 1080}}},
        {{{5, 20}, {10, 30}, {30, 31}}, 26, {{5, 31}}},
        {{{-4, 2}, {1070, 2000}, {40, 40}, {50, 45}}, 12, {{0, 2}, {1070, 1080}}},
    };
    for (const auto& c : cases) {
        RowSet set(1080);
        for (auto [top, bottom] : c.added)
            set.Add(top, bottom);
        EXPECT_EQ(set.Count(), c.count);
        Runs runs;
        set.Take([&](int top, int bottom) { runs.emplace_back(top, bottom); });
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(set.Count(), 0);
        Runs after;
        set.Take([&](int top, int bottom) { after.emplace_back(top, bottom); });
        EXPECT_TRUE(after.empty());
    }
}

// Jobs run one after the other on a thread of their own, which has every signal blocked, so
// that the saver's handlers run where it draws; the caller's own mask is left as it was.
TEST(BackgroundCopy, JobsInTurnWithSignalsBlocked) {
    BackgroundCopy copy;
    std::vector<int> order;
    bool blocked = false;
    std::thread::id ranOn;
    copy.Start([&] {
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        blocked = sigismember(&mask, SIGTERM) && sigismember(&mask, SIGALRM) &&
                  sigismember(&mask, SIGHUP);
        ranOn = std::this_thread::get_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        order.push_back(1);
    });
    copy.Start([&] { order.push_back(2); });
    copy.Wait();
    EXPECT_FALSE(copy.Running());
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(blocked);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    sigset_t mine;
    pthread_sigmask(SIG_SETMASK, nullptr, &mine);
    EXPECT_FALSE(sigismember(&mine, SIGTERM));
}

// The socket libwayland connects to, which names the compositor where its process is not
// visible.
TEST(FullScreenClaim, SocketPaths) {
    struct Case {
        const char* runtimeDir;
        const char* display;
        const char* path;
    } cases[] = {
        {"/run/user/7", "wayland-1", "/run/user/7/wayland-1"},
        {"/run/user/7", nullptr, "/run/user/7/wayland-0"},
        {"/run/user/7", "", "/run/user/7/wayland-0"},
        {"/run/user/7", "/tmp/sock", "/tmp/sock"},
        {nullptr, "/tmp/sock", "/tmp/sock"},
        {"run/user/7", "/tmp/sock", "/tmp/sock"},
        {nullptr, "wayland-1", ""},
        {"run/user/7", "wayland-1", ""},
        {"", nullptr, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SocketPath(c.runtimeDir, c.display), c.path)
            << (c.runtimeDir ? c.runtimeDir : "(unset)") << " " << (c.display ? c.display : "");
    }
}

// Field 22 of /proc/PID/stat, counted after the command name, which may hold anything.
TEST(FullScreenClaim, StartTimeOfAProcess) {
    const std::string tail = " 1 1 0 0 -1 4194560 100 0 0 0 5 2 0 0 20 0 1 0 ";
    struct Case {
        std::string stat;
        bool ok;
        unsigned long long start;
    } cases[] = {
        {"42 (sway) S" + tail + "123456 9 9", true, 123456},
        {"42 (a b) (c)) S" + tail + "77 9", true, 77},
        {"42 (sway) S" + tail, false, 0},
        {"42 (sway) S" + tail + "12x 9", false, 0},
        {"42 sway S" + tail + "5 9", false, 0},
    };
    for (const Case& c : cases) {
        unsigned long long start = 0;
        EXPECT_EQ(StartTimeOfStat(c.stat, start), c.ok) << c.stat;
        if (c.ok) {
            EXPECT_EQ(start, c.start) << c.stat;
        }
    }
}

// The peer's process names the compositor, whichever of its sockets reached it.
TEST(FullScreenClaim, CompositorByItsProcess) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    std::string problem;
    std::string key = CompositorKey(pair[0], "", problem);
    unsigned long long start = 0;
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(StartTimeOfStat(text, start));
    EXPECT_EQ(key, "p" + std::to_string(getpid()) + "-" + std::to_string(start));
    EXPECT_EQ(CompositorKey(pair[1], "/nonexistent", problem), key);
    EXPECT_TRUE(problem.empty()) << problem;
    close(pair[0]);
    close(pair[1]);
    // No peer: no key, and the reason.
    int lone = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(CompositorKey(lone, "/nonexistent", problem), "");
    EXPECT_FALSE(problem.empty());
    close(lone);
    EXPECT_EQ(ClaimName(1000, "p42-7"), "lumissa-saver-1000-p42-7");
}

// Of two claims of the same compositor one holds, however often others ask; the claim goes
// with its holder; another compositor's claim is its own.
TEST(FullScreenClaim, OnePerCompositor) {
    std::string key = "test" + std::to_string(getpid());
    std::string problem;
    {
        FullScreenClaim first;
        EXPECT_EQ(first.Take(key, problem), FullScreenClaim::Result::Taken) << problem;
        for (int i = 0; i < 40; ++i) {
            FullScreenClaim second;
            ASSERT_EQ(second.Take(key, problem), FullScreenClaim::Result::Held) << i << problem;
        }
        FullScreenClaim other;
        EXPECT_EQ(other.Take(key + "-other", problem), FullScreenClaim::Result::Taken);
    }
    FullScreenClaim after;
    EXPECT_EQ(after.Take(key, problem), FullScreenClaim::Result::Taken) << problem;
}

}  // namespace
}  // namespace lumissa::host::wayland

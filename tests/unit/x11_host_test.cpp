// The X11 host's parts that need no display: the command line with the xscreensaver family's
// words, colour conversion into images of every layout, input events as window messages, and
// the names of monitors.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

#include "host/host.h"
#include "input.h"
#include "launch.h"
#include "monitors.h"
#include "xlib.h"

namespace lumissa::host::x11 {
namespace {

// One command line, without a program name, and what ParseLaunch must make of it. A `window` of 0
// stands for no window expected, so a row cannot describe an option that names window 0 outright.
struct LaunchCase {
    std::vector<const char*> args;
    LaunchMode mode;
    uint64_t window;
    // Compared in embedded mode alone, so rows of other modes leave it out, and so do the --root
    // rows, which expect this default.
    EmbedTarget target = EmbedTarget::Environment;
};

// Two number readers meet in this table: `/p 0x10` is refused, while `--window-id 0x1a` gives 1 *
// 16 + 10 = 26. Where --root and --window-id stand together, the id wins in either order.
TEST(Launch, WordsAndSwitchTable) {
    const LaunchCase cases[] = {
        {{"/s"}, LaunchMode::FullScreen, 0},
        {{"-S"}, LaunchMode::FullScreen, 0},
        {{"/p", "1234"}, LaunchMode::Preview, 1234},
        {{"/l", "77"}, LaunchMode::Preview, 77},
        {{"/p77"}, LaunchMode::Preview, 77},
        {{"/p", "0x10"}, LaunchMode::Invalid, 0},  // the switch table reads decimal only
        {{}, LaunchMode::Configure, 0},
        {{"/c"}, LaunchMode::Configure, 0},
        {{"/c:4097"}, LaunchMode::Configure, 4097},
        {{"-r"}, LaunchMode::Invalid, 0},
        {{"/a"}, LaunchMode::Invalid, 0},
        {{"root"}, LaunchMode::Invalid, 0},
        {{"--root=1"}, LaunchMode::Invalid, 0},
        {{"--root"}, LaunchMode::Embedded, 0},
        {{"-root"}, LaunchMode::Embedded, 0},
        {{"--window-id", "0x1a"}, LaunchMode::Embedded, 26, EmbedTarget::WindowId},
        {{"-window-id", "42"}, LaunchMode::Embedded, 42, EmbedTarget::WindowId},
        {{"--root", "--window-id", "0x2A"}, LaunchMode::Embedded, 42, EmbedTarget::WindowId},
        {{"--window-id", "7", "-root"}, LaunchMode::Embedded, 7, EmbedTarget::WindowId},
        {{"--window-id"}, LaunchMode::Invalid, 0},
        {{"--window-id", "zz"}, LaunchMode::Invalid, 0},
        {{"--root", "/s"}, LaunchMode::Invalid, 0},
        // Long options never reach the switch table, whose 's' and 'c' they begin with.
        {{"--settings"}, LaunchMode::Invalid, 0},
        {{"--stop"}, LaunchMode::Invalid, 0},
        {{"--c"}, LaunchMode::Invalid, 0},
        {{"--help"}, LaunchMode::Help, 0},
        // -h and -help as X programs take them; other words of H stay switches.
        {{"-h"}, LaunchMode::Help, 0},
        {{"/s", "-help"}, LaunchMode::Help, 0},
        {{"-H"}, LaunchMode::Invalid, 0},
        {{"/h"}, LaunchMode::Invalid, 0},
        {{"-hh"}, LaunchMode::Invalid, 0},
        {{"/s", "--version"}, LaunchMode::Version, 0},
        {{"--window"}, LaunchMode::Window, 0},
        {{"-window", "-geometry", "640x480"}, LaunchMode::Window, 0},
        {{"--window", "--root"}, LaunchMode::Invalid, 0},
        // The window mode draws in a window of its own: a daemon's window is refused, not
        // dropped.
        {{"--window", "--window-id", "0x2a"}, LaunchMode::Invalid, 0},
        {{"-window", "-window-id", "42"}, LaunchMode::Invalid, 0},
        {{"--window-id", "42", "--window"}, LaunchMode::Invalid, 0},
        {{"-root", "-window"}, LaunchMode::Invalid, 0},
        {{"--window", "/s"}, LaunchMode::Invalid, 0},
        // The X toolkit options of display modes are whole words, not switches.
        {{"-sync"}, LaunchMode::Configure, 0},
        {{"/s", "-no-fps"}, LaunchMode::FullScreen, 0},
        {{"-display", ":3", "/p", "9"}, LaunchMode::Preview, 9},
        {{"--root", "-fps", "-install", "-visual", "default"}, LaunchMode::Embedded, 0},
        {{"--root", "-visual", "DEFAULT"}, LaunchMode::Embedded, 0},
        {{"--root", "-visual", "TrueColor"}, LaunchMode::Invalid, 0},
        {{"--root", "-visual"}, LaunchMode::Invalid, 0},
        {{"-display"}, LaunchMode::Invalid, 0},
        {{"--window", "-geometry", "0x5"}, LaunchMode::Invalid, 0},
    };
    for (const auto& c : cases) {
        std::string text;
        for (const char* a : c.args) {
            text += a;
            text += ' ';
        }
        // The rows share the expectations below, so the joined words are attached to any failure
        // in this pass to tell which command line broke.
        SCOPED_TRACE(text);
        // The row without words passes a count of 0 and a pointer that may be null, so the count
        // has to be looked at before the first argument.
        Launch l = ParseLaunch(static_cast<int>(c.args.size()), c.args.data());
        EXPECT_EQ(l.mode, c.mode);
        // A refused command line promises a reason and nothing else; its window and target are
        // left unchecked.
        if (c.mode == LaunchMode::Invalid) {
            EXPECT_FALSE(l.problem.empty());
            continue;
        }
        EXPECT_EQ(l.window, c.window);
        EXPECT_EQ(l.hasWindow, c.window != 0);
        if (c.mode == LaunchMode::Embedded) {
            EXPECT_EQ(l.target, c.target);
        }
    }
}

TEST(Launch, OptionValuesAndUsage) {
    // The list starts at the first option, and the 5 passed below has to follow its length. In the
    // geometry, the minus before 5 measures from the right edge and the plus before 7 from the
    // top.
    const char* args[] = {"-display", "host:1.0", "--window", "-geometry", "300x200-5+7"};
    Launch l = ParseLaunch(5, args);
    ASSERT_EQ(l.mode, LaunchMode::Window);
    EXPECT_EQ(l.display, "host:1.0");
    EXPECT_EQ(l.geometry.width, 300u);
    EXPECT_EQ(l.geometry.height, 200u);
    EXPECT_TRUE(l.geometry.xFromRight);
    EXPECT_FALSE(l.geometry.yFromBottom);
    const char* unknown[] = {"--settings"};
    EXPECT_TRUE(ParseLaunch(1, unknown).showUsage);
    // An unknown long option asks for the usage text, while an unknown switch does not: its own
    // message has to name the modes, which the loop below looks for.
    const char* badSwitch[] = {"/x"};
    Launch bad = ParseLaunch(1, badSwitch);
    EXPECT_FALSE(bad.showUsage);
    for (const char* mode : {"/s", "/p ID", "/c", "--root", "--window-id ID", "--window"})
        EXPECT_NE(bad.problem.find(mode), std::string::npos) << mode;
}

// An offset is kept as a distance plus the edge it is measured from: `+3-4` gives y = 4 with
// yFromBottom set. The sign cannot live in the number, since `-0` and `+0` are both 0 yet mean
// opposite edges. That row also has no size, and gets 1024 x 768.
TEST(Launch, Geometry) {
    struct Case {
        const char* text;
        bool ok;
        unsigned width, height;
        int x, y;
        bool xFromRight, yFromBottom;
    } cases[] = {
        {"640x480", true, 640, 480, 0, 0, false, false},
        {"=1X1+0+0", true, 1, 1, 0, 0, false, false},
        {"32767x2+3-4", true, 32767, 2, 3, 4, false, true},
        {"-0+9", true, 1024, 768, 0, 9, true, false},
        {"32768x10", false},
        {"0x10", false},
        {"10x", false},
        {"x10", false},
        {"10x10+5", false},
        {"10x10+5+", false},
        {"10x10 ", false},
        {"+99999+0", false},
        {"", false},
        {"=", false},
    };
    for (const Case& c : cases) {
        // Made anew in each pass, so that a size stored by an earlier row cannot pass for the
        // default in the check of a refused one.
        Geometry g;
        EXPECT_EQ(ParseGeometry(c.text, g), c.ok) << c.text;
        // Nothing may be stored before the whole text has been accepted. `10x10+5` has a good size
        // and fails later, at the missing second offset; a parser that stored as it went would
        // leave a width of 10 here.
        if (!c.ok) {
            EXPECT_EQ(g.width, Geometry::kDefaultWidth) << c.text;  // left as it was
            continue;
        }
        EXPECT_EQ(g.width, c.width) << c.text;
        EXPECT_EQ(g.height, c.height) << c.text;
        EXPECT_EQ(g.x, c.x) << c.text;
        EXPECT_EQ(g.y, c.y) << c.text;
        EXPECT_EQ(g.xFromRight, c.xFromRight) << c.text;
        EXPECT_EQ(g.yFromBottom, c.yFromBottom) << c.text;
    }
}

// Ids end at 32 bits: 4294967295 is taken, and one more is refused in decimal and in hex alike.
// Spaces around the number are allowed, as in ` 12 `, but not inside it.
TEST(Launch, WindowIdsInDecimalAndHex) {
    const std::pair<const char*, uint64_t> good[] = {
        {"0", 0},
        {"0x0", 0},
        {" 12 ", 12},
        {"0X1f", 31},
        {"4294967295", 0xFFFFFFFF},
        {"0xFFFFFFFF", 0xFFFFFFFF},
        {"0x00e00007", 0xE00007},
    };
    for (const auto& [text, value] : good) {
        // A start value that no row expects, so that the rows for 0 show that the zero was really
        // written.
        uint64_t id = 99;
        EXPECT_TRUE(ParseWindowId(text, id)) << text;
        EXPECT_EQ(id, value) << text;
    }
    for (const char* text :
         {"", " ", "0x", "12a", "1 2", "-5", "4294967296", "0x100000000", "0xg", "1e3"}) {
        // Refused text must leave the caller's id alone: `12a` may not leave the 12 read before
        // the bad letter.
        uint64_t id = 99;
        EXPECT_FALSE(ParseWindowId(text, id)) << text;
        EXPECT_EQ(id, 99u) << text;
    }
}

// A client-side image of the given layout, rows pre-filled with a marker byte.
struct TestImage {
    // XInitImage comes last because it checks the layout fields and, from them, installs the
    // functions that XGetPixel calls through.
    TestImage(int depth, int bpp, int byteOrder, unsigned long r, unsigned long g, unsigned long b,
              int width, int height) {
        image.width = width;
        image.height = height;
        image.format = ZPixmap;
        image.byte_order = byteOrder;
        image.bitmap_unit = 32;
        image.bitmap_bit_order = MSBFirst;
        image.bitmap_pad = 32;
        image.depth = depth;
        image.bits_per_pixel = bpp;
        // Rows are padded to whole 32-bit units. Three pixels of 16 bits are 48 bits: (48 + 31) /
        // 32 = 2 units, so 8 bytes, the last 2 of them padding. At 24 bits the 72 bits take 3
        // units, 12 bytes.
        image.bytes_per_line = ((width * bpp + 31) / 32) * 4;
        image.red_mask = r;
        image.green_mask = g;
        image.blue_mask = b;
        data.assign(static_cast<size_t>(image.bytes_per_line) * height, 0x5A);
        // The image borrows the vector's memory, which the vector frees. XDestroyImage must not be
        // called on it, as that would free the pixels too, and a copy of this struct would still
        // point into the first one's vector.
        image.data = data.data();
        XInitImage(&image);
    }
    unsigned long At(int x, int y) { return XGetPixel(&image, x, y); }
    // Zeroed, so that fields the constructor does not set, such as xoffset, hold 0 when XInitImage
    // looks at them.
    XImage image = {};
    std::vector<char> data;
};

// A pixel layout and the values expected in it. A channel at full strength fills its whole mask,
// so pure red is `r` and white is `r | g | b`; only the mixed colour has to be written out.
struct LayoutCase {
    const char* name;
    int depth, bpp, byteOrder;
    unsigned long r, g, b;
    unsigned long mixed;  // the pixel of 0x00336699: red 0x99, green 0x66, blue 0x33
    unsigned long alpha;  // bits outside the colour masks, set in every pixel
};

// The pixels read back through Xlib's own XGetPixel, which knows every layout.
TEST(PixelFormat, EveryLayoutReadsBackAsTheVisualsMasksSay) {
    // In rgb565 the mixed colour loses low bits: red 0x99 >> 3 = 19, green 0x66 >> 2 = 25, blue
    // 0x33 >> 3 = 6, and 19 << 11 | 25 << 5 | 6 = 0x9B26. With 10 bits a channel is widened
    // instead: 0x99 becomes 0x266, not the 0x264 of a bare shift, which would also keep 0xFF short
    // of the full mask.
    const LayoutCase cases[] = {
        {"xrgb lsb", 24, 32, LSBFirst, 0xFF0000, 0xFF00, 0xFF, 0x996633, 0},
        {"xrgb msb", 24, 32, MSBFirst, 0xFF0000, 0xFF00, 0xFF, 0x996633, 0},
        {"xbgr", 24, 32, LSBFirst, 0xFF, 0xFF00, 0xFF0000, 0x336699, 0},
        {"argb", 32, 32, LSBFirst, 0xFF0000, 0xFF00, 0xFF, 0xFF996633, 0xFF000000},
        {"rgb565 lsb", 16, 16, LSBFirst, 0xF800, 0x7E0, 0x1F, 0x9B26, 0},
        {"rgb565 msb", 16, 16, MSBFirst, 0xF800, 0x7E0, 0x1F, 0x9B26, 0},
        {"rgb555", 15, 16, LSBFirst, 0x7C00, 0x3E0, 0x1F, 0x4D86, 0},
        {"rgb 10 bits", 30, 32, LSBFirst, 0x3FF00000, 0xFFC00, 0x3FF, 0x266664CC, 0},
        {"packed rgb", 24, 24, LSBFirst, 0xFF0000, 0xFF00, 0xFF, 0x996633, 0},
        {"packed rgb msb", 24, 24, MSBFirst, 0xFF0000, 0xFF00, 0xFF, 0x996633, 0},
    };
    // 3 x 3, no symmetry: mixed, red, blue / white, black, green / red, mixed, blue.
    const uint32_t colours[3][3] = {{0x336699, 0x0000FF, 0xFF0000},
                                    {0xFFFFFF, 0x000000, 0x00FF00},
                                    {0x0000FF, 0x336699, 0xFF0000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PixelFormat format;
        ASSERT_TRUE(format.Init(c.r, c.g, c.b, c.depth));
        gdi::Framebuffer fb;
        fb.Resize(3, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                fb.Row(y)[x] = colours[y][x];
        TestImage img(c.depth, c.bpp, c.byteOrder, c.r, c.g, c.b, 3, 3);
        // The marker bytes read as a different pixel from layout to layout, so the value is taken
        // from the image before the conversion.
        unsigned long untouched = img.At(0, 0);
        // The end row is exclusive: this converts rows 1 and 2. Starting below the top shows that
        // a row lands at its own place in the image and not at its beginning.
        format.ConvertRows(fb, &img.image, 1, 3);  // row 0 is left alone
        const unsigned long expected[3][3] = {{untouched, untouched, untouched},
                                              {c.r | c.g | c.b | c.alpha, c.alpha, c.g | c.alpha},
                                              {c.r | c.alpha, c.mixed, c.b | c.alpha}};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(img.At(x, y), expected[y][x]) << x << "," << y;
        format.ConvertRows(fb, &img.image, 0, 1);
        EXPECT_EQ(img.At(0, 0), c.mixed);
        EXPECT_EQ(img.At(1, 0), c.r | c.alpha);
    }
}

// A mask must be present and its bits adjacent: 0 and 0xF0F000, with its gap, are refused.
// Channels of unequal width are fine, as in the last row with 3, 3 and 2 bits.
TEST(PixelFormat, RefusesMasksThatAreNoTrueColourLayout) {
    PixelFormat format;
    EXPECT_FALSE(format.Init(0, 0xFF00, 0xFF, 24));
    EXPECT_FALSE(format.Init(0xF0F000, 0xF00, 0xF, 24));
    EXPECT_TRUE(format.Init(0x7, 0x38, 0xC0, 8));
}

// XEvent is a union whose members all begin with the type, so a caller can set it here and then
// fill in whichever member belongs to that event.
XEvent Event(int type) {
    XEvent e = {};
    e.type = type;
    return e;
}

XEvent Focus(int type, int mode, int detail) {
    XEvent e = Event(type);
    e.xfocus.mode = mode;
    e.xfocus.detail = detail;
    return e;
}

TEST(Input, KeysButtonsAndMotionBecomeWindowMessages) {
    InputTranslator input;
    SaverMessage m;
    XEvent key = Event(KeyPress);
    key.xkey.keycode = 38;
    ASSERT_TRUE(input.Translate(key, m));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
    // Buttons beyond the first three have no message of their own and arrive as a left press. X
    // names just five buttons, hence the bare 8.
    const std::pair<unsigned, UINT> buttons[] = {{Button1, WM_LBUTTONDOWN},
                                                 {Button2, WM_MBUTTONDOWN},
                                                 {Button3, WM_RBUTTONDOWN},
                                                 {Button4, WM_LBUTTONDOWN},
                                                 {8, WM_LBUTTONDOWN}};
    for (auto [button, message] : buttons) {
        XEvent press = Event(ButtonPress);
        press.xbutton.button = button;
        ASSERT_TRUE(input.Translate(press, m)) << button;
        EXPECT_EQ(m.message, message) << button;
    }
    // The position in the window and the one on the root differ on purpose: the message has to
    // carry the root's 1500 and 20, not the window's 1 and 0.
    XEvent motion = Event(MotionNotify);
    motion.xmotion.x = 1;
    motion.xmotion.x_root = 1500;
    motion.xmotion.y_root = 20;
    ASSERT_TRUE(input.Translate(motion, m));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(LOWORD(m.lParam), 1500);
    EXPECT_EQ(HIWORD(m.lParam), 20);
    EXPECT_FALSE(input.Translate(Event(KeyRelease), m));
    EXPECT_FALSE(input.Translate(Event(ButtonRelease), m));
}

TEST(Input, FocusLostAfterHavingItDeactivates) {
    struct Case {
        int mode, detail;
        bool deactivates;
    };
    const Case cases[] = {
        {NotifyGrab, NotifyNonlinear, false},  // our own grab moving the focus
        {NotifyNormal, NotifyInferior, false},
        {NotifyNormal, NotifyNonlinear, true},
        {NotifyWhileGrabbed, NotifyAncestor, true},
        {NotifyUngrab, NotifyNonlinear, true},  // the grab was broken
        {NotifyNormal, NotifyPointer, true},
    };
    for (const auto& c : cases) {
        // The translator remembers whether the window has had the focus, so each row needs one
        // that has seen nothing.
        InputTranslator input;
        SaverMessage m;
        // Before the window ever had the focus, losing it means nothing.
        EXPECT_FALSE(input.Translate(Focus(FocusOut, NotifyNormal, NotifyNonlinear), m));
        // Gaining the focus yields no message but is remembered, even when a grab brought it;
        // otherwise the rows that deactivate would fail at the next step.
        EXPECT_FALSE(input.Translate(Focus(FocusIn, NotifyGrab, NotifyNonlinear), m));
        bool got = input.Translate(Focus(FocusOut, c.mode, c.detail), m);
        EXPECT_EQ(got, c.deactivates) << c.mode << " " << c.detail;
        if (!got)
            continue;
        EXPECT_EQ(m.message, static_cast<UINT>(WM_ACTIVATEAPP));
        EXPECT_EQ(m.wParam, static_cast<WPARAM>(FALSE));
        // The loss is reported once. A second FocusOut without a FocusIn between them counts as
        // losing what the window no longer has.
        EXPECT_FALSE(input.Translate(Focus(FocusOut, c.mode, c.detail), m));
    }
}

// A monitor as the parent names it to its child: WxH+X+Y, read back exactly; nothing else.
TEST(Monitors, NamesReadBack) {
    // The text puts the size first, the struct the position: `1024x768+1280+0` is {1280, 0, 1024,
    // 768}. Both sizes must be at least 1, and 32768 is already too large.
    struct Case {
        const char* text;
        bool ok;
        Monitor monitor;
    } cases[] = {
        {"1280x1024+0+0", true, {0, 0, 1280, 1024}},
        {"1024x768+1280+0", true, {1280, 0, 1024, 768}},
        {"1x1+32767+32767", true, {32767, 32767, 1, 1}},
        {"0x768+0+0", false, {}},
        {"1024x0+0+0", false, {}},
        {"32768x10+0+0", false, {}},
        {"1024x768-5+0", false, {}},
        {"1024x768+0", false, {}},
        {"1024x768+0+0 ", false, {}},
        {"x768+0+0", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        Monitor got;
        EXPECT_EQ(ParseMonitor(c.text, got), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(got, c.monitor) << c.text;
        EXPECT_EQ(got.Name(), c.text);
    }
}

// Clones (the same rectangle twice) are one monitor, empty ones none; the order stays.
TEST(Monitors, ClonesAreOne) {
    // The third entry repeats the first with another between them, so comparing neighbours would
    // not find it. The fourth has no width. The fifth shares its corner with the second but is 800
    // high, not 1024, and so stays a monitor of its own.
    std::vector<Monitor> listed = {{0, 0, 1920, 1080},   {1920, 0, 1280, 1024},
                                   {0, 0, 1920, 1080},   {0, 0, 0, 1080},
                                   {1920, 0, 1280, 800}, {1920, 0, 1280, 1024}};
    std::vector<Monitor> expected = {
        {0, 0, 1920, 1080}, {1920, 0, 1280, 1024}, {1920, 0, 1280, 800}};
    EXPECT_EQ(DistinctMonitors(listed), expected);
}

}  // namespace
}  // namespace lumissa::host::x11

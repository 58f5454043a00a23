// The X11 host's parts that need no display: the command line with the xscreensaver family's
// words, colour conversion into images of every layout, and input events as window messages.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

#include "host/host.h"
#include "input.h"
#include "launch.h"
#include "pixel_format.h"

namespace lumissa::host::x11 {
namespace {

// The expected outcome of one argument list. A window of 0 also means that no window was given,
// since the loop derives hasWindow from it. The target is compared only for Embedded rows, so the
// default covers the bare root switches and is ignored elsewhere.
struct LaunchCase {
    std::vector<const char*> args;
    LaunchMode mode;
    uint64_t window;
    EmbedTarget target = EmbedTarget::Environment;
};

TEST(Launch, WordsAndSwitchTable) {
    // The two families read numbers differently: "0x10" after /p is refused, while "0x1a" after
    // --window-id gives 1 * 16 + 10 = 26. A window id decides the target whether the root switch
    // stands before or after it, and words of both families together are refused.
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
    };
    for (const auto& c : cases) {
        std::string text;
        for (const char* a : c.args) {
            text += a;
            text += ' ';
        }
        SCOPED_TRACE(text);
        // The program name is not part of the list. For the empty row the count is 0 and data()
        // may be null, so the parser must not look at the array before the count.
        Launch l = ParseLaunch(static_cast<int>(c.args.size()), c.args.data());
        EXPECT_EQ(l.mode, c.mode);
        // A refused command line must explain itself. Its other fields are left unchecked, so
        // callers should not rely on them.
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

TEST(Launch, WindowIdsInDecimalAndHex) {
    // Ids span the full unsigned 32 bits: 4294967295 is the last one accepted, and 4294967296 in
    // the list below is refused instead of wrapping to 0. Blanks may surround the number but not
    // split it.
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
        uint64_t id = 99;
        EXPECT_TRUE(ParseWindowId(text, id)) << text;
        EXPECT_EQ(id, value) << text;
    }
    for (const char* text :
         {"", " ", "0x", "12a", "1 2", "-5", "4294967296", "0x100000000", "0xg", "1e3"}) {
        // The 99 is a sentinel: a refused text must leave the caller's id as it was, even when
        // valid digits come first, as in "12a".
        uint64_t id = 99;
        EXPECT_FALSE(ParseWindowId(text, id)) << text;
        EXPECT_EQ(id, 99u) << text;
    }
}

// A client-side image of the given layout, rows pre-filled with a marker byte.
struct TestImage {
    // The vector owns the pixels and the XImage only points into them, so a copy of this struct
    // would still point at the original's bytes. For the same reason the image must not go to
    // XDestroyImage, which would free the data itself.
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
        // Rows are padded to whole 32-bit units, matching bitmap_pad. Three 24-bit pixels take 72
        // bits, so (72 + 31) / 32 = 3 units or 12 bytes, of which 3 are padding.
        image.bytes_per_line = ((width * bpp + 31) / 32) * 4;
        image.red_mask = r;
        image.green_mask = g;
        image.blue_mask = b;
        data.assign(static_cast<size_t>(image.bytes_per_line) * height, 0x5A);
        image.data = data.data();
        // This must follow the field assignments: Xlib picks the pixel access functions from the
        // layout, and XGetPixel calls through them.
        XInitImage(&image);
    }
    unsigned long At(int x, int y) { return XGetPixel(&image, x, y); }
    XImage image = {};
    std::vector<char> data;
};

struct LayoutCase {
    const char* name;
    int depth, bpp, byteOrder;
    unsigned long r, g, b;
    unsigned long mixed;  // the pixel of 0x00336699: red 0x99, green 0x66, blue 0x33
    unsigned long alpha;  // bits outside the colour masks, set in every pixel
};

// The pixels read back through Xlib's own XGetPixel, which knows every layout.
TEST(PixelFormat, EveryLayoutReadsBackAsTheVisualsMasksSay) {
    // In 565, mixed is made of 0x99 >> 3 = 0x13, 0x66 >> 2 = 0x19 and 0x33 >> 3 = 6, giving 0x9800
    // + 0x320 + 6 = 0x9B26. Ten-bit channels repeat the top bits below the shifted value: 0x99
    // becomes 0x264 | 2 = 0x266, so that 0xFF can reach the full 0x3FF.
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
        // The marker bytes read back as a different pixel value in different layouts, so the value
        // is taken from the image before the conversion.
        unsigned long untouched = img.At(0, 0);
        format.ConvertRows(fb, &img.image, 1, 3);  // row 0 is left alone
        // A saturated channel fills its mask, so the masks themselves serve as the expected pure
        // colours, and white is all three together. Black is the alpha bits alone. The mixed value
        // already contains them, as in 0xFF996633.
        const unsigned long expected[3][3] = {{untouched, untouched, untouched},
                                              {c.r | c.g | c.b | c.alpha, c.alpha, c.g | c.alpha},
                                              {c.r | c.alpha, c.mixed, c.b | c.alpha}};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(img.At(x, y), expected[y][x]) << x << "," << y;
        // The end row is exclusive, so this fills just the row that the first call skipped.
        format.ConvertRows(fb, &img.image, 0, 1);
        EXPECT_EQ(img.At(0, 0), c.mixed);
        EXPECT_EQ(img.At(1, 0), c.r | c.alpha);
    }
}

TEST(PixelFormat, RefusesMasksThatAreNoTrueColourLayout) {
    PixelFormat format;
    EXPECT_FALSE(format.Init(0, 0xFF00, 0xFF, 24));
    // The red mask has a gap: bits 12 to 15 and 20 to 23 are set, with 16 to 19 clear. A channel
    // must be one unbroken run, but channels may differ in width, as the 3-3-2 layout below shows.
    EXPECT_FALSE(format.Init(0xF0F000, 0xF00, 0xF, 24));
    EXPECT_TRUE(format.Init(0x7, 0x38, 0xC0, 8));
}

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
    // Buttons other than the middle and right ones count as the left, so wheel steps and extra
    // buttons also give a message.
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
    XEvent motion = Event(MotionNotify);
    // The window and root positions differ on purpose: the message must carry root coordinates, x
    // in the low word and y in the high word, here 20 * 65536 + 1500.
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
    // Mode and detail both matter: a grab is ignored despite its nonlinear detail, and a move to
    // an inferior window is ignored despite its normal mode.
    const Case cases[] = {
        {NotifyGrab, NotifyNonlinear, false},  // our own grab moving the focus
        {NotifyNormal, NotifyInferior, false},
        {NotifyNormal, NotifyNonlinear, true},
        {NotifyWhileGrabbed, NotifyAncestor, true},
        {NotifyUngrab, NotifyNonlinear, true},  // the grab was broken
        {NotifyNormal, NotifyPointer, true},
    };
    for (const auto& c : cases) {
        // The translator remembers whether it had the focus, so each row needs a fresh one.
        InputTranslator input;
        SaverMessage m;
        // Before the window ever had the focus, losing it means nothing.
        EXPECT_FALSE(input.Translate(Focus(FocusOut, NotifyNormal, NotifyNonlinear), m));
        // Gaining the focus gives no message but is remembered, even when it arrives with the grab
        // mode that is ignored on the way out.
        EXPECT_FALSE(input.Translate(Focus(FocusIn, NotifyGrab, NotifyNonlinear), m));
        bool got = input.Translate(Focus(FocusOut, c.mode, c.detail), m);
        EXPECT_EQ(got, c.deactivates) << c.mode << " " << c.detail;
        if (!got)
            continue;
        EXPECT_EQ(m.message, static_cast<UINT>(WM_ACTIVATEAPP));
        EXPECT_EQ(m.wParam, static_cast<WPARAM>(FALSE));
        // Reporting the loss clears the remembered focus, so a repeated FocusOut does not
        // deactivate twice.
        EXPECT_FALSE(input.Translate(Focus(FocusOut, c.mode, c.detail), m));
    }
}

}  // namespace
}  // namespace lumissa::host::x11

// Presentation against real X servers: a small asymmetric picture shown through MIT-SHM and
// through XPutImage, on 24- and 16-bit screens, read back from the server pixel by pixel.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <thread>

#include "connection.h"
#include "presenter.h"
#include "private_xvfb.h"

namespace lumissa::x11 {
namespace {

struct ServerCase {
    const char* name;
    const char* screen;
    std::vector<std::string> extra;
    bool shm;
    // Pixels of red 0x0000FF, blue 0xFF0000, 0x336699 and white as this screen stores them.
    unsigned long red, blue, mixed, white;
};

const ServerCase kServers[] = {
    {"24-bit shared", "64x48x24", {}, true, 0xFF0000, 0xFF, 0x996633, 0xFFFFFF},
    {"24-bit no MIT-SHM",
     "64x48x24",
     {"-extension", "MIT-SHM"},
     false,
     0xFF0000,
     0xFF,
     0x996633,
     0xFFFFFF},
    {"16-bit shared", "64x48x16", {}, true, 0xF800, 0x1F, 0x9B26, 0xFFFF},
};

class Server {
  public:
    explicit Server(const ServerCase& c) : xvfb_(c.screen, c.extra) {
        if (xvfb_.Ok())
            display_ = XOpenDisplay(xvfb_.Name().c_str());
    }
    ~Server() {
        if (display_)
            XCloseDisplay(display_);
    }
    Display* Get() { return display_; }

    // A mapped window of the screen's default visual, painted grey by the server.
    Surface MakeWindow(int width, int height) {
        int screen = DefaultScreen(display_);
        Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, width, height,
                                       0, 0, 0x5A5A);
        XMapWindow(display_, w);
        XSync(display_, False);
        return {w, DefaultVisual(display_, screen), DefaultDepth(display_, screen)};
    }
    unsigned long PixelAt(Window w, int x, int y) {
        XImage* img = XGetImage(display_, w, x, y, 1, 1, AllPlanes, ZPixmap);
        unsigned long p = XGetPixel(img, 0, 0);
        XDestroyImage(img);
        return p;
    }

  private:
    test::PrivateXvfb xvfb_;
    Display* display_ = nullptr;
};

// The image holds the whole framebuffer, or one row at a time when its bound is that small.
TEST(Presenter, ShowsTheFramebufferInTheScreensOwnLayout) {
    for (const auto& c : kServers) {
        for (size_t imageBytes : {Presenter::kMaxImageBytes, size_t{20}}) {
            SCOPED_TRACE(std::string(c.name) + ", image of " + std::to_string(imageBytes) +
                         " bytes");
            Server server(c);
            ASSERT_NE(server.Get(), nullptr) << "Xvfb did not start";
            Surface s = server.MakeWindow(5, 3);
            unsigned long grey = server.PixelAt(s.window, 0, 0);
            gdi::Framebuffer fb;
            fb.Resize(5, 3);
            fb.Row(0)[0] = 0x0000FF;
            fb.Row(0)[4] = 0xFF0000;
            fb.Row(1)[1] = 0x336699;
            fb.Row(2)[3] = 0xFFFFFF;
            Presenter presenter(server.Get(), s, fb, true, imageBytes);
            std::string problem;
            ASSERT_TRUE(presenter.Ready(problem)) << problem;
            presenter.Present(1, 3);  // rows 1 and 2 only
            EXPECT_EQ(presenter.UsesShm(), c.shm);
            EXPECT_EQ(server.PixelAt(s.window, 0, 0), grey);
            EXPECT_EQ(server.PixelAt(s.window, 1, 1), c.mixed);
            EXPECT_EQ(server.PixelAt(s.window, 0, 1), 0u);
            EXPECT_EQ(server.PixelAt(s.window, 3, 2), c.white);
            presenter.PresentDirty();  // everything: the framebuffer starts dirty
            EXPECT_EQ(server.PixelAt(s.window, 0, 0), c.red);
            EXPECT_EQ(server.PixelAt(s.window, 4, 0), c.blue);
            EXPECT_EQ(server.PixelAt(s.window, 3, 0), 0u);
            EXPECT_EQ(server.PixelAt(s.window, 3, 2), c.white);
        }
    }
}

TEST(Presenter, ShowsOnlyDirtyRowsAndFollowsTheFramebufferSize) {
    Server server(kServers[0]);
    ASSERT_NE(server.Get(), nullptr) << "Xvfb did not start";
    Surface s = server.MakeWindow(8, 8);
    gdi::Framebuffer fb;
    fb.Resize(4, 4);
    Presenter presenter(server.Get(), s, fb);
    presenter.PresentDirty();
    // Written behind the presenter's back, not marked: stays off screen.
    fb.Row(0)[0] = 0x0000FF;
    fb.Row(2)[1] = 0x00FF00;
    fb.MarkDirty(2, 3);
    presenter.PresentDirty();
    EXPECT_EQ(server.PixelAt(s.window, 0, 0), 0u);
    EXPECT_EQ(server.PixelAt(s.window, 1, 2), 0x00FF00u);
    // A larger framebuffer (a resized window) is shown whole, the picture kept where it fits.
    fb.Resize(7, 6);
    fb.Row(5)[6] = 0xFF0000;
    presenter.PresentDirty();
    EXPECT_EQ(server.PixelAt(s.window, 0, 0), 0xFF0000u);
    EXPECT_EQ(server.PixelAt(s.window, 6, 5), 0x0000FFu);
    EXPECT_EQ(server.PixelAt(s.window, 1, 2), 0x00FF00u);
}

// As the device context's hook, the presenter shows the rows drawn so far while the drawing
// still runs, once the display interval has passed.
TEST(Presenter, ShowsADrawingWhileItRuns) {
    Server server(kServers[0]);
    ASSERT_NE(server.Get(), nullptr) << "Xvfb did not start";
    Surface s = server.MakeWindow(64, 48);
    gdi::Window window(64, 48);
    Presenter presenter(server.Get(), s, window.Fb());
    presenter.PresentDirty();
    window.Dc().SetHook(&presenter);
    HDC hdc = GetDC(window.Handle());
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 64; ++x)
            SetPixel(hdc, x, y, 0x0000FF);
    std::this_thread::sleep_for(Presenter::kInterval * 2);
    // Enough further drawing calls for the hook to come at least once.
    for (int i = 0; i < 8192; ++i)
        GetPixel(hdc, i % 64, 40);
    EXPECT_EQ(server.PixelAt(s.window, 0, 0), 0xFF0000u);
    EXPECT_EQ(server.PixelAt(s.window, 63, 19), 0xFF0000u);
    ReleaseDC(window.Handle(), hdc);
    window.Dc().SetHook(nullptr);
}

// Errors inside a trap stay there; one outside is kept, described, for the event loop.
TEST(Connection, TrapsExpectedErrorsAndKeepsTheFirstOtherOne) {
    Server server(kServers[0]);
    ASSERT_NE(server.Get(), nullptr) << "Xvfb did not start";
    setenv("DISPLAY", DisplayString(server.Get()), 1);
    std::string problem;
    Display* display = OpenDisplay(problem);
    ASSERT_NE(display, nullptr) << problem;
    {
        ErrorTrap trap(display);
        EXPECT_FALSE(trap.Failed());
        XMapWindow(display, 0x1234567);
        EXPECT_TRUE(trap.Failed());
    }
    EXPECT_FALSE(HaveUntrappedError());
    XUnmapWindow(display, 0x7654321);
    XSync(display, False);
    ASSERT_TRUE(HaveUntrappedError());
    EXPECT_NE(DescribeUntrappedError().find("0x7654321"), std::string::npos)
        << DescribeUntrappedError();
    XCloseDisplay(display);
}

}  // namespace
}  // namespace lumissa::x11

// Moiré rings: the published greys, the zero divisor, surfaces and divisors beyond the usual
// ones drawn without undefined behaviour, and the render tool's picture.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "fractals.h"
#include "support.h"
#include "tool.h"

using lumissa::gdi::Window;
using lumissa::test::TraceDrawing;

namespace {

struct Pixel {
    int x, y;
    COLORREF colour;
};

// The SetPixel calls of a trace, in order.
std::vector<Pixel> SetPixels(const std::vector<std::string>& lines) {
    std::vector<Pixel> pixels;
    for (const auto& l : lines) {
        Pixel p;
        if (std::sscanf(l.c_str(), "SetPixel %d %d 0x%x", &p.x, &p.y, &p.colour) == 3) {
            pixels.push_back(p);
        }
    }
    return pixels;
}

// One SetPixel for each pixel of the surface extent of a client area, row by row from the top.
testing::AssertionResult RowByRow(const std::vector<Pixel>& pixels, int width, int height) {
    size_t w = width + 1, n = w * (height + 1);
    if (pixels.size() != n) {
        return testing::AssertionFailure() << pixels.size() << " SetPixel calls, not " << n;
    }
    for (size_t i = 0; i < n; ++i) {
        if (pixels[i].x != static_cast<int>(i % w) || pixels[i].y != static_cast<int>(i / w)) {
            return testing::AssertionFailure()
                   << "call " << i << " sets (" << pixels[i].x << ", " << pixels[i].y << ")";
        }
    }
    return testing::AssertionSuccess();
}

// Equal traces, or the first line where they differ.
testing::AssertionResult SameTrace(const std::vector<std::string>& a,
                                   const std::vector<std::string>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) {
            return testing::AssertionFailure() << "line " << i << ": " << a[i] << " / " << b[i];
        }
    }
    if (a.size() != b.size()) {
        return testing::AssertionFailure() << a.size() << " lines / " << b.size();
    }
    return testing::AssertionSuccess();
}

std::vector<std::string> TraceMoire(int width, int height, float divisor) {
    return TraceDrawing(width, height, [&](HWND hwnd) { DrawMoireRings(hwnd, divisor); });
}

// The colour value that the trace shows for pixel (x, y) of a surface extent of width w.
COLORREF ValueAt(const std::vector<Pixel>& pixels, int w, int x, int y) {
    return pixels.at(static_cast<size_t>(y) * w + x).colour;
}

// Runs the render tool and returns the lines of its standard output.
std::vector<std::string> ToolOutput(const std::string& args) {
    std::vector<std::string> lines;
    std::string command = std::string("'") + LUMISSA_RENDER_TOOL + "' " + args;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return lines;
    }
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        lines.emplace_back(line, std::strcspn(line, "\n"));
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return lines;
}

// The client area as an 8-bit RGB PNG, in the framebuffer's 0x00BBGGRR form.
std::vector<uint32_t> ReadPng(const std::string& path, int& width, int& height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return {};
    width = image.width, height = image.height;
    std::vector<uint32_t> pixels;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        pixels.push_back(rgb[i] | rgb[i + 1] << 8 | rgb[i + 2] << 16);
    }
    return pixels;
}

}  // namespace

// The published greys, and others worked out from the definition: the square sum divided in
// double precision by the float divisor, truncated toward zero, its low 8 bits.
TEST(MoireRings, Greys) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float divisor;
        int x, y;
        COLORREF colour;
    } cases[] = {
        {1.0f, 0, 0, 0x00000000},     {2.0f, 0, 0, 0x00000000},      {8.0f, 0, 0, 0x00000000},
        {-3.0f, 0, 0, 0x00000000},    {1e-30f, 0, 0, 0x00000000},    {1.0f, 3, 4, 0x00191919},
        {1.0f, 15, 0, 0x00E1E1E1},    {1.0f, 16, 0, 0x00000000},     {2.0f, 15, 0, 0x00707070},
        {8.0f, 100, 100, 0x00C4C4C4}, {2.5f, 1, 2, 0x00020202},      {0.5f, 10, 10, 0x00909090},
        {-3.0f, 1, 3, 0x00FDFDFD},    {-2.5f, 10, 10, 0x00B0B0B0},   {1e-7f, 1, 0, 0x007F7F7F},
        {1e-7f, 3, 4, 0x007D7D7D},    {1e-7f, 50, 0, 0x00000000},    {1e-30f, 5, 0, 0x00000000},
        {1e-45f, 1, 0, 0x00000000},   {1e30f, 100, 100, 0x00000000}, {nan, 3, 4, 0x00000000},
        {inf, 3, 4, 0x00000000},      {-inf, 3, 4, 0x00000000},
    };
    for (const auto& c : cases) {
        Window w(101, 101);
        lumissa::test::TraceCapture capture;
        DrawMoireRings(w.Handle(), c.divisor);
        auto pixels = SetPixels(capture.lines);
        ASSERT_TRUE(RowByRow(pixels, 101, 101)) << c.divisor;
        EXPECT_EQ(ValueAt(pixels, 102, c.x, c.y), c.colour)
            << "divisor " << c.divisor << " (" << c.x << ", " << c.y << ")";
        EXPECT_EQ(w.Fb().At(c.x, c.y), c.colour) << "divisor " << c.divisor;
    }
}

TEST(MoireRings, ZeroDivisorDrawsThePictureOfOne) {
    auto one = TraceMoire(45, 38, 1.0f);
    EXPECT_TRUE(SameTrace(TraceMoire(45, 38, 0.0f), one));
    EXPECT_TRUE(SameTrace(TraceMoire(45, 38, -0.0f), one));
    EXPECT_FALSE(SameTrace(TraceMoire(45, 38, 2.0f), one));
}

// Every pixel of the client area is written: nothing of the previous picture is left.
TEST(MoireRings, CoversThePreviousPicture) {
    Window w(23, 17);
    HDC hdc = GetDC(w.Handle());
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 23; ++x)
            SetPixel(hdc, x, y, 0x000000FF);
    }
    ReleaseDC(w.Handle(), hdc);
    DrawMoireRings(w.Handle(), 3.0f);
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 23; ++x) {
            COLORREF c = w.Fb().At(x, y);
            EXPECT_EQ(c, (c & 0xFF) * 0x010101u) << x << ", " << y;
        }
    }
    EXPECT_EQ(w.DcBalance(), 0);
}

// Past 32768 pixels the square sum wraps as a 32-bit integer and is read as a signed value.
TEST(MoireRings, SurfacesBeyond32768) {
    struct Case {
        int width, height;
        float divisor;
        int x, y;
        COLORREF colour;
    } cases[] = {
        {49999, 1, 1.0f, 49999, 0, 0x00616161}, {49999, 1, 1.0f, 46341, 1, 0x001A1A1A},
        {49999, 1, 3.0f, 49999, 1, 0x00CCCCCC}, {49999, 1, -1.0f, 49999, 0, 0x009F9F9F},
        {1, 49999, 1.0f, 1, 49999, 0x00626262},
    };
    for (const auto& c : cases) {
        auto pixels = SetPixels(TraceMoire(c.width, c.height, c.divisor));
        ASSERT_TRUE(RowByRow(pixels, c.width, c.height));
        EXPECT_EQ(ValueAt(pixels, c.width + 1, c.x, c.y), c.colour)
            << c.width << "x" << c.height << " divisor " << c.divisor;
    }
}

// The render tool traces one SetPixel per pixel, row by row, and writes the picture.
TEST(MoireRings, RenderToolWritesThePicture) {
    lumissa::test::TempDir dir;
    std::string png = (dir / "moire.png").string();
    auto pixels = SetPixels(
        ToolOutput("--figure moire --divisor 2.5 --size 29x13 --trace - --output '" + png + "'"));
    EXPECT_TRUE(RowByRow(pixels, 29, 13));
    auto drawn = SetPixels(TraceMoire(29, 13, 2.5f));
    ASSERT_EQ(pixels.size(), drawn.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        ASSERT_EQ(pixels[i].colour, drawn[i].colour) << "call " << i;
    }
    Window w(29, 13);
    DrawMoireRings(w.Handle(), 2.5f);
    int width = 0, height = 0;
    EXPECT_EQ(ReadPng(png, width, height), w.Fb().Pixels());
    EXPECT_EQ(width, 29);
    EXPECT_EQ(height, 13);
}

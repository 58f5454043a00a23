// The Julia set: its published values, the escape count, and the vector paths against the plain
// one-pixel-at-a-time definition on whole images.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "escape_path.h"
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

std::vector<EscapePath> Paths() {
    std::vector<EscapePath> paths = {ESCAPE_PLAIN, ESCAPE_SSE2};
    if (EscapeFastestPath() == ESCAPE_AVX2)
        paths.push_back(ESCAPE_AVX2);
    return paths;
}

const char* PathName(EscapePath path) {
    return path == ESCAPE_PLAIN ? "plain" : path == ESCAPE_SSE2 ? "SSE2" : "AVX2";
}

std::vector<std::string> TraceJulia(int width, int height, EscapePath path) {
    return TraceDrawing(width, height, [&](HWND hwnd) { DrawJuliaSetBy(hwnd, path); });
}

const ComplexF kC = {-0.5f, 0.6f};

// The start point of pixel (x, y) on a client area of 640 x 480.
ComplexF Start640(UINT x, UINT y) {
    return {EscapeCoord(x, EscapeStep(3.0, 641), -1.5), EscapeCoord(y, EscapeStep(3.0, 481), -1.5)};
}

// The escape counts of orbits (z, c) by one path. On a vector path the orbits fill every lane
// of a group in turn, shifted by one lane each time, so each is counted in every lane beside
// different neighbours; an orbit counted differently in two lanes gets -1.
std::vector<int> Counts(EscapePath path, const std::vector<std::pair<ComplexF, ComplexF>>& orbits) {
    size_t n = orbits.size();
    std::vector<int> counts;
    if (path == ESCAPE_PLAIN) {
        for (const auto& [z, c] : orbits)
            counts.push_back(EscapeCount(z, c));
        return counts;
    }
    std::vector<std::vector<int>> seen(n);
    EscapeLanes lanes;
    for (size_t shift = 0; shift < n; ++shift) {
        for (size_t i = 0; i < ESCAPE_GROUP; ++i) {
            const auto& [z, c] = orbits[(i + shift) % n];
            lanes.zRe[i] = z.re, lanes.zIm[i] = z.im, lanes.cRe[i] = c.re, lanes.cIm[i] = c.im;
        }
        EscapeGroupOf(path)(&lanes);
        for (size_t i = 0; i < ESCAPE_GROUP; ++i)
            seen[(i + shift) % n].push_back(lanes.nCount[i]);
    }
    for (const auto& s : seen) {
        bool same = std::all_of(s.begin(), s.end(), [&](int k) { return k == s[0]; });
        counts.push_back(same ? s[0] : -1);
    }
    return counts;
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

TEST(JuliaSet, StepsOfA640x480Client) {
    EXPECT_EQ(std::bit_cast<uint32_t>(EscapeStep(3.0, 641)), 0x3B995C41u);
    EXPECT_EQ(std::bit_cast<uint32_t>(EscapeStep(3.0, 481)), 0x3BCC5FCDu);
}

// The published pixels of a 640 x 480 client area, by count and by colour, on every path. The
// last two depend on evaluating each expression in double precision from its floats.
TEST(JuliaSet, PublishedPixelsAt640x480) {
    struct Case {
        UINT x, y;
        int count;
        COLORREF colour;
    } cases[] = {
        {320, 240, 256, 0x00000000}, {100, 240, 3, 0x00030300}, {69, 328, 121, 0x00797900},
        {114, 336, 256, 0x00000000}, {0, 0, 0, 0x00000000},     {640, 0, 0, 0x00000000},
        {0, 480, 0, 0x00000000},     {640, 480, 0, 0x00000000},
    };
    std::vector<std::pair<ComplexF, ComplexF>> orbits;
    for (const auto& c : cases)
        orbits.push_back({Start640(c.x, c.y), kC});
    for (EscapePath path : Paths()) {
        std::vector<int> counts = Counts(path, orbits);
        auto pixels = SetPixels(TraceJulia(640, 480, path));
        ASSERT_TRUE(RowByRow(pixels, 640, 480)) << PathName(path);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            EXPECT_EQ(counts[i], c.count) << PathName(path) << " (" << c.x << ", " << c.y << ")";
            EXPECT_EQ(pixels[c.y * 641 + c.x].colour, c.colour)
                << PathName(path) << " (" << c.x << ", " << c.y << ")";
        }
    }
}

// The test comes before each step and compares the double squared magnitude with 4.
TEST(JuliaSet, EscapeTestBeforeEachStep) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Just inside in double precision, though the squared magnitude rounds to 4 as a float.
    const ComplexF nearBound = {1.99999988f, 0.00064f};
    ASSERT_LT(ComplexNormSq(nearBound), 4.0);
    ASSERT_EQ(static_cast<float>(ComplexNormSq(nearBound)), 4.0f);
    struct Case {
        ComplexF z, c;
        int count;
    } cases[] = {
        {{2.0f, 0.0f}, kC, 0},
        {{0.0f, -2.0f}, kC, 0},
        {{-1.5f, -1.5f}, kC, 0},
        {nearBound, kC, 1},
        {{nan, 0.0f}, kC, 0},
        {{0.0f, inf}, kC, 0},
        {{0.0f, 0.0f}, {0.0f, 0.0f}, 256},
        {{0.0f, 0.0f}, {-1.0f, 0.0f}, 256},
        {{1.0f, 1.0f}, kC, 1},
    };
    std::vector<std::pair<ComplexF, ComplexF>> orbits;
    for (const auto& c : cases)
        orbits.push_back({c.z, c.c});
    for (EscapePath path : Paths()) {
        std::vector<int> counts = Counts(path, orbits);
        for (size_t i = 0; i < std::size(cases); ++i) {
            EXPECT_EQ(counts[i], cases[i].count) << PathName(path) << " case " << i;
        }
    }
}

TEST(JuliaSet, EmptyClientAreaSetsOneBlackPixel) {
    for (EscapePath path : Paths()) {
        Window w(0, 0);
        auto before = lumissa::gdi::CountObjects();
        lumissa::test::TraceCapture capture;
        DrawJuliaSetBy(w.Handle(), path);
        std::vector<std::string> setPixels = capture.Calls("SetPixel");
        EXPECT_EQ(setPixels, std::vector<std::string>{"SetPixel 0 0 0x00000000"}) << PathName(path);
        for (const auto& l : capture.lines) {
            std::string name = l.substr(0, l.find(' '));
            EXPECT_TRUE(name == "GetDC" || name == "GetClientRect" || name == "SetPixel" ||
                        name == "ReleaseDC")
                << PathName(path) << ": " << l;
        }
        EXPECT_EQ(w.DcBalance(), 0);
        EXPECT_EQ(lumissa::gdi::CountObjects().created, before.created);
    }
}

// Whole images of several sizes, widths that are no multiple of the vector width among them:
// every vector path draws exactly what the plain definition draws, and so does DrawJuliaSet,
// twice in a row.
TEST(JuliaSet, VectorPathsDrawThePlainPicture) {
    const std::pair<int, int> sizes[] = {{1, 1},  {2, 3},  {6, 1},   {30, 2},  {31, 17},
                                         {33, 5}, {62, 9}, {95, 40}, {127, 33}};
    for (auto [w, h] : sizes) {
        auto plain = TraceJulia(w, h, ESCAPE_PLAIN);
        ASSERT_TRUE(RowByRow(SetPixels(plain), w, h)) << w << "x" << h;
        for (EscapePath path : Paths()) {
            EXPECT_TRUE(SameTrace(TraceJulia(w, h, path), plain))
                << PathName(path) << " " << w << "x" << h;
        }
        for (int call = 0; call < 2; ++call) {
            EXPECT_TRUE(SameTrace(TraceDrawing(w, h, DrawJuliaSet), plain)) << w << "x" << h;
        }
    }
    auto plain = TraceJulia(640, 480, ESCAPE_PLAIN);
    for (EscapePath path : Paths()) {
        EXPECT_TRUE(SameTrace(TraceJulia(640, 480, path), plain)) << PathName(path) << " 640x480";
    }
}

// The render tool traces one SetPixel per pixel, row by row, and writes the picture.
TEST(JuliaSet, RenderToolWritesThePicture) {
    lumissa::test::TempDir dir;
    std::string png = (dir / "julia.png").string();
    auto pixels =
        SetPixels(ToolOutput("--figure julia --size 37x23 --trace - --output '" + png + "'"));
    EXPECT_TRUE(RowByRow(pixels, 37, 23));

    Window w(37, 23);
    auto drawn = SetPixels(TraceDrawing(37, 23, DrawJuliaSet));
    DrawJuliaSet(w.Handle());
    ASSERT_EQ(pixels.size(), drawn.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        ASSERT_EQ(pixels[i].colour, drawn[i].colour) << "call " << i;
    }
    int width = 0, height = 0;
    EXPECT_EQ(ReadPng(png, width, height), w.Fb().Pixels());
    EXPECT_EQ(width, 37);
    EXPECT_EQ(height, 23);
}

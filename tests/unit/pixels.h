// Helpers shared by the tests of the figures drawn one SetPixel per pixel: the pixels of a
// trace, the order they come in, and the picture the render tool writes.
#ifndef LUMISSA_TEST_PIXELS_H
#define LUMISSA_TEST_PIXELS_H

#include <gtest/gtest.h>
#include <png.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gdi/gdi.h"
#include "support.h"
#include "tool.h"

namespace lumissa::test {

struct Pixel {
    int x, y;
    COLORREF colour;
};

// The SetPixel calls of a trace, in order.
inline std::vector<Pixel> SetPixels(const std::vector<std::string>& lines) {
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
inline testing::AssertionResult RowByRow(const std::vector<Pixel>& pixels, int width, int height) {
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

// The client area as an 8-bit RGB PNG, in the framebuffer's 0x00BBGGRR form.
inline std::vector<uint32_t> ReadPng(const std::string& path, int& width, int& height) {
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

// The render tool, given `figure` (the figure's options) on a client area of width x height,
// traces one SetPixel per pixel, row by row, in the colours `draw` sets, and writes the picture
// `draw` leaves.
inline void ExpectToolWritesThePicture(std::vector<std::string> figure, int width, int height,
                                       const std::function<void(HWND)>& draw) {
    TempDir dir;
    std::string png = (dir / "picture.png").string();
    std::vector<std::string> args = std::move(figure);
    args.insert(args.end(), {"--size", std::to_string(width) + "x" + std::to_string(height),
                             "--trace", "-", "--output", png});
    auto pixels = SetPixels(ToolLines(args));
    EXPECT_TRUE(RowByRow(pixels, width, height));

    gdi::Window w(width, height);
    auto drawn = SetPixels(TraceDrawing(width, height, draw));
    draw(w.Handle());
    ASSERT_EQ(pixels.size(), drawn.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        ASSERT_EQ(pixels[i].colour, drawn[i].colour) << "call " << i;
    }
    int pngWidth = 0, pngHeight = 0;
    EXPECT_EQ(ReadPng(png, pngWidth, pngHeight), w.Fb().Pixels());
    EXPECT_EQ(pngWidth, width);
    EXPECT_EQ(pngHeight, height);
}

}  // namespace lumissa::test

#endif

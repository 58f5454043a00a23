// lumissa-icon OUTPUT.ico: the program's icon, a bright green fern sprig on a transparent
// background, written as one 32 x 32, 16-colour icon image. The sprig is the fern's skeleton:
// its stem carried by every composition of the fern's three frond maps, down to pieces
// about half a pixel long.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 32;
constexpr uint8_t kGreen = 10;  // palette entry: red 0, green 255, blue 0

// x' = a x + b y + e, y' = c x + d y + f, in fern units (y upward).
struct Affine {
    double a, b, c, d, e, f;
};

// The fern's maps other than the stem's: the rest of the frond and the two lowest leaves.
constexpr Affine kFrondMaps[] = {
    {0.85, 0.04, -0.04, 0.85, 0.0, 1.6},
    {0.2, -0.26, 0.23, 0.22, 0.0, 1.6},
    {-0.15, 0.28, 0.26, 0.24, 0.0, 0.44},
};
constexpr double kStemTop = 1.6;    // the stem runs from (0, 0) to (0, kStemTop)
constexpr double kMinPiece = 0.55;  // pixels
constexpr double kScaleX = 5.6, kScaleY = 3.1, kOffsetX = 2.5;

using Pixels = std::array<std::array<uint8_t, kSize>, kSize>;  // [row][column], top row first

Affine Compose(const Affine& t, const Affine& m) {
    return {t.a * m.a + t.b * m.c, t.a * m.b + t.b * m.d,       t.c * m.a + t.d * m.c,
            t.c * m.b + t.d * m.d, t.a * m.e + t.b * m.f + t.e, t.c * m.e + t.d * m.f + t.f};
}

// Icon pixel position of a fern point: the base on the bottom row, stretched sideways so
// that the leaves stay apart at icon size.
void ToPixel(const Affine& t, double x, double y, double& px, double& py) {
    px = (t.a * x + t.b * y + t.e + kOffsetX) * kScaleX;
    py = kSize - (t.c * x + t.d * y + t.f) * kScaleY;
}

void DrawStem(const Affine& t, Pixels& pixels) {
    double x0, y0, x1, y1;
    ToPixel(t, 0.0, 0.0, x0, y0);
    ToPixel(t, 0.0, kStemTop, x1, y1);
    double length = std::hypot(x1 - x0, y1 - y0);
    if (length < kMinPiece)
        return;
    int steps = static_cast<int>(length * 4) + 1;
    for (int i = 0; i <= steps; ++i) {
        double x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
        if (x >= 0 && x < kSize && y >= 0 && y < kSize) {
            pixels[static_cast<int>(y)][static_cast<int>(x)] = kGreen;
        }
    }
    for (const Affine& m : kFrondMaps)
        DrawStem(Compose(t, m), pixels);
}

Pixels GrowSprig() {
    Pixels pixels{};
    DrawStem({1.0, 0.0, 0.0, 1.0, 0.0, 0.0}, pixels);
    return pixels;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The icon file: directory, one entry, then the bitmap header, the standard 16-colour
// palette, the colour image and the transparency mask, both bottom row first.
std::vector<uint8_t> IconFile(const Pixels& px) {
    static constexpr uint32_t kPalette[16] = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    constexpr uint32_t kImage = kSize * kSize / 2, kMask = kSize * kSize / 8;
    constexpr uint32_t kBytes = 40 + 16 * 4 + kImage + kMask;
    std::vector<uint8_t> out;
    for (uint32_t v : {0u, 1u, 1u})
        Put16(out, v);
    out.insert(out.end(), {kSize, kSize, 16, 0});
    Put16(out, 1);
    Put16(out, 4);
    Put32(out, kBytes);
    Put32(out, 22);
    for (uint32_t v : {40u, uint32_t{kSize}, uint32_t{2 * kSize}})
        Put32(out, v);
    Put16(out, 1);
    Put16(out, 4);
    // The image size counts the colour image and the mask together.
    for (uint32_t v : {0u, kImage + kMask, 0u, 0u, 0u, 0u})
        Put32(out, v);
    // Palette entries are stored blue, green, red, 0: 0x00RRGGBB in little-endian order.
    for (uint32_t rgb : kPalette)
        Put32(out, rgb);
    for (int row = kSize - 1; row >= 0; --row) {
        for (int col = 0; col < kSize; col += 2) {
            out.push_back(static_cast<uint8_t>(px[row][col] << 4 | px[row][col + 1]));
        }
    }
    for (int row = kSize - 1; row >= 0; --row) {
        for (int col = 0; col < kSize; col += 8) {
            uint8_t bits = 0;
            for (int k = 0; k < 8; ++k)
                bits |= (px[row][col + k] == 0) << (7 - k);
            out.push_back(bits);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: lumissa-icon OUTPUT.ico\n";
        return 2;
    }
    std::vector<uint8_t> file = IconFile(GrowSprig());
    std::string temp = std::string(argv[1]) + ".tmp";
    std::ofstream(temp, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    if (std::rename(temp.c_str(), argv[1]) != 0) {
        std::cerr << "lumissa-icon: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}

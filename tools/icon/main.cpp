// lumissa-icon OUTPUT.ico: the program's icon, a bright green fern sprig on a transparent
// background, as 16-colour images of 32, 16, 48 and 256 pixels. lumissa-icon --only SIZE
// OUTPUT.ico writes one image alone, of one of those sizes or of 64 or 128 pixels, which the
// desktop's icon theme has and the Windows icon has not. The sprig is the fern's skeleton:
// its stem carried by every composition of the fern's three frond maps, down to
// pieces about half a pixel long (longer at 16 pixels, where finer ones fill the sprig in,
// and at 256, drawn with a wider pen so that the sprig stays bold when the shell shrinks it).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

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
constexpr double kStemTop = 1.6;  // the stem runs from (0, 0) to (0, kStemTop)
// Fern units to pixels of the 32-pixel image; other sizes scale them.
constexpr double kScaleX = 5.6, kScaleY = 3.1, kOffsetX = 2.5;

// One image of the icon: its side, the shortest piece of stem drawn and the pen's width,
// both in pixels. The 32 x 32 image comes first: it is icon 1 of the program file, the one
// image that the resource's original layout had.
struct ImageSize {
    int size;
    double minPiece;
    int pen;
};
constexpr ImageSize kImages[] = {{32, 0.55, 1}, {16, 0.7, 1}, {48, 0.55, 1}, {256, 1.0, 3}};
// Sizes of the icon theme only, between those of the Windows icon.
constexpr ImageSize kThemeImages[] = {{64, 0.6, 1}, {128, 0.8, 2}};

// Palette indices, [row][column] with the top row first.
struct Pixels {
    int size;
    std::vector<uint8_t> index;
    uint8_t& at(int row, int col) { return index[static_cast<size_t>(row) * size + col]; }
    uint8_t at(int row, int col) const { return index[static_cast<size_t>(row) * size + col]; }
};

Affine Compose(const Affine& t, const Affine& m) {
    return {t.a * m.a + t.b * m.c, t.a * m.b + t.b * m.d,       t.c * m.a + t.d * m.c,
            t.c * m.b + t.d * m.d, t.a * m.e + t.b * m.f + t.e, t.c * m.e + t.d * m.f + t.f};
}

// Icon pixel position of a fern point: the base on the bottom row, stretched sideways so
// that the leaves stay apart at icon size.
void ToPixel(const Affine& t, double scale, int size, double x, double y, double& px, double& py) {
    px = (t.a * x + t.b * y + t.e + kOffsetX) * kScaleX * scale;
    py = size - (t.c * x + t.d * y + t.f) * kScaleY * scale;
}

// A square dot of the pen's width at a point of the image; with a width of one, the pixel
// that holds the point.
void Dot(double x, double y, int pen, Pixels& pixels) {
    int size = pixels.size;
    if (x < 0 || x >= size || y < 0 || y >= size)
        return;
    for (int dy = -(pen - 1) / 2; dy <= pen / 2; ++dy) {
        for (int dx = -(pen - 1) / 2; dx <= pen / 2; ++dx) {
            int row = static_cast<int>(y) + dy, col = static_cast<int>(x) + dx;
            if (row >= 0 && row < size && col >= 0 && col < size)
                pixels.at(row, col) = kGreen;
        }
    }
}

void DrawStem(const Affine& t, const ImageSize& image, Pixels& pixels) {
    double scale = image.size / 32.0;
    double x0, y0, x1, y1;
    ToPixel(t, scale, image.size, 0.0, 0.0, x0, y0);
    ToPixel(t, scale, image.size, 0.0, kStemTop, x1, y1);
    double length = std::hypot(x1 - x0, y1 - y0);
    if (length < image.minPiece)
        return;
    int steps = static_cast<int>(length * 4) + 1;
    for (int i = 0; i <= steps; ++i)
        Dot(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, image.pen, pixels);
    for (const Affine& m : kFrondMaps)
        DrawStem(Compose(t, m), image, pixels);
}

Pixels GrowSprig(const ImageSize& image) {
    Pixels pixels{image.size, std::vector<uint8_t>(static_cast<size_t>(image.size) * image.size)};
    DrawStem({1.0, 0.0, 0.0, 1.0, 0.0, 0.0}, image, pixels);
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

// Bytes of one bitmap row: whole 32-bit units.
uint32_t RowBytes(int size, int bits) {
    return (static_cast<uint32_t>(size) * bits + 31) / 32 * 4;
}

uint32_t ImageBytes(int size) {
    return 40 + 16 * 4 + (RowBytes(size, 4) + RowBytes(size, 1)) * size;
}

// One image: the bitmap header (twice the height, for the image and its mask), the standard
// 16-colour palette, the colour rows and the transparency mask, both bottom row first.
void PutImage(std::vector<uint8_t>& out, const Pixels& px) {
    static constexpr uint32_t kPalette[16] = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    const int size = px.size;
    for (uint32_t v : {40u, uint32_t(size), uint32_t(2 * size)})
        Put32(out, v);
    Put16(out, 1);
    Put16(out, 4);
    // The image size counts the colour image and the mask together.
    for (uint32_t v : {0u, (RowBytes(size, 4) + RowBytes(size, 1)) * size, 0u, 0u, 0u, 0u})
        Put32(out, v);
    // Palette entries are stored blue, green, red, 0: 0x00RRGGBB in little-endian order.
    for (uint32_t rgb : kPalette)
        Put32(out, rgb);
    for (int row = size - 1; row >= 0; --row) {
        std::vector<uint8_t> bytes(RowBytes(size, 4));
        for (int col = 0; col < size; col += 2)
            bytes[col / 2] = static_cast<uint8_t>(px.at(row, col) << 4 | px.at(row, col + 1));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    for (int row = size - 1; row >= 0; --row) {
        std::vector<uint8_t> bits(RowBytes(size, 1));
        for (int col = 0; col < size; ++col)
            bits[col / 8] |= (px.at(row, col) == 0) << (7 - col % 8);
        out.insert(out.end(), bits.begin(), bits.end());
    }
}

// The icon file: the directory with one entry per image (a side of 256 is written as 0),
// then the images in the same order.
std::vector<uint8_t> IconFile(const std::vector<ImageSize>& images) {
    const auto count = static_cast<uint32_t>(images.size());
    std::vector<uint8_t> out;
    for (uint32_t v : {0u, 1u, count})
        Put16(out, v);
    uint32_t offset = 6 + 16 * count;
    for (const ImageSize& image : images) {
        auto side = static_cast<uint8_t>(image.size % 256);
        out.insert(out.end(), {side, side, 16, 0});
        Put16(out, 1);
        Put16(out, 4);
        Put32(out, ImageBytes(image.size));
        Put32(out, offset);
        offset += ImageBytes(image.size);
    }
    for (const ImageSize& image : images)
        PutImage(out, GrowSprig(image));
    return out;
}

// The image of one side, from the Windows icon's or the theme's; false for other sides.
bool FindImage(int size, ImageSize& found) {
    for (const ImageSize& image : kImages) {
        if (image.size == size) {
            found = image;
            return true;
        }
    }
    for (const ImageSize& image : kThemeImages) {
        if (image.size == size) {
            found = image;
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<ImageSize> images(std::begin(kImages), std::end(kImages));
    const char* output = nullptr;
    if (argc == 2) {
        output = argv[1];
    } else if (argc == 4 && std::string(argv[1]) == "--only") {
        ImageSize image{};
        if (!FindImage(std::atoi(argv[2]), image)) {
            std::cerr << "lumissa-icon: no image of " << argv[2]
                      << " pixels (16, 32, 48, 64, 128 or 256)\n";
            return 2;
        }
        images = {image};
        output = argv[3];
    } else {
        std::cerr << "usage: lumissa-icon [--only SIZE] OUTPUT.ico\n";
        return 2;
    }
    std::vector<uint8_t> file = IconFile(images);
    std::string temp = std::string(output) + ".tmp";
    std::ofstream(temp, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    if (std::rename(temp.c_str(), output) != 0) {
        std::cerr << "lumissa-icon: cannot write " << output << '\n';
        return 1;
    }
    return 0;
}

// The saver's resources: the template and the strings the dialog manager uses are the ones
// the Windows resource compiler makes of the same script, the template's fields are those of
// dialog 2003, the generated icon is a green sprig on a transparent background in 16-colour
// images of four sizes, the 32 x 32 one as it has always been, and the version resource
// carries the version that the build defines.
#include <windows.h>
#include <scrnsave.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "dialog/resources.h"
#include "dialog/script.h"
#include "dialog/template.h"

#ifndef LUMISSA_RESOURCE_SCRIPT
#define LUMISSA_RESOURCE_SCRIPT ""
#endif
#ifndef LUMISSA_ICON_FILE
#define LUMISSA_ICON_FILE ""
#endif

namespace lumissa::dialog {

// Readable failures: templates as text.
void PrintTo(const NameOrId& n, std::ostream* os) {
    if (n.isId)
        *os << '#' << n.id;
    else
        *os << '"' << n.name << '"';
}
void PrintTo(const DialogItem& i, std::ostream* os) {
    *os << "{style 0x" << std::hex << i.style << " ex 0x" << i.exStyle << std::dec << " at " << i.x
        << ',' << i.y << ' ' << i.cx << 'x' << i.cy << " id " << i.id << " class ";
    PrintTo(i.windowClass, os);
    *os << " text ";
    PrintTo(i.text, os);
    *os << " data " << i.creationData.size() << "}";
}
void PrintTo(const DialogTemplate& d, std::ostream* os) {
    *os << "{style 0x" << std::hex << d.style << " ex 0x" << d.exStyle << std::dec << " at " << d.x
        << ',' << d.y << ' ' << d.cx << 'x' << d.cy << " menu ";
    PrintTo(d.menu, os);
    *os << " class ";
    PrintTo(d.windowClass, os);
    *os << " caption \"" << d.caption << "\" font " << d.pointSize << " \"" << d.face << "\"";
    for (const DialogItem& i : d.items) {
        *os << "\n  ";
        PrintTo(i, os);
    }
    *os << '}';
}

}  // namespace lumissa::dialog

namespace {

using lumissa::dialog::DialogItem;
using lumissa::dialog::DialogTemplate;
using lumissa::dialog::NameOrId;

constexpr WORD kRussian = 0x0419, kEnglish = 0x0409;
constexpr WORD kIconType = 3, kDialogType = 5, kGroupIconType = 14;

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

WORD Word(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<WORD>(b.at(at) | (b.at(at + 1) << 8));
}
DWORD Dword(const std::vector<uint8_t>& b, size_t at) {
    return Word(b, at) | (static_cast<DWORD>(Word(b, at + 2)) << 16);
}

struct ResEntry {
    WORD type;
    WORD id;
    WORD language;
    std::vector<uint8_t> data;
};

// The entries of a .res file with numeric types and names (the only kind the script has).
std::vector<ResEntry> ReadRes(const std::vector<uint8_t>& b) {
    std::vector<ResEntry> out;
    for (size_t p = 0; p + 32 <= b.size();) {
        DWORD dataSize = Dword(b, p), headerSize = Dword(b, p + 4);
        EXPECT_EQ(Word(b, p + 8), 0xFFFF) << "named resource type";
        EXPECT_EQ(Word(b, p + 12), 0xFFFF) << "named resource";
        ResEntry e{Word(b, p + 10), Word(b, p + 14), Word(b, p + 22), {}};
        e.data.assign(b.begin() + p + headerSize, b.begin() + p + headerSize + dataSize);
        if (e.type != 0)
            out.push_back(std::move(e));
        p = (p + headerSize + dataSize + 3) & ~size_t{3};
    }
    return out;
}

bool HaveWindres() {
    return std::system("i686-w64-mingw32-windres --version >/dev/null 2>&1") == 0;
}

// The version the build would define, chosen here so that a version written into the script
// itself shows.
constexpr DWORD kTestVersion[4] = {7, 8, 9, 0};
constexpr char kTestVersionText[] = "7.8.9";
constexpr char kTestDescription[] = "Fractal test saver";

// A script compiled by the Windows resource compiler as the Windows build compiles it
// (UTF-8, the icon's folder and the script's own on the include path, the version defined;
// windres passes definitions on through a shell, so string quotes go escaped).
std::vector<ResEntry> CompileWithWindres(const std::string& script) {
    auto dir =
        std::filesystem::temp_directory_path() / ("lumissa-res-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string res = (dir / "out.res").string();
    std::string iconDir = std::filesystem::path(LUMISSA_ICON_FILE).parent_path().string();
    std::string scriptDir = std::filesystem::path(script).parent_path().string();
    std::string numbers;
    for (DWORD part : kTestVersion)
        numbers += (numbers.empty() ? "" : ",") + std::to_string(part);
    std::string cmd = "i686-w64-mingw32-windres -c 65001 --include-dir='" + iconDir +
                      "' --include-dir='" + scriptDir + "' -DLUMISSA_VERSION_NUMBERS=" + numbers +
                      " '-DLUMISSA_VERSION=\\\"" + kTestVersionText + "\\\"'" +
                      " '-DLUMISSA_DESCRIPTION=\\\"" + kTestDescription + "\\\"'" + " -O res -i '" +
                      script + "' -o '" + res + "'";
    int rc = std::system(cmd.c_str());
    std::vector<uint8_t> bytes = ReadBytes(res);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(rc, 0) << cmd;
    return ReadRes(bytes);
}

// The resources of a script's text, compiled from a file of its own by CompileWithWindres.
std::vector<ResEntry> CompileTextWithWindres(const char* text) {
    auto dir =
        std::filesystem::temp_directory_path() / ("lumissa-rc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "t.rc").string();
    std::ofstream(path, std::ios::binary) << text;
    std::vector<ResEntry> res = CompileWithWindres(path);
    std::filesystem::remove_all(dir);
    return res;
}

const ResEntry* Find(const std::vector<ResEntry>& entries, WORD type, WORD id) {
    for (const ResEntry& e : entries) {
        if (e.type == type && e.id == id)
            return &e;
    }
    return nullptr;
}

std::span<const uint8_t> CompiledDialog() {
    return lumissa::dialog::FindDialogResource(DLG_SCRNSAVECONFIGURE);
}

}  // namespace

TEST(AboutTemplate, IsTheTemplateTheResourceCompilerMakesOfTheScript) {
    if (!HaveWindres())
        GTEST_SKIP() << "i686-w64-mingw32-windres is not installed";
    std::vector<ResEntry> res = CompileWithWindres(LUMISSA_RESOURCE_SCRIPT);
    const ResEntry* dialog = Find(res, kDialogType, DLG_SCRNSAVECONFIGURE);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->language, kRussian);
    std::span<const uint8_t> compiled = CompiledDialog();
    ASSERT_FALSE(compiled.empty());
    EXPECT_EQ(lumissa::dialog::ParseDialogTemplate(dialog->data),
              lumissa::dialog::ParseDialogTemplate(compiled));
    EXPECT_EQ(dialog->data, std::vector<uint8_t>(compiled.begin(), compiled.end()));
}

TEST(AboutTemplate, HasTheFieldsOfDialog2003) {
    DialogTemplate dlg = lumissa::dialog::ParseDialogTemplate(CompiledDialog());
    EXPECT_EQ(dlg.style, 0x00C000C0u);
    EXPECT_EQ(dlg.exStyle, 0u);
    EXPECT_EQ(std::vector<int>({dlg.x, dlg.y, dlg.cx, dlg.cy}),
              std::vector<int>({100, 100, 186, 105}));
    EXPECT_EQ(dlg.menu, NameOrId{});
    EXPECT_EQ(dlg.windowClass, NameOrId{});
    EXPECT_EQ(dlg.caption, "Лумисса");
    EXPECT_EQ(dlg.pointSize, 8);
    EXPECT_EQ(dlg.face, "MS Sans Serif");
    struct Expected {
        WORD windowClass, id;
        DWORD style;
        int x, y, cx, cy;
        const char* text;  // null: any non-empty text of our own
    };
    const Expected kControls[] = {
        {0x80, 1, 0x50010001, 68, 76, 50, 14, "OK"},
        {0x82, 0xFFFF, 0x50020000, 47, 7, 94, 8, "Лумисса v. 08.2004"},
        {0x82, 0xFFFF, 0x50020000, 60, 22, 65, 8, nullptr},
        {0x82, 0xFFFF, 0x50020000, 52, 42, 82, 8, nullptr},
        {0x82, 0xFFFF, 0x50020000, 62, 60, 66, 8, nullptr},
    };
    ASSERT_EQ(dlg.items.size(), std::size(kControls));
    for (size_t i = 0; i < dlg.items.size(); ++i) {
        const DialogItem& item = dlg.items[i];
        const Expected& e = kControls[i];
        SCOPED_TRACE("control " + std::to_string(i + 1));
        EXPECT_EQ(item.windowClass, NameOrId::Id(e.windowClass));
        EXPECT_EQ(item.id, e.id);
        EXPECT_EQ(item.style, e.style);
        EXPECT_EQ(item.exStyle, 0u);
        EXPECT_EQ(std::vector<int>({item.x, item.y, item.cx, item.cy}),
                  std::vector<int>({e.x, e.y, e.cx, e.cy}));
        EXPECT_FALSE(item.text.isId);
        if (e.text) {
            EXPECT_EQ(item.text.name, e.text);
        } else {
            EXPECT_FALSE(item.text.name.empty());
        }
        EXPECT_TRUE(item.creationData.empty());
    }
    EXPECT_NE(dlg.items[2].text.name.find("2004"), std::string::npos) << "the credit line's year";
    EXPECT_NE(dlg.items[4].text.name.find('@'), std::string::npos) << "an e-mail address";
}

namespace {

// The .ico file's images as the directory lists them: side (256 stored as 0), colours,
// planes, bits, bytes and offset.
struct IcoImage {
    int side, colours, planes, bits;
    DWORD bytes, offset;
};

std::vector<IcoImage> IcoImages(const std::vector<uint8_t>& ico) {
    std::vector<IcoImage> out;
    for (int i = 0; i < Word(ico, 4); ++i) {
        size_t e = 6 + 16 * size_t(i);
        out.push_back({ico.at(e) == 0 ? 256 : ico.at(e), ico.at(e + 2), Word(ico, e + 4),
                       Word(ico, e + 6), Dword(ico, e + 8), Dword(ico, e + 12)});
    }
    return out;
}

}  // namespace

// Icon group 101 lists the .ico file's images in its order, each an icon resource holding
// that image's bytes; the first is the 32 x 32, 16-colour icon 1 of 744 bytes.
TEST(AboutTemplate, IconGroup101HoldsTheIconsImagesThe32PixelOneFirst) {
    if (!HaveWindres())
        GTEST_SKIP() << "i686-w64-mingw32-windres is not installed";
    std::vector<ResEntry> res = CompileWithWindres(LUMISSA_RESOURCE_SCRIPT);
    int groups = 0;
    for (const ResEntry& e : res)
        groups += e.type == kGroupIconType;
    EXPECT_EQ(groups, 1);
    const ResEntry* group = Find(res, kGroupIconType, 101);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->language, kRussian);
    const std::vector<uint8_t>& g = group->data;
    std::vector<uint8_t> ico = ReadBytes(LUMISSA_ICON_FILE);
    std::vector<IcoImage> images = IcoImages(ico);
    ASSERT_EQ(images.size(), 4u);
    ASSERT_EQ(g.size(), 6u + 14u * images.size());
    EXPECT_EQ(std::vector<int>({Word(g, 0), Word(g, 2), Word(g, 4)}), std::vector<int>({0, 1, 4}));
    EXPECT_EQ(std::vector<int>({g[6], g[7], g[8], g[9]}), std::vector<int>({32, 32, 16, 0}));
    EXPECT_EQ(Word(g, 10), 1);  // planes
    EXPECT_EQ(Word(g, 12), 4);  // bits per pixel
    EXPECT_EQ(Dword(g, 14), 744u);
    EXPECT_EQ(Word(g, 18), 1);  // icon 1
    for (size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE("image " + std::to_string(i));
        size_t e = 6 + 14 * i;
        EXPECT_EQ(std::vector<int>({g[e], g[e + 1], g[e + 2], Word(g, e + 4), Word(g, e + 6)}),
                  std::vector<int>({images[i].side % 256, images[i].side % 256, 16, 1, 4}));
        EXPECT_EQ(Dword(g, e + 8), images[i].bytes);
        const ResEntry* icon = Find(res, kIconType, Word(g, e + 12));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->language, kRussian);
        ASSERT_LE(size_t{images[i].offset} + images[i].bytes, ico.size());
        EXPECT_EQ(icon->data,
                  std::vector<uint8_t>(ico.begin() + images[i].offset,
                                       ico.begin() + images[i].offset + images[i].bytes));
    }
}

namespace {

// The 32 x 32 image, top row first ('#' bright green, '.' transparent): the icon as it has
// always been.
constexpr const char* kSprig32[32] = {
    "................................", "................................",
    "........................##......", ".......................##.......",
    "......................#.........", ".....................##.........",
    "...................###..........", "..................####..........",
    "................######..........", "...............#.###.#..........",
    ".............#.#######..........", ".............##.##..###.........",
    "...........#..#######...........", "...........##..###..###.........",
    "........#...##..#####...........", "........##...#####...##.........",
    "..........##...#...###..........", "......#....##..####...##........",
    "......##....#####....##.........", ".......###....##...##...........",
    "...#.....##...#.###....##.......", "...##.....###.####....##........",
    ".....##.....###.....##..........", "......##......#...###....##.....",
    "......####....#.####....##......", ".......#####..#####...###.......",
    "........#######......##.........", "..............#....###..........",
    "..............#..####...........", "..............######............",
    "..............##................", "..............#.................",
};

// Per size: at least this many green pixels, this distance from the highest to the lowest,
// and this many rows that cross `runs` separate green runs (a stem and its side branches).
struct SprigShape {
    int side, minLit, minSpan, runs, minRows;
};
constexpr SprigShape kSprigShapes[] = {
    {32, 100, 24, 3, 4}, {16, 24, 11, 2, 2}, {48, 200, 36, 3, 8}, {256, 5000, 192, 3, 32}};

// Palette index of pixel (col, row) of an image, rows counted from the bottom as stored.
int PixelIndex(const std::vector<uint8_t>& ico, size_t image, int side, int row, int col) {
    uint8_t pair = ico.at(image + row * ((side * 4 + 31) / 32 * 4) + col / 2);
    return col % 2 ? pair & 0xF : pair >> 4;
}

bool MaskBit(const std::vector<uint8_t>& ico, size_t mask, int side, int row, int col) {
    return (ico.at(mask + row * ((side + 31) / 32 * 4) + col / 8) >> (7 - col % 8)) & 1;
}

// An image's bitmap header (twice the height, for the image and its mask; 4 bits, no
// compression) and the standard 16-colour palette.
void ExpectHeaderAndPalette(const std::vector<uint8_t>& ico, const IcoImage& image) {
    const size_t bmp = image.offset;
    const int side = image.side;
    const DWORD rows4 = (side * 4 + 31) / 32 * 4, rows1 = (side + 31) / 32 * 4;
    EXPECT_EQ(image.bytes, 40 + 64 + (rows4 + rows1) * side);
    EXPECT_EQ(std::vector<DWORD>({Dword(ico, bmp), Dword(ico, bmp + 4), Dword(ico, bmp + 8)}),
              std::vector<DWORD>({40, DWORD(side), DWORD(2 * side)}));
    EXPECT_EQ(std::vector<int>({Word(ico, bmp + 12), Word(ico, bmp + 14)}),
              std::vector<int>({1, 4}));
    EXPECT_EQ(Dword(ico, bmp + 16), 0u);                      // no compression
    EXPECT_EQ(Dword(ico, bmp + 20), (rows4 + rows1) * side);  // image size
    const DWORD kPalette[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) {
        size_t q = bmp + 40 + 4 * i;
        DWORD rgb = (DWORD{ico[q + 2]} << 16) | (DWORD{ico[q + 1]} << 8) | ico[q];
        EXPECT_EQ(rgb, kPalette[i]) << "palette entry " << i;
    }
}

// One image: header and palette, only black (transparent) and bright green pixels, the mask
// transparent exactly where the image is black, and a sprig that fills the height and
// branches.
void ExpectSprigImage(const std::vector<uint8_t>& ico, const IcoImage& image,
                      const SprigShape& shape) {
    ExpectHeaderAndPalette(ico, image);
    const int side = image.side;
    const size_t pixels = image.offset + 40 + 64;
    const size_t mask = pixels + (side * 4 + 31) / 32 * 4 * side;
    int lit = 0, branchingRows = 0, top = side, bottom = -1;
    for (int row = 0; row < side; ++row) {  // bottom row first
        int runs = 0;
        bool inRun = false;
        for (int col = 0; col < side; ++col) {
            int index = PixelIndex(ico, pixels, side, row, col);
            ASSERT_TRUE(index == 0 || index == 10) << "colour " << index;
            EXPECT_EQ(MaskBit(ico, mask, side, row, col), index == 0)
                << "row " << row << " column " << col;
            lit += index == 10;
            runs += index == 10 && !inRun;
            inRun = index == 10;
            if (index == 10)
                top = std::min(top, row), bottom = std::max(bottom, row);
        }
        branchingRows += runs >= shape.runs;
    }
    EXPECT_GT(lit, shape.minLit);
    EXPECT_LT(lit, side * side / 2) << "more than half the icon is green: no sprig shape";
    EXPECT_GE(bottom - top, shape.minSpan) << "the sprig should fill the icon's height";
    EXPECT_GE(branchingRows, shape.minRows) << "rows crossing a stem and its side branches";
}

}  // namespace

TEST(AboutIcon, EveryImageIsAGreenSprigOnATransparentBackground) {
    std::vector<uint8_t> ico = ReadBytes(LUMISSA_ICON_FILE);
    ASSERT_GE(ico.size(), 6u) << LUMISSA_ICON_FILE;
    EXPECT_EQ(std::vector<int>({Word(ico, 0), Word(ico, 2)}), std::vector<int>({0, 1}));
    std::vector<IcoImage> images = IcoImages(ico);
    ASSERT_EQ(images.size(), std::size(kSprigShapes));
    DWORD end = 6 + 16 * DWORD(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const SprigShape& shape = kSprigShapes[i];
        SCOPED_TRACE(std::to_string(shape.side) + " pixels");
        const IcoImage& image = images[i];
        EXPECT_EQ(std::vector<int>({image.side, image.colours, image.planes, image.bits}),
                  std::vector<int>({shape.side, 16, 1, 4}));
        EXPECT_EQ(image.offset, end) << "images follow the directory and each other";
        end = image.offset + image.bytes;
        ASSERT_LE(end, ico.size());
        ExpectSprigImage(ico, image, shape);
    }
    EXPECT_EQ(end, ico.size());
}

TEST(AboutIcon, The32PixelImageIsTheSprigAsEver) {
    std::vector<uint8_t> ico = ReadBytes(LUMISSA_ICON_FILE);
    std::vector<IcoImage> images = IcoImages(ico);
    ASSERT_FALSE(images.empty()) << LUMISSA_ICON_FILE;
    ASSERT_EQ(images[0].side, 32);
    ASSERT_EQ(images[0].bytes, 744u);
    ASSERT_LE(images[0].offset + 744u, ico.size());
    for (int row = 0; row < 32; ++row) {
        std::string line;
        for (int col = 0; col < 32; ++col)
            line += PixelIndex(ico, images[0].offset + 40 + 64, 32, 31 - row, col) ? '#' : '.';
        EXPECT_EQ(line, kSprig32[row]) << "row " << row << " from the top";
    }
}

namespace {

// A node of a version resource: its key, its value (text as UTF-8, else raw bytes) and its
// children. Each node is its length, its value's length (UTF-16 units for text, bytes
// otherwise), its type (1 text), the key in UTF-16, then the value and the children, each
// on a four-byte boundary.
struct VersionNode {
    std::string key;
    std::string text;
    std::vector<uint8_t> value;
    std::vector<VersionNode> children;

    const VersionNode* Child(const std::string& name) const {
        for (const VersionNode& c : children) {
            if (c.key == name)
                return &c;
        }
        return nullptr;
    }
};

std::u16string Utf16At(const std::vector<uint8_t>& b, size_t& at) {
    std::u16string s;
    for (; Word(b, at) != 0; at += 2)
        s.push_back(static_cast<char16_t>(Word(b, at)));
    at += 2;
    return s;
}

VersionNode ReadVersionNode(const std::vector<uint8_t>& b, size_t start) {
    size_t end = start + Word(b, start), at = start + 6;
    VersionNode node;
    node.key = lumissa::dialog::Utf16ToUtf8(Utf16At(b, at));
    at = (at + 3) & ~size_t{3};
    size_t valueBytes =
        Word(b, start + 4) == 1 ? 2 * size_t{Word(b, start + 2)} : Word(b, start + 2);
    if (Word(b, start + 4) == 1 && valueBytes > 0) {
        size_t p = at;
        node.text = lumissa::dialog::Utf16ToUtf8(Utf16At(b, p));
    } else {
        node.value.assign(b.begin() + at, b.begin() + at + valueBytes);
    }
    for (at = (at + valueBytes + 3) & ~size_t{3}; at < end;
         at = (at + Word(b, at) + 3) & ~size_t{3})
        node.children.push_back(ReadVersionNode(b, at));
    return node;
}

// VS_FIXEDFILEINFO: the signature, the version the build defines as file and product
// version, and the kind of file.
void ExpectFixedInfo(const VersionNode& root) {
    ASSERT_EQ(root.value.size(), 52u);
    std::vector<DWORD> fixed;
    for (size_t at = 0; at < 52; at += 4)
        fixed.push_back(Dword(root.value, at));
    const DWORD ms = kTestVersion[0] << 16 | kTestVersion[1];
    const DWORD ls = kTestVersion[2] << 16 | kTestVersion[3];
    EXPECT_EQ(fixed[0], 0xFEEF04BDu);  // signature
    EXPECT_EQ(std::vector<DWORD>(fixed.begin() + 2, fixed.begin() + 6),
              std::vector<DWORD>({ms, ls, ms, ls}))
        << "file and product version";
    EXPECT_EQ(std::vector<DWORD>(fixed.begin() + 7, fixed.begin() + 11),
              std::vector<DWORD>({0, 0x00040004, 1, 0}))
        << "no flags, VOS_NT_WINDOWS32, VFT_APP, no subtype";
}

}  // namespace

// The version resource: its numbers and strings come from what the build defines, the
// product from the script; Explorer finds the strings through the translation.
TEST(VersionResource, TakesTheVersionAndDescriptionTheBuildDefines) {
    if (!HaveWindres())
        GTEST_SKIP() << "i686-w64-mingw32-windres is not installed";
    std::vector<ResEntry> res = CompileWithWindres(LUMISSA_RESOURCE_SCRIPT);
    const ResEntry* version = Find(res, lumissa::dialog::kVersionResource, 1);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->language, kEnglish);
    VersionNode root = ReadVersionNode(version->data, 0);
    EXPECT_EQ(root.key, "VS_VERSION_INFO");
    ExpectFixedInfo(root);
    const VersionNode* info = root.Child("StringFileInfo");
    ASSERT_NE(info, nullptr);
    const VersionNode* table = info->Child("040904B0");
    ASSERT_NE(table, nullptr);
    const std::pair<const char*, std::string> kStrings[] = {
        {"FileVersion", kTestVersionText},           {"ProductVersion", kTestVersionText},
        {"FileDescription", kTestDescription},       {"ProductName", "Lumissa"},
        {"LegalCopyright", "© The Lumissa authors"}, {"CompanyName", "The Lumissa authors"},
        {"OriginalFilename", "lumissa.scr"},
    };
    for (const auto& [key, text] : kStrings) {
        const VersionNode* value = table->Child(key);
        ASSERT_NE(value, nullptr) << key;
        EXPECT_EQ(value->text, text) << key;
    }
    const VersionNode* var = root.Child("VarFileInfo");
    ASSERT_NE(var, nullptr);
    const VersionNode* translation = var->Child("Translation");
    ASSERT_NE(translation, nullptr);
    EXPECT_EQ(translation->value, std::vector<uint8_t>({0x09, 0x04, 0xB0, 0x04}))
        << "English (United States), Unicode: the string table's name";
}

// The string blocks of the Linux build are those that the Windows resource compiler makes
// of the script, and string 1 is the saver's display name.
TEST(AboutTemplate, StringTablesAreTheResourceCompilers) {
    EXPECT_EQ(lumissa::dialog::LoadStringResource(1, kEnglish), u"Lumissa");
    if (!HaveWindres())
        GTEST_SKIP() << "i686-w64-mingw32-windres is not installed";
    std::vector<ResEntry> res = CompileWithWindres(LUMISSA_RESOURCE_SCRIPT);
    size_t theirs = 0, ours = 0;
    for (const ResEntry& e : res) {
        if (e.type != lumissa::dialog::kStringResource)
            continue;
        ++theirs;
        SCOPED_TRACE("block " + std::to_string(e.id) + " language " + std::to_string(e.language));
        const lumissa::dialog::Resource* match = nullptr;
        for (const lumissa::dialog::Resource& r : lumissa::dialog::CompiledResources()) {
            if (r.type == e.type && r.id == e.id && r.language == e.language)
                match = &r;
        }
        ASSERT_NE(match, nullptr);
        EXPECT_EQ(e.data, std::vector<uint8_t>(match->data, match->data + match->size));
    }
    for (const lumissa::dialog::Resource& r : lumissa::dialog::CompiledResources())
        ours += r.type == lumissa::dialog::kStringResource;
    EXPECT_EQ(theirs, 1u);
    EXPECT_EQ(ours, theirs);
}

// Every resource that the resource compiler makes of the script is one that the Linux build
// compiles (dialogs, string blocks, icon groups with their icons) or one that the script
// names as Windows' alone (the manifest, the version).
TEST(ResourceScript, AccountsForEveryResourceTheResourceCompilerMakes) {
    if (!HaveWindres())
        GTEST_SKIP() << "i686-w64-mingw32-windres is not installed";
    std::vector<ResEntry> res = CompileWithWindres(LUMISSA_RESOURCE_SCRIPT);
    std::ifstream in(LUMISSA_RESOURCE_SCRIPT, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    lumissa::dialog::ResourceScript script = lumissa::dialog::ParseResourceScript(text);
    using Key = std::tuple<WORD, WORD, WORD>;
    std::set<Key> theirs, ours;
    size_t icons = 0;
    for (const ResEntry& e : res) {
        if (e.type == kIconType)
            ++icons;
        else
            theirs.insert({e.type, e.id, e.language});
    }
    for (const lumissa::dialog::Resource& r : lumissa::dialog::CompiledResources())
        ours.insert({r.type, r.id, r.language});
    for (const lumissa::dialog::ScriptResource& r : script.windowsOnly)
        ours.insert({r.type, r.id, r.language});
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(script.windowsOnly, std::vector<lumissa::dialog::ScriptResource>(
                                      {{lumissa::dialog::kManifestResource, 1, kEnglish},
                                       {lumissa::dialog::kVersionResource, 1, kEnglish}}));
    EXPECT_EQ(icons, IcoImages(ReadBytes(LUMISSA_ICON_FILE)).size());
}

// Small string tables through both compilers: blocks of sixteen, ids at block edges, two
// statements sharing a block, a LANGUAGE option, escapes and text beyond ASCII.
TEST(ResourceScript, CompilesStringTablesAsTheResourceCompilerDoes) {
    if (!HaveWindres())
        GTEST_SKIP() << "i686-w64-mingw32-windres is not installed";
    const char* kScripts[] = {
        "STRINGTABLE\nBEGIN\n  1 \"Lumissa\"\nEND\n",
        "STRINGTABLE\nBEGIN\n  0, \"zero\"\n  15 \"fifteen\"\n  16 \"sixteen\"\n  40 \"\"\n"
        "  65535 \"last\"\nEND\n",
        "#include <windows.h>\nLANGUAGE LANG_RUSSIAN, SUBLANG_DEFAULT\nSTRINGTABLE DISCARDABLE\n"
        "BEGIN\n  IDOK + 1 \"Лумисса \\\"q\\\"\\t\\n\"\nEND\n"
        "STRINGTABLE LANGUAGE LANG_ENGLISH, SUBLANG_DEFAULT\n{\n  3 \"\xF0\x9F\x8C\xBF\"\n}\n"
        "STRINGTABLE\nBEGIN\n  5 \"same block\"\nEND\n",
    };
    for (const char* text : kScripts) {
        SCOPED_TRACE(text);
        std::vector<ResEntry> res = CompileTextWithWindres(text);
        std::vector<lumissa::dialog::StringBlock> ours =
            lumissa::dialog::WriteStringBlocks(lumissa::dialog::ParseResourceScript(text).strings);
        std::vector<const ResEntry*> theirs;
        for (const ResEntry& e : res) {
            if (e.type == lumissa::dialog::kStringResource)
                theirs.push_back(&e);
        }
        ASSERT_EQ(ours.size(), theirs.size());
        for (const lumissa::dialog::StringBlock& block : ours) {
            const ResEntry* match = nullptr;
            for (const ResEntry* e : theirs) {
                if (e->id == block.id && e->language == block.language)
                    match = e;
            }
            ASSERT_NE(match, nullptr) << "block " << block.id << " language " << block.language;
            EXPECT_EQ(block.bytes, match->data) << "block " << block.id;
        }
    }
}

TEST(DialogTemplateFormat, WritesAndReadsBackEveryField) {
    DialogTemplate dlg;
    dlg.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    dlg.exStyle = 0x00000100;
    dlg.x = -3;
    dlg.y = 7;
    dlg.cx = 200;
    dlg.cy = 99;
    dlg.menu = NameOrId::Id(7);
    dlg.windowClass = NameOrId::Name("ClassЖ");
    dlg.caption = "Ж \xF0\x9F\x8C\xBF";  // a character outside the BMP: a surrogate pair
    dlg.pointSize = 9;
    dlg.face = "Tahoma";
    DialogItem a;
    a.style = 0x50010000;
    a.x = 1, a.y = -2, a.cx = 30, a.cy = 12;
    a.id = 0xFFFF;
    a.windowClass = NameOrId::Name("Custom");
    a.text = NameOrId::Id(101);
    a.creationData = {1, 2, 3};  // odd length: the next item must be realigned
    DialogItem b;
    b.windowClass = NameOrId::Id(lumissa::dialog::kStaticClass);
    b.text = NameOrId::Name("");
    dlg.items = {a, b};
    std::vector<uint8_t> bytes = lumissa::dialog::WriteDialogTemplate(dlg);
    EXPECT_EQ(lumissa::dialog::ParseDialogTemplate(bytes), dlg);
    for (size_t n = 0; n < bytes.size(); ++n) {
        EXPECT_THROW(lumissa::dialog::ParseDialogTemplate(std::span(bytes).first(n)),
                     lumissa::dialog::TemplateError)
            << "cut to " << n << " bytes";
    }
    std::vector<uint8_t> extended = {1, 0, 0xFF, 0xFF, 0, 0, 0, 0};
    EXPECT_THROW(lumissa::dialog::ParseDialogTemplate(extended), lumissa::dialog::TemplateError);
}

// Small scripts through both compilers: the same templates for the statements the script
// language offers, including the defaults the resource compiler applies.
TEST(ResourceScript, CompilesDialogsAsTheResourceCompilerDoes) {
    if (!HaveWindres())
        GTEST_SKIP() << "i686-w64-mingw32-windres is not installed";
    const char* kScripts[] = {
        "1 DIALOG 0, 0, 10, 10\nBEGIN\nEND\n",
        "2 DIALOG 5, 6, 70, 80\nCAPTION \"Title \"\"q\"\"\"\nBEGIN\n"
        "  PUSHBUTTON \"&Go\", 10, 1, 2, 30, 14\nEND\n",
        "#include <windows.h>\n3 DIALOG DISCARDABLE 0x10, -4, 50, 40\nCAPTION \"Ф\"\nSTYLE "
        "DS_MODALFRAME | WS_POPUP\n"
        "FONT 9, \"Tahoma\"\nBEGIN\n  CTEXT \"c\", -1, 0, 0, 20, 8\n"
        "  RTEXT \"r\", 5, 0, 10, 20, 8, WS_DISABLED\n"
        "  DEFPUSHBUTTON \"d\", IDCANCEL, 0, 20, 20, 8, 0, 0x200\nEND\n",
        "#include <windows.h>\nLANGUAGE LANG_ENGLISH, SUBLANG_DEFAULT\n/* block\n comment */ 4 "
        "DIALOG 0, 0, 1, 1\n"
        "STYLE 0x80000000L | WS_SYSMENU\nLANGUAGE LANG_RUSSIAN, SUBLANG_DEFAULT\n{\n"
        "  LTEXT \"x\\ty\", 7, 1, 1, 1, 1 // trailing\n}\n",
        // version information is passed over whole, up to its last END
        "1 VERSIONINFO\nFILEVERSION 1, 2, 3, 4\nFILEOS 0x40004L\nBEGIN\n  BLOCK "
        "\"StringFileInfo\"\n"
        "  BEGIN\n    BLOCK \"040904B0\"\n    {\n      VALUE \"ProductName\", \"END\"\n    }\n  "
        "END\n"
        "  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", 0x409, 1200\n  END\nEND\n"
        "5 DIALOG 0, 0, 8, 8\nBEGIN\n  LTEXT \"after\", 1, 0, 0, 8, 8\nEND\n",
    };
    for (const char* text : kScripts) {
        SCOPED_TRACE(text);
        std::vector<ResEntry> res = CompileTextWithWindres(text);
        lumissa::dialog::ResourceScript ours = lumissa::dialog::ParseResourceScript(text);
        ASSERT_EQ(ours.dialogs.size(), 1u);
        const ResEntry* theirs = Find(res, kDialogType, ours.dialogs[0].id);
        ASSERT_NE(theirs, nullptr);
        EXPECT_EQ(theirs->language, ours.dialogs[0].language);
        EXPECT_EQ(lumissa::dialog::ParseDialogTemplate(theirs->data), ours.dialogs[0].dlg);
    }
}

TEST(ResourceScript, RefusesWhatItCannotCompileNamingTheLine) {
    const std::pair<const char*, const char*> kBad[] = {
        {"#define X 1\n", "line 1"},
        {"\n1 DIALOG 0, 0, 1, 1\nMENU 3\nBEGIN\nEND\n", "line 3"},
        {"1 DIALOG 0, 0, 1, 1\nBEGIN\n  COMBOBOX 1, 0, 0, 1, 1\nEND\n", "line 3"},
        {"1 DIALOG 0, 0, 1, 1\nBEGIN\n  LTEXT \"x\", WS_NOPE, 0, 0, 1, 1\nEND\n", "line 3"},
        {"1 DIALOG 0, 0, 1, 1\nBEGIN\n  LTEXT \"x, 1, 0, 0, 1, 1\nEND\n", "line 3"},
        {"1 DIALOG 0, 0, 1, 40000\nBEGIN\nEND\n", "line 1"},
        {"1 DIALOG 0, 0, 1, 1\nBEGIN\n", "dialog without END"},
        {"NAMED DIALOG 0, 0, 1, 1\nBEGIN\nEND\n", "line 1"},
        {"1 BITMAP \"a.bmp\"\n", "line 1"},
        {"STRINGTABLE\n1 \"a\"\nEND\n", "line 2: expected BEGIN"},
        {"STRINGTABLE\nBEGIN\n  1 \"a\"\n  1, \"b\"\nEND\n", "line 4: string 1 defined twice"},
        {"STRINGTABLE\nBEGIN\n  70000 \"a\"\nEND\n", "line 3: string id out of range"},
        {"STRINGTABLE\nBEGIN\n  1 2\nEND\n", "line 3: expected a string"},
        {"STRINGTABLE\nBEGIN\n  1 \"a\"\n", "line 1: string table without END"},
        {"1 VERSIONINFO\nFILEVERSION 1\n", "line 1: version information without BEGIN"},
        {"\n1 VERSIONINFO\nBEGIN\n  BLOCK \"x\"\n  BEGIN\nEND\n",
         "line 2: version information without END"},
        {"1 RT_MANIFEST\n", "line 2: expected a string"},
    };
    for (auto [text, message] : kBad) {
        try {
            lumissa::dialog::ParseResourceScript(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const lumissa::dialog::TemplateError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos)
                << text << " -> " << e.what();
        }
    }
}

// The about box's resources: the template the dialog manager uses is the one the Windows
// resource compiler makes of the same script, its fields are those of dialog 2003, and the
// generated icon is a 32 x 32, 16-colour green sprig on a transparent background.
#include <windows.h>
#include <scrnsave.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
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

constexpr WORD kRussian = 0x0419;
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

// A script compiled by the Windows resource compiler as the Windows build compiles it
// (UTF-8, the icon's folder on the include path).
std::vector<ResEntry> CompileWithWindres(const std::string& script) {
    auto dir =
        std::filesystem::temp_directory_path() / ("lumissa-res-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string res = (dir / "out.res").string();
    std::string iconDir = std::filesystem::path(LUMISSA_ICON_FILE).parent_path().string();
    std::string cmd = "i686-w64-mingw32-windres -c 65001 --include-dir='" + iconDir +
                      "' -O res -i '" + script + "' -o '" + res + "'";
    int rc = std::system(cmd.c_str());
    std::vector<uint8_t> bytes = ReadBytes(res);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(rc, 0) << cmd;
    return ReadRes(bytes);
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

TEST(AboutTemplate, IconGroup101HoldsOneSixteenColourIcon) {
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
    ASSERT_EQ(g.size(), 6u + 14u);
    EXPECT_EQ(std::vector<int>({Word(g, 0), Word(g, 2), Word(g, 4)}), std::vector<int>({0, 1, 1}));
    EXPECT_EQ(std::vector<int>({g[6], g[7], g[8], g[9]}), std::vector<int>({32, 32, 16, 0}));
    EXPECT_EQ(Word(g, 10), 1);  // planes
    EXPECT_EQ(Word(g, 12), 4);  // bits per pixel
    EXPECT_EQ(Dword(g, 14), 744u);
    EXPECT_EQ(Word(g, 18), 1);  // icon 1
    const ResEntry* icon = Find(res, kIconType, 1);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->language, kRussian);
    EXPECT_EQ(icon->data.size(), 744u);
}

// The icon image: header, the standard palette, only black (transparent) and bright
// green pixels, the mask transparent exactly where the image is black, and a sprig that
// fills the height and branches.
TEST(AboutIcon, IsAGreenSprigOnATransparentBackground) {
    std::vector<uint8_t> ico = ReadBytes(LUMISSA_ICON_FILE);
    ASSERT_EQ(ico.size(), 22u + 744u) << LUMISSA_ICON_FILE;
    EXPECT_EQ(Dword(ico, 18), 22u);  // image offset
    const size_t bmp = 22;
    EXPECT_EQ(std::vector<DWORD>({Dword(ico, bmp), Dword(ico, bmp + 4), Dword(ico, bmp + 8)}),
              std::vector<DWORD>({40, 32, 64}));
    EXPECT_EQ(std::vector<int>({Word(ico, bmp + 12), Word(ico, bmp + 14)}),
              std::vector<int>({1, 4}));
    EXPECT_EQ(Dword(ico, bmp + 16), 0u);    // no compression
    EXPECT_EQ(Dword(ico, bmp + 20), 640u);  // image size
    const DWORD kPalette[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) {
        size_t q = bmp + 40 + 4 * i;
        DWORD rgb = (DWORD{ico[q + 2]} << 16) | (DWORD{ico[q + 1]} << 8) | ico[q];
        EXPECT_EQ(rgb, kPalette[i]) << "palette entry " << i;
    }
    const size_t image = bmp + 40 + 64, mask = image + 512;
    int lit = 0, branchingRows = 0, top = 32, bottom = -1;
    for (int row = 0; row < 32; ++row) {  // bottom row first
        int runs = 0;
        bool inRun = false;
        for (int col = 0; col < 32; ++col) {
            uint8_t pair = ico[image + row * 16 + col / 2];
            int index = col % 2 ? pair & 0xF : pair >> 4;
            bool transparent = (ico[mask + row * 4 + col / 8] >> (7 - col % 8)) & 1;
            ASSERT_TRUE(index == 0 || index == 10) << "colour " << index;
            EXPECT_EQ(transparent, index == 0) << "row " << row << " column " << col;
            lit += index == 10;
            runs += index == 10 && !inRun;
            inRun = index == 10;
            if (index == 10)
                top = std::min(top, row), bottom = std::max(bottom, row);
        }
        branchingRows += runs >= 3;
    }
    EXPECT_GT(lit, 100);
    EXPECT_LT(lit, 512) << "more than half the icon is green: no sprig shape";
    EXPECT_GE(bottom - top, 24) << "the sprig should fill the icon's height";
    EXPECT_GE(branchingRows, 4) << "rows crossing a stem and its side branches";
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
    };
    auto dir =
        std::filesystem::temp_directory_path() / ("lumissa-rc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const char* text : kScripts) {
        SCOPED_TRACE(text);
        std::string path = (dir / "t.rc").string();
        std::ofstream(path, std::ios::binary) << text;
        std::vector<ResEntry> res = CompileWithWindres(path);
        lumissa::dialog::ResourceScript ours = lumissa::dialog::ParseResourceScript(text);
        ASSERT_EQ(ours.dialogs.size(), 1u);
        const ResEntry* theirs = Find(res, kDialogType, ours.dialogs[0].id);
        ASSERT_NE(theirs, nullptr);
        EXPECT_EQ(theirs->language, ours.dialogs[0].language);
        EXPECT_EQ(lumissa::dialog::ParseDialogTemplate(theirs->data), ours.dialogs[0].dlg);
    }
    std::filesystem::remove_all(dir);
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

// lumissa-render's contract: bad input, output files written whole, option forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "options.h"
#include "scene_table.h"
#include "show.h"
#include "tool.h"

using lumissa::render::Options;
using lumissa::render::ParseOptions;
using lumissa::render::UsageError;
using lumissa::test::ReadFile;
using lumissa::test::RunTool;
using lumissa::test::TempDir;

namespace {

int CountLines(const std::string& s) {
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

// As many trace lines of the call that `expected` starts with as `expected` has, from the first.
std::vector<std::string> FirstCalls(const std::string& trace,
                                    const std::vector<std::string>& expected) {
    std::string call = expected.at(0).substr(0, expected[0].find(' ') + 1);
    std::vector<std::string> first;
    for (const auto& l : lumissa::test::Lines(trace)) {
        if (first.size() < expected.size() && l.compare(0, call.size(), call) == 0)
            first.push_back(l);
    }
    return first;
}

}  // namespace

// Bad input: one clear line on standard error, a non-zero exit, and no file left behind. Each
// case names a file in a fresh folder with the option given last (--output unless it says
// otherwise); nothing may appear there. Options that do not go with the mode or the figure are
// refused, and so is an option given twice.
TEST(RenderTool, BadInputLeavesNothing) {
    const struct {
        std::vector<std::string> args;
        const char* file = "--output";
    } cases[] = {
        {{"--figure", "julia", "--bogus"}},
        {{"--figure", "spiral"}},
        {{"--figure", "julia", "--size", "100"}},
        {{"--figure", "julia", "--size", "10x-5"}},
        {{"--figure", "julia", "--size", "65537x1"}},
        {{"--figure", "julia", "--size", "1x65537"}},
        {{"--figure", "julia", "--size", "20000x20000"}},
        {{"--figure", "dragon", "--level", "19"}},
        {{"--figure", "thue-morse", "--level", "1"}},
        {{"--figure", "koch", "--level", "-1"}},
        {{"--figure", "julia", "--level", "2"}},
        {{"--figure", "moire", "--divisor", "nan"}},
        {{"--figure", "moire", "--divisor", "inf"}},
        {{"--figure", "hopalong", "--params", "1,2"}},
        {{"--figure", "hopalong", "--params", "1,2,1e40"}},
        {{"--figure", "koch", "--colour", "0x1000000000"}},
        {{"--figure", "julia", "--size", "0x5"}},
        {{"--show", "--cycles", "0"}, "--timeline"},
        {{"--figure", "julia", "--cycles", "2"}},
        {{"--figure"}},
        {{}},
        // Figure options of other figures.
        {{"--figure", "julia", "--divisor", "2"}},
        {{"--figure", "koch", "--params", "1,2,3"}},
        {{"--figure", "moire", "--level", "1"}},
        {{"--figure", "fern", "--colour", "0x00FF0000"}},
        {{"--figure", "hopalong", "--divisor", "2"}},
        // Options of other modes.
        {{"--show"}},
        {{"--show", "--level", "3"}, "--timeline"},
        {{"--show", "--colour", "255"}, "--timeline"},
        {{"--show", "--params", "1,2,3"}, "--timeline"},
        {{"--figure", "julia"}, "--frames"},
        {{"--figure", "julia"}, "--timeline"},
        {{"--figure", "julia"}, "--about"},
        {{"--show"}, "--about"},
        {{"--size", "64x48"}, "--about"},
        {{"--trace", "-"}, "--about"},
        {{"--level", "2"}, "--about"},
        // Given twice.
        {{"--figure", "koch", "--level", "2", "--level", "3"}},
        {{"--figure", "julia", "--size", "8x8", "--size=8x8"}},
        {{"--show", "--show"}, "--timeline"},
        // Numbers: blanks on either side, values a float cannot hold, colours past 0xFFFFFF.
        {{"--figure", "moire", "--divisor", " 1"}},
        {{"--figure", "moire", "--divisor", "1 "}},
        {{"--figure", "moire", "--divisor", "1e-50"}},
        {{"--figure", "moire", "--divisor", "-1e-50"}},
        {{"--figure", "moire", "--divisor", "1e39"}},
        {{"--figure", "hopalong", "--params", "1, 2,3"}},
        {{"--figure", "hopalong", "--params", "1,2 ,3"}},
        {{"--figure", "koch", "--level", " 2"}},
        {{"--figure", "koch", "--level", "2 "}},
        {{"--figure", "koch", "--colour", "0xFF0000FF"}},
        {{"--figure", "koch", "--colour", "0x1000000"}},
        {{"--figure", "koch", "--colour", "16777216"}},
        {{"--figure", "koch", "--colour", " 255"}},
        // Two outputs on standard output.
        {{"--show", "--trace", "-", "--timeline", "-"}, "--frames"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::vector<std::string> full = c.args;
        full.insert(full.end(), {c.file, (dir / "out.png").string()});
        auto result = RunTool(full);
        std::string what;
        for (const auto& a : c.args)
            what += a + " ";
        what += c.file;
        EXPECT_NE(result.exitCode, 0) << what;
        EXPECT_EQ(CountLines(result.err), 1) << what << ": " << result.err;
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << what;
    }
}

// The size limits are inclusive: 65536 per side, 2^28 pixels in all.
TEST(RenderTool, SizeLimits) {
    const struct {
        const char* size;
        bool accepted;
    } cases[] = {
        {"65536x4096", true},
        {"16384x16384", true},
        {"65536x4097", false},
        {"16385x16384", false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--figure", "julia", "--size", c.size};
        if (!c.accepted) {
            EXPECT_THROW(ParseOptions(args), UsageError) << c.size;
            continue;
        }
        Options o = ParseOptions(args);
        EXPECT_EQ(std::to_string(o.width) + "x" + std::to_string(o.height), c.size);
    }
}

TEST(RenderTool, UnwritableOutputFailsCleanly) {
    TempDir dir;
    for (const char* option : {"--output", "--trace"}) {
        auto result = RunTool(
            {"--figure", "koch", "--size", "8x8", option, (dir / "no/such/dir/f").string()});
        EXPECT_NE(result.exitCode, 0) << option;
        EXPECT_EQ(CountLines(result.err), 1) << result.err;
    }
    auto result =
        RunTool({"--show", "--size", "8x8", "--timeline", (dir / "missing/t.txt").string()});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// With --trace - standard output holds trace lines and nothing else; a zero-sized surface
// still traces.
TEST(RenderTool, TraceToStandardOutput) {
    auto result = RunTool({"--figure", "koch", "--size", "0x0", "--trace", "-"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.err.empty());
    const std::set<std::string> calls = {
        "SetPixel", "GetPixel", "MoveToEx",  "LineTo",        "AngleArc",     "CreatePen",
        "FillRect", "GetDC",    "ReleaseDC", "GetClientRect", "SelectObject", "DeleteObject"};
    std::istringstream lines(result.out);
    std::string line;
    std::vector<std::string> names;
    while (std::getline(lines, line)) {
        names.push_back(line.substr(0, line.find(' ')));
        EXPECT_TRUE(calls.count(names.back())) << line;
    }
    EXPECT_EQ(std::count(names.begin(), names.end(), "MoveToEx"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "LineTo"), 1);
}

// Every form is accepted, a side of 65536 too, and a figure's value reaches the drawing: the
// trace's first calls of one kind show it. Hopalong on 17 x 17 starts at (8 - sqrt 3, 8 + 30),
// then (8 - 30 + sqrt 15, 8 + 30 - sqrt 3); moiré's pixel (2, 0) is 4 / -2.5 truncated, -1, and
// the -0 divisor draws the picture of 1.
TEST(RenderTool, OptionForms) {
    TempDir dir;
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> firstCalls;
    } cases[] = {
        {{"--figure=hopalong", "--params", "-30,7,3.5", "--size=16x16"},
         {"GetPixel 6 38", "GetPixel -18 36"}},
        {{"--figure", "moire", "--divisor", "-0", "--size", "16x16"},
         {"SetPixel 0 0 0x00000000", "SetPixel 1 0 0x00010101", "SetPixel 2 0 0x00040404"}},
        {{"--figure", "moire", "--divisor=-2.5", "--size", "16x16"},
         {"SetPixel 0 0 0x00000000", "SetPixel 1 0 0x00000000", "SetPixel 2 0 0x00FFFFFF"}},
        {{"--figure", "koch", "--colour", "16711935", "--size", "16x16"}, {"CreatePen 0x00FF00FF"}},
        {{"--figure", "koch", "--colour", "16777215", "--size", "16x16"}, {"CreatePen 0x00FFFFFF"}},
        {{"--figure", "koch", "--colour", "0xFFFFFF", "--size", "16x16"}, {"CreatePen 0x00FFFFFF"}},
        {{"--figure", "moire", "--divisor", "1e-40", "--size", "4x4"}, {"SetPixel 0 0 0x00000000"}},
        {{"--colour", "0x00FF00FF", "--size", "16x16", "--figure", "koch"},
         {"CreatePen 0x00FF00FF"}},
        {{"--divisor", "-2.5", "--size", "16x16", "--figure", "moire"},
         {"SetPixel 0 0 0x00000000", "SetPixel 1 0 0x00000000", "SetPixel 2 0 0x00FFFFFF"}},
        {{"--figure", "koch", "--size", "65536x0"}, {}},
        {{"--figure", "koch", "--size", "0x65536"}, {}},
        {{"--figure", "thue-morse", "--size", "16x16"}, {}},
        {{"--help"}, {}},
        {{"--version"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        if (!c.firstCalls.empty())
            args.insert(args.end(), {"--trace", "-"});
        std::string what;
        for (const auto& a : c.args)
            what += a + " ";
        auto result = RunTool(args);
        EXPECT_EQ(result.exitCode, 0) << what << ": " << result.err;
        EXPECT_TRUE(result.err.empty()) << what;
        if (!c.firstCalls.empty()) {
            EXPECT_EQ(FirstCalls(result.out, c.firstCalls), c.firstCalls) << what;
        }
    }
    auto out = (dir / "k.png").string();
    ASSERT_EQ(RunTool({"--figure", "koch", "--size", "33x17", "--output", out}).exitCode, 0);
    std::string png = ReadFile(out);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Width and height in the header, big-endian.
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) |
               (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) |
               static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 33);
    EXPECT_EQ(be32(20), 17);
}

// --frames writes one picture per drawing tick, numbered from 0001.
TEST(RenderTool, FramesOfOneCycle) {
    TempDir dir;
    auto frames = dir / "frames";
    auto result = RunTool({"--show", "--size", "24x16", "--frames", frames.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(frames)) {
        (void)entry;
        ++count;
    }
    const int drawings = lumissa::test::DrawingsPerCycle();
    EXPECT_EQ(count, drawings);
    char last[16];
    std::snprintf(last, sizeof last, "%04d.png", drawings);
    EXPECT_TRUE(std::filesystem::exists(frames / "0001.png"));
    EXPECT_TRUE(std::filesystem::exists(frames / last));
}

// Frame names keep four digits while a run's last frame number fits, and take as many as it
// has beyond, so that they sort in drawing order: 128 cycles are 9984 frames, 129 are 10062.
TEST(RenderTool, FrameNamesSortInDrawingOrder) {
    const struct {
        int cycles;
        long index;
        const char* name;
    } cases[] = {
        {1, 1, "0001.png"},      {1, 78, "0078.png"},        {128, 9984, "9984.png"},
        {129, 1, "00001.png"},   {129, 10062, "10062.png"},  {1282, 99996, "99996.png"},
        {1283, 1, "000001.png"}, {100000, 1, "0000001.png"}, {100000, 7800000, "7800000.png"},
    };
    for (const auto& c : cases) {
        Options o;
        o.cycles = c.cycles;
        EXPECT_EQ(lumissa::render::FrameName(
                      c.index, lumissa::render::FrameDigits(lumissa::render::FrameCount(o))),
                  c.name)
            << c.cycles << " cycles, frame " << c.index;
    }
    TempDir dir;
    auto frames = dir / "frames";
    auto result =
        RunTool({"--show", "--size", "1x1", "--cycles", "129", "--frames", frames.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(frames))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 129u * lumissa::test::DrawingsPerCycle());
    for (size_t i = 0; i < names.size(); ++i) {
        char want[16];
        std::snprintf(want, sizeof want, "%05zu.png", i + 1);
        ASSERT_EQ(names[i], want);
    }
}

// Whatever a value holds, an error is one line: control characters in it are escaped.
TEST(RenderTool, ErrorsOnOneLineWhateverTheValue) {
    TempDir dir;
    const struct {
        std::vector<std::string> args;
        const char* shown;
    } cases[] = {
        {{"--figure", "ju\nlia"}, "'ju\\nlia'"},
        {{"--figure", "koch", "--size", "8\r\nx8"}, "'8\\r\\nx8'"},
        {{"--bogus\t\x1b[2J"}, "'--bogus\\t\\x1B[2J'"},
        {{"--figure", "koch", "--output", (dir / "no\nsuch/a\\b.png").string()},
         "no\\nsuch/a\\\\b.png"},
        {{"--show", "--size", "8x8", "--timeline", (dir / "\x7f\n/t").string()}, "\\x7F\\n/t"},
    };
    for (const auto& c : cases) {
        auto result = RunTool(c.args);
        EXPECT_NE(result.exitCode, 0) << c.shown;
        EXPECT_EQ(CountLines(result.err), 1) << result.err;
        EXPECT_NE(result.err.find(c.shown), std::string::npos) << result.err;
    }
}

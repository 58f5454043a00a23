/*
 * Turns the argument words into one Launch value; nothing here prints or opens a display.
 * ParseLaunch walks the words once, and TakeWord sorts them into a Words record, leaving those it
 * does not know in their order for the switch table. Combinations are judged after the last word:
 * without a root, window ID or window request the remaining words go to FromTable, otherwise a
 * remaining word is an error. A refusal travels as a Launch whose mode is still Invalid, with its
 * problem filled in. The number readers share a cursor passed by reference and move it past what
 * they consume.
 */
#include "launch.h"

#include <strings.h>

#include <cstring>
#include <vector>

namespace lumissa::host {

namespace {

// Sizes and coordinates of X windows are 16-bit.
constexpr long kMaxExtent = 32767;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Gives 0 to 15, or -1 for anything else, the terminating NUL included, so a loop over digits
// stops at the end of the text by itself.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The name must be given with one dash: for "-root" the word "--root" matches from its second
// character on. An empty word fails at arg[0], before arg + 1 is looked at.
bool IsWord(const char* arg, const char* name) {
    // Both the GNU spelling (--root) and the X toolkit one (-root) are whole words.
    return std::strcmp(arg, name) == 0 || (arg[0] == '-' && std::strcmp(arg + 1, name) == 0);
}

bool IsLongOption(const char* arg) {
    return arg[0] == '-' && arg[1] == '-';
}

// Decimal digits, at least one, up to max.
bool ReadNumber(const char*& p, long max, long& value) {
    // Without a leading digit, neither the cursor nor value is touched.
    if (*p < '0' || *p > '9')
        return false;
    value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Tested after each digit, so value cannot run away on a long number: with a max of 32767
        // it reaches at most 327679 before the refusal.
        if (value > max)
            return false;
    }
    return true;
}

// A geometry offset: its sign says which edge it counts from.
bool ReadOffset(const char*& p, int& offset, bool& fromFar) {
    if (*p != '+' && *p != '-')
        return false;
    // The side is kept apart from the number because "-0" and "+0" differ: both give offset 0, but
    // the first lies flush with the far edge.
    fromFar = *p++ == '-';
    long value;
    if (!ReadNumber(p, kMaxExtent, value))
        return false;
    offset = static_cast<int>(value);
    return true;
}

// The mode is left at its default, Invalid, which is what marks the result as a refusal.
Launch Refuse(std::string problem, bool usage = false) {
    Launch launch;
    launch.problem = std::move(problem);
    launch.showUsage = usage;
    return launch;
}

// The table's parser reads one line, so the words are joined again: "/p" and "123" become "/p
// 123".
Launch FromTable(const std::vector<const char*>& words) {
    std::string line;
    for (const char* w : words) {
        if (!line.empty())
            line += ' ';
        line += w;
    }
    SaverCommand cmd = ParseSaverCommandLine(line.c_str());
    Launch launch;
    launch.window = cmd.handle;
    launch.hasWindow = cmd.hasHandle;
    switch (cmd.mode) {
        case SaverMode::FullScreen: launch.mode = LaunchMode::FullScreen; break;
        case SaverMode::Preview: launch.mode = LaunchMode::Preview; break;
        case SaverMode::Configure: launch.mode = LaunchMode::Configure; break;
        // No mode is assigned here, so the default Invalid stands beside the problem text.
        case SaverMode::Invalid:
            launch.problem = "unknown command line '" + line +
                             "' (use /s, /p ID, /c, --root, --window-id ID, --window or --help)";
            break;
    }
    return launch;
}

// What the words other than switches asked for.
struct Words {
    bool root = false;
    // Kept apart from id because 0 is a number that ParseWindowId accepts: "--window-id 0" still
    // counts as given.
    bool haveId = false;
    bool window = false;
    BackendRequest backend = BackendRequest::Any;
    uint64_t id = 0;
    std::string display;
    Geometry geometry;
    std::vector<const char*> rest;  // for the switch table
};

// --wayland and --x11 are long options only, as no display mode of X takes them.
BackendRequest BackendOf(const char* arg) {
    if (std::strcmp(arg, "--wayland") == 0)
        return BackendRequest::Wayland;
    if (std::strcmp(arg, "--x11") == 0)
        return BackendRequest::X11;
    return BackendRequest::Any;
}

// Takes the word at argv[i] (and its value) if it is no switch; false with the refusal when
// the word is wrong.
bool TakeWord(int argc, const char* const* argv, int& i, Words& w, Launch& refusal) {
    const char* arg = argv[i];
    const char* option = arg;
    // Moves the caller's index, so the loop in ParseLaunch steps over the value. The next word is
    // taken whatever it looks like: in "-display -fps" the display is named "-fps".
    auto value = [&]() -> const char* {
        if (i + 1 >= argc) {
            refusal = Refuse(std::string(option) + " needs a value");
            return nullptr;
        }
        return argv[++i];
    };
    const char* v = nullptr;
    if (BackendRequest backend = BackendOf(arg); backend != BackendRequest::Any) {
        // Repeating the same choice is accepted; only two different ones clash.
        if (w.backend != BackendRequest::Any && w.backend != backend) {
            refusal = Refuse("--wayland and --x11 exclude each other");
            return false;
        }
        w.backend = backend;
    } else if (IsWord(arg, "-root")) {
        w.root = true;
    } else if (IsWord(arg, "-window")) {
        w.window = true;
    } else if (IsWord(arg, "-install") || IsWord(arg, "-fps") || IsWord(arg, "-no-fps") ||
               IsWord(arg, "-sync")) {
        // Accepted as every display mode accepts them; they change nothing here.
    } else if (IsWord(arg, "-window-id")) {
        // On null the refusal is already filled in by the lambda.
        if (!(v = value()))
            return false;
        if (!ParseWindowId(v, w.id)) {
            refusal = Refuse(std::string("'") + v + "' is not a window ID");
            return false;
        }
        w.haveId = true;
    } else if (IsWord(arg, "-display")) {
        if (!(v = value()))
            return false;
        w.display = v;
    } else if (IsWord(arg, "-geometry")) {
        if (!(v = value()))
            return false;
        // The text is read on top of what an earlier -geometry gave, so "800x600" followed by a
        // second option with "+10+20" yields both size and place.
        if (!ParseGeometry(v, w.geometry)) {
            refusal = Refuse(std::string("'") + v + "' is not a geometry WxH[+X+Y]");
            return false;
        }
    } else if (IsWord(arg, "-visual")) {
        if (!(v = value()))
            return false;
        if (strcasecmp(v, "default") != 0) {
            refusal = Refuse(std::string("visual '") + v + "': only the default visual is used");
            return false;
        }
    } else if (IsLongOption(arg)) {
        // Reached only after the known names have failed to match, so this test must stay below
        // them: "--root" is taken above, "--rot" is refused here. An unknown word with a single
        // dash goes on to the switch table.
        refusal = Refuse(std::string("unknown option '") + arg + "'", true);
        return false;
    } else {
        w.rest.push_back(arg);
    }
    return true;
}

}  // namespace

// The caller's id is written only on success.
bool ParseWindowId(const char* text, uint64_t& id) {
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    uint64_t value = 0;
    int digits = 0;
    // The base limits the letters: "0x1F" gives 31, while "12ab" stops at the "a" and fails the
    // end test below. A bare "0x" has no digits and fails there too.
    for (int d; (d = HexDigit(*p)) >= 0 && d < base; ++p, ++digits) {
        value = value * base + static_cast<uint64_t>(d);
        // Before each step value is below 2^32, so multiplying by 16 and adding 15 cannot overflow
        // 64 bits.
        if (value > 0xFFFFFFFFull)
            return false;
    }
    while (IsBlank(*p))
        ++p;
    if (digits == 0 || *p != '\0')
        return false;
    id = value;
    return true;
}

bool ParseGeometry(const char* text, Geometry& geometry) {
    // Works on a copy, so that text which goes wrong halfway leaves the caller's geometry as it
    // was.
    Geometry g = geometry;
    const char* p = text;
    if (*p == '=')
        ++p;
    if (*p >= '0' && *p <= '9') {
        long width, height;
        if (!ReadNumber(p, kMaxExtent, width) || width == 0 || (*p != 'x' && *p != 'X'))
            return false;
        ++p;
        if (!ReadNumber(p, kMaxExtent, height) || height == 0)
            return false;
        g.width = static_cast<unsigned>(width);
        g.height = static_cast<unsigned>(height);
        g.hasSize = true;
    }
    if (*p == '+' || *p == '-') {
        // Both offsets are needed: "+10" alone is refused. "800x600-0+20" gives x 0 from the right
        // edge and y 20 from the top.
        if (!ReadOffset(p, g.x, g.xFromRight) || !ReadOffset(p, g.y, g.yFromBottom))
            return false;
        g.hasPosition = true;
    }
    if (*p != '\0' || (!g.hasSize && !g.hasPosition))
        return false;
    geometry = g;
    return true;
}

Launch ParseLaunch(int argc, const char* const* argv) {
    Words w;
    for (int i = 0; i < argc; ++i) {
        // -h and -help too, as X programs take them; the switch table has no H.
        bool help = std::strcmp(argv[i], "-h") == 0 || IsWord(argv[i], "-help");
        // Ends the parse at once: later words are not looked at, but a wrong word before this one
        // has already been refused.
        if (help || std::strcmp(argv[i], "--version") == 0) {
            Launch launch;
            launch.mode = help ? LaunchMode::Help : LaunchMode::Version;
            return launch;
        }
        Launch refusal;
        if (!TakeWord(argc, argv, i, w, refusal))
            return refusal;
    }
    Launch launch;
    if (!w.root && !w.haveId && !w.window) {
        launch = FromTable(w.rest);
    } else if (w.window && (w.root || w.haveId)) {
        return Refuse("--window draws in a window of its own: not with --root or --window-id");
    } else if (!w.rest.empty()) {
        return Refuse(std::string("unexpected argument '") + w.rest[0] + "'");
    } else if (w.window) {
        launch.mode = LaunchMode::Window;
    } else {
        launch.mode = LaunchMode::Embedded;
        // With both --root and --window-id given, the ID decides.
        launch.target = w.haveId ? EmbedTarget::WindowId : EmbedTarget::Environment;
        launch.window = w.id;
        launch.hasWindow = w.haveId;
    }
    // Applies to the table's modes as well; if the table refused the line, its mode and problem
    // stay in place.
    launch.backend = w.backend;
    launch.display = w.display;
    launch.geometry = w.geometry;
    return launch;
}

const char* UsageText() {
    return "Usage: lumissa [MODE] [--wayland | --x11] [X OPTIONS]\n"
           "Modes:\n"
           "  /s                  full screen; a key, a click or moving the mouse ends it\n"
           "  /p ID, /l ID        preview in a child of the X window ID (decimal; X11 only)\n"
           "  /c, /c:ID           the about box, owned by X window ID; also with no arguments\n"
           "                      (on Wayland without an owner)\n"
           "  --root              draw in XSCREENSAVER_WINDOW, else the root window (X11 only)\n"
           "  --window-id ID      draw in the X window ID (decimal, or hexadecimal after 0x;\n"
           "                      X11 only)\n"
           "  --window            the show in a window; q, Escape or Ctrl+C ends it\n"
           "  --help, -h, -help   this text\n"
           "  --version           the version\n"
           "Display:\n"
           "  --wayland           the Wayland compositor, even where an X display is set too\n"
           "  --x11               the X display, even where only a Wayland compositor is found\n"
           "                      (default: the X display named by DISPLAY; without it, the\n"
           "                      compositor named by WAYLAND_DISPLAY, else wayland-0)\n"
           "X options:\n"
           "  -display DPY        the X display to use (default: $DISPLAY)\n"
           "  -geometry WxH[+X+Y] size and place of the --window window (default 1024x768;\n"
           "                      on Wayland its size only)\n"
           "  -visual default     the default visual, the only one used\n"
           "  -install, -fps, -no-fps, -sync\n"
           "                      accepted, as display modes take them; they change nothing\n";
}

}  // namespace lumissa::host

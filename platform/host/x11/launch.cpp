/*
 * Sorts the arguments in one pass: the root and window-ID words are taken out, the others kept in
 * order. With neither word present, the rest is joined into one line for the switch table;
 * otherwise a leftover word is refused. Failures come back as a Launch whose mode is still the
 * default Invalid, with the reason in `problem`.
 */
#include "launch.h"

#include <cstring>
#include <vector>

namespace lumissa::host::x11 {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// `name` comes with one dash: for "--root" the first dash is skipped and "-root" compared.
bool IsWord(const char* arg, const char* name) {
    // Both the GNU spelling (--root) and the X toolkit one (-root) are whole words.
    return std::strcmp(arg, name) == 0 || (arg[0] == '-' && std::strcmp(arg + 1, name) == 0);
}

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
        case SaverMode::Invalid:
            launch.problem = "unknown command line '" + line + "' (use /s, /p ID, /c or --root)";
            break;
    }
    return launch;
}

Launch Refuse(std::string problem) {
    Launch launch;
    launch.problem = std::move(problem);
    return launch;
}

}  // namespace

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
    // A digit outside the base ends the number: in "12a" the 'a' is 10, not below base 10, so the
    // check for trailing text refuses it.
    for (int d; (d = HexDigit(*p)) >= 0 && d < base; ++p, ++digits) {
        value = value * base + static_cast<uint64_t>(d);
        // Tested after each digit, so value is at most 2^32 - 1 before the next multiplication and
        // 64 bits cannot overflow.
        if (value > 0xFFFFFFFFull)
            return false;
    }
    while (IsBlank(*p))
        ++p;
    // "0x" alone has no digits and is refused; `id` stays untouched on failure.
    if (digits == 0 || *p != '\0')
        return false;
    id = value;
    return true;
}

Launch ParseLaunch(int argc, const char* const* argv) {
    bool root = false;
    bool haveId = false;
    uint64_t id = 0;
    std::vector<const char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (IsWord(argv[i], "-root")) {
            root = true;
        } else if (IsWord(argv[i], "-window-id")) {
            if (i + 1 >= argc)
                return Refuse("--window-id needs a window ID");
            if (!ParseWindowId(argv[++i], id)) {
                return Refuse(std::string("'") + argv[i] + "' is not a window ID");
            }
            haveId = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (!root && !haveId)
        return FromTable(rest);
    if (!rest.empty())
        return Refuse(std::string("unexpected argument '") + rest[0] + "'");
    Launch launch;
    launch.mode = LaunchMode::Embedded;
    // An explicit ID wins over --root when both are given; of repeated IDs the last one stays.
    launch.target = haveId ? EmbedTarget::WindowId : EmbedTarget::Environment;
    launch.window = id;
    launch.hasWindow = haveId;
    return launch;
}

}  // namespace lumissa::host::x11

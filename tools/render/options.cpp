#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "figures.h"

namespace lumissa::render {

namespace {

constexpr long kMaxSide = 65536;
constexpr long long kMaxArea = 1ll << 28;

// Digits only, no sign or blanks; false on overflow past the limit.
bool ParseUnsigned(const std::string& s, unsigned long long limit, unsigned long long& out) {
    if (s.empty() || s.size() > 20)
        return false;
    unsigned long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > limit)
            return false;
    }
    out = v;
    return true;
}

void ParseSize(const std::string& s, Options& o) {
    size_t x = s.find('x');
    unsigned long long w = 0, h = 0;
    if (x == std::string::npos || !ParseUnsigned(s.substr(0, x), kMaxSide, w) ||
        !ParseUnsigned(s.substr(x + 1), kMaxSide, h)) {
        throw UsageError("--size wants WIDTHxHEIGHT with each side 0 to 65536, not '" + s + "'");
    }
    if (static_cast<long long>(w * h) > kMaxArea) {
        throw UsageError("--size " + s + " is larger than 2^28 pixels");
    }
    o.width = static_cast<int>(w);
    o.height = static_cast<int>(h);
}

float ParseFloat(const std::string& s, const char* option) {
    const char* text = s.c_str();
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(text, &end);
    if (s.empty() || *end != '\0' || end == text) {
        throw UsageError(std::string(option) + " wants a number, not '" + s + "'");
    }
    if (!std::isfinite(v)) {
        throw UsageError(std::string(option) + " wants a finite number, not '" + s + "'");
    }
    return v;
}

void ParseParams(const std::string& s, Options& o) {
    size_t a = s.find(',');
    size_t b = a == std::string::npos ? a : s.find(',', a + 1);
    if (b == std::string::npos || s.find(',', b + 1) != std::string::npos) {
        throw UsageError("--params wants A,B,C, not '" + s + "'");
    }
    o.params[0] = ParseFloat(s.substr(0, a), "--params");
    o.params[1] = ParseFloat(s.substr(a + 1, b - a - 1), "--params");
    o.params[2] = ParseFloat(s.substr(b + 1), "--params");
}

COLORREF ParseColour(const std::string& s) {
    unsigned long long v = 0;
    bool ok;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        ok =
            s.size() <= 10 && s.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
        if (ok)
            v = std::strtoull(s.c_str() + 2, nullptr, 16);
    } else {
        ok = ParseUnsigned(s, 0xFFFFFFFFull, v);
    }
    if (!ok)
        throw UsageError("--colour wants 0xBBGGRR or a decimal value up to 0xFFFFFFFF, not '" + s +
                         "'");
    return static_cast<COLORREF>(v);
}

int ParseCount(const std::string& s, const char* option, unsigned long long limit) {
    unsigned long long v = 0;
    if (!ParseUnsigned(s, limit, v)) {
        throw UsageError(std::string(option) + " wants a whole number up to " +
                         std::to_string(limit) + ", not '" + s + "'");
    }
    return static_cast<int>(v);
}

bool TakesValue(const std::string& name) {
    static const char* kValued[] = {"--size",   "--figure", "--level",    "--divisor",
                                    "--params", "--colour", "--output",   "--trace",
                                    "--cycles", "--frames", "--timeline", "--about"};
    for (const char* v : kValued) {
        if (name == v)
            return true;
    }
    return false;
}

void Apply(const std::string& name, const std::string& value, Options& o) {
    if (name == "--size")
        ParseSize(value, o);
    else if (name == "--figure") {
        o.figure = FindFigure(value.c_str());
        if (!o.figure)
            throw UsageError("unknown figure '" + value + "'; one of: " + FigureNames());
    } else if (name == "--level")
        o.level = ParseCount(value, "--level", 1000);
    else if (name == "--divisor")
        o.divisor = ParseFloat(value, "--divisor");
    else if (name == "--params")
        ParseParams(value, o);
    else if (name == "--colour")
        o.colour = ParseColour(value);
    else if (name == "--output")
        o.output = value;
    else if (name == "--trace")
        o.trace = value;
    else if (name == "--cycles") {
        o.cycles = ParseCount(value, "--cycles", 100000);
        o.cyclesGiven = true;
    } else if (name == "--frames")
        o.frames = value;
    else if (name == "--timeline")
        o.timeline = value;
    else if (name == "--about")
        o.about = value;
}

void RequireNonEmpty(const std::string& value, const std::string& name) {
    if (value.empty())
        throw UsageError(name + " wants a file or folder name");
}

void Validate(Options& o) {
    if (o.help || o.version)
        return;
    if (o.show && o.figure)
        throw UsageError("--show and --figure exclude each other");
    if (!o.show && (o.cyclesGiven || !o.frames.empty() || !o.timeline.empty())) {
        throw UsageError("--cycles, --frames and --timeline go with --show");
    }
    if (!o.show && !o.figure && o.about.empty()) {
        throw UsageError("nothing to draw: give --figure NAME, --show or --about FILE");
    }
    if (o.figure) {
        const Figure& f = *o.figure;
        if (o.level && !f.hasLevel)
            throw UsageError(std::string(f.name) + " takes no --level");
        if (o.level && (*o.level < f.minLevel || *o.level > f.maxLevel)) {
            throw UsageError("--level for " + std::string(f.name) + " is " +
                             std::to_string(f.minLevel) + " to " + std::to_string(f.maxLevel) +
                             ", not " + std::to_string(*o.level));
        }
        if (o.colour && !f.hasColour)
            throw UsageError(std::string(f.name) + " takes no --colour");
    }
    if (!o.output.empty() && (o.width == 0 || o.height == 0)) {
        throw UsageError("--output needs a size of at least 1x1: a PNG cannot be empty");
    }
    if (o.show && o.cycles < 1)
        throw UsageError("--cycles wants at least 1");
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        size_t eq = name.find('=');
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        if (name == "--help" || name == "-h")
            o.help = true;
        else if (name == "--version")
            o.version = true;
        else if (name == "--show")
            o.show = true;
        else if (!TakesValue(name))
            throw UsageError("unknown option '" + args[i] + "'; see --help");
        else {
            if (!inlineValue) {
                if (i + 1 >= args.size())
                    throw UsageError(name + " wants a value");
                value = args[++i];
            }
            if (name == "--output" || name == "--trace" || name == "--frames" ||
                name == "--timeline" || name == "--about") {
                RequireNonEmpty(value, name);
            }
            Apply(name, value, o);
            continue;
        }
        if (inlineValue)
            throw UsageError(name + " takes no value");
    }
    Validate(o);
    return o;
}

const char* UsageText() {
    return "Usage: lumissa-render [OPTIONS]\n"
           "Draws one figure of the Lumissa show, or the whole show, with no display.\n\n"
           "  --size WxH          client area in pixels (default 1024x768)\n"
           "  --figure NAME       julia | mandelbrot | moire | koch | koch-diamond | dragon\n"
           "                      | thue-morse | triangle | carpet | fern | hopalong | circles\n"
           "  --level N           for koch, koch-diamond, dragon, thue-morse, triangle, carpet\n"
           "  --divisor F         for moire (default 1)\n"
           "  --params A,B,C      for hopalong (default 16,24,100)\n"
           "  --colour 0xBBGGRR   pen colour of a line figure (default: the show's)\n"
           "  --output FILE       the client area after drawing, as a PNG\n"
           "  --trace FILE        every drawing call, one per line ('-' = standard output)\n"
           "  --show              run the slide show on a virtual clock\n"
           "  --cycles N          with --show: how many show cycles (default 1)\n"
           "  --frames DIR        with --show: DIR/0001.png, ... after every drawing step\n"
           "  --timeline FILE     with --show: one line per timer tick\n"
           "  --about FILE        the about box, as a PNG\n"
           "  --help, --version\n";
}

}  // namespace lumissa::render

/*
 * Ties each option's spelling to the function that stores its value in Options, to its usage text
 * and to the modes it belongs to. The apply functions turn text into a value or throw UsageError.
 * The resolve functions need the chosen figure, and fill in the show's value where the command
 * line gave none. The detail functions build their lists from the figures and from a default
 * Options, so the usage text follows the values really used.
 */
#include "option_table.h"

#include <algorithm>
#include <cstdio>

#include "call_log.h"
#include "option_values.h"

namespace lumissa::render {

namespace {

// An empty path in Options stands for an option not given, as main.cpp tests for output, trace and
// about, so an empty name typed by the user has to be refused here.
std::string PathValue(const char* name, const std::string& value) {
    if (value.empty())
        throw UsageError(std::string(name) + " wants a file or folder name");
    return value;
}

void ApplyFigure(const char*, const std::string& value, Options& o) {
    o.figure = FindFigure(value.c_str());
    if (!o.figure)
        throw UsageError("unknown figure '" + value + "'; one of: " + FigureNames());
}

void ApplyCycles(const char* name, const std::string& value, Options& o) {
    // ParseCount bounds the value from above only, so 0 gets through it and is caught by the next
    // check.
    o.cycles = ParseCount(value, name, 100000);
    if (o.cycles < 1)
        throw UsageError("--cycles wants at least 1");
}

// The figure's own arguments where the command line gives none: the show's.
void ResolveLevel(const Figure& f, bool given, Options& o) {
    // The --level row accepts 0 to 1000 whatever the figure; the figure's own range is checked
    // here. With a range of 1 to 5, 5 passes and 6 is refused.
    if (!given)
        o.level = f.minLevel;
    else if (*o.level < f.minLevel || *o.level > f.maxLevel) {
        throw UsageError("--level for " + std::string(f.name) + " is " +
                         std::to_string(f.minLevel) + " to " + std::to_string(f.maxLevel) +
                         ", not " + std::to_string(*o.level));
    }
}

void ResolveColour(const Figure& f, bool given, Options& o) {
    if (!given)
        o.colour = f.colour;
}

void ResolveDivisor(const Figure& f, bool given, Options& o) {
    // A scene with a divisor renderer keeps its first divisor in the integer nFirstLevel, so 4
    // there becomes 4.0f.
    if (!given)
        o.divisor = static_cast<float>(f.scene->nFirstLevel);
}

void ResolveParams(const Figure& f, bool given, Options& o) {
    if (!given)
        std::copy(f.scene->afParams, f.scene->afParams + 3, o.params);
}

// What the usage lists: each figure that takes the option, with what the show gives it.
Pieces EachFigure(bool Figure::*takes, std::string (*shows)(const Figure&)) {
    // A null takes lists every figure, and a null shows adds no value. With a value of 1 to 5, a
    // figure called F gives the piece "F (1 to 5)".
    Pieces pieces;
    for (const Figure& f : Figures()) {
        if (takes == nullptr || f.*takes) {
            std::string value = shows ? shows(f) : "";
            pieces.push_back(f.name + (value.empty() ? "" : " (" + value + ")"));
        }
    }
    return pieces;
}

Pieces FigureList() {
    return EachFigure(nullptr, nullptr);
}

Pieces LevelRanges() {
    // The lambda captures nothing, so it converts to the plain function pointer that EachFigure
    // takes; a capture would not compile.
    return EachFigure(&Figure::hasLevel, [](const Figure& f) {
        return std::to_string(f.minLevel) + " to " + std::to_string(f.maxLevel);
    });
}

Pieces ShowColours() {
    return EachFigure(&Figure::hasColour, [](const Figure& f) {
        char text[16];
        // The lowest byte is red, so pure red prints as 0x000000FF. ParseColour accepts these ten
        // characters as they stand.
        std::snprintf(text, sizeof text, "0x%08X", f.colour);
        return std::string(text);
    });
}

Pieces ShowDivisors() {
    return EachFigure(&Figure::hasDivisor, [](const Figure& f) {
        return ShortestFloat(static_cast<float>(f.scene->nFirstLevel));
    });
}

Pieces ShowParams() {
    return EachFigure(&Figure::hasParams, [](const Figure& f) {
        const float* p = f.scene->afParams;
        return ShortestFloat(p[0]) + "," + ShortestFloat(p[1]) + "," + ShortestFloat(p[2]);
    });
}

Pieces DefaultSize() {
    Options o;
    return {"(default " + std::to_string(o.width) + "x" + std::to_string(o.height) + ")"};
}

Pieces DefaultCycles() {
    return {"(default " + std::to_string(Options().cycles) + ")"};
}

void SetShow(const char*, const std::string&, Options& o) {
    o.show = true;
}

void SetHelp(const char*, const std::string&, Options& o) {
    o.help = true;
}

void SetVersion(const char*, const std::string&, Options& o) {
    o.version = true;
}

using Value = const std::string&;

// A row that stops early leaves detail, takes and resolve null and chooses at kNoMode. Parsers
// that are not handed the option's name spell it out in their own messages, so renaming such a row
// means changing them too. -h shares SetHelp with --help.
const OptionRow kOptions[] = {
    {"--size", "WxH", kFigure | kShow,
     [](const char*, Value v, Options& o) { ParseSize(v, o.width, o.height); },
     "client area in pixels", DefaultSize},
    {"--figure", "NAME", kFigure, ApplyFigure, "the figure to draw:", FigureList, kFigure},
    {"--level", "N", kFigure,
     [](const char* n, Value v, Options& o) { o.level = ParseCount(v, n, 1000); },
     "level, the lowest the show draws unless given, for", LevelRanges, kNoMode, &Figure::hasLevel,
     ResolveLevel},
    {"--colour", "0xBBGGRR", kFigure,
     [](const char*, Value v, Options& o) { o.colour = ParseColour(v); },
     "pen colour in hex or decimal, the show's unless given, for", ShowColours, kNoMode,
     &Figure::hasColour, ResolveColour},
    {"--divisor", "F", kFigure,
     [](const char* n, Value v, Options& o) { o.divisor = ParseFloat(v, n); },
     "divisor of the rings, the show's first unless given, for", ShowDivisors, kNoMode,
     &Figure::hasDivisor, ResolveDivisor},
    {"--params", "A,B,C", kFigure,
     [](const char*, Value v, Options& o) { ParseParams(v, o.params); },
     "the attractor's a, b and c, the show's unless given, for", ShowParams, kNoMode,
     &Figure::hasParams, ResolveParams},
    {"--output", "FILE", kFigure,
     [](const char* n, Value v, Options& o) { o.output = PathValue(n, v); },
     "the client area after drawing, as a PNG"},
    {"--trace", "FILE", kFigure | kShow,
     [](const char* n, Value v, Options& o) { o.trace = PathValue(n, v); },
     "every drawing call, one per line ('-' = standard output)"},
    {"--show", nullptr, kShow, SetShow, "run the slide show on a virtual clock", nullptr, kShow},
    {"--cycles", "N", kShow, ApplyCycles, "how many show cycles", DefaultCycles},
    {"--frames", "DIR", kShow,
     [](const char* n, Value v, Options& o) { o.frames = PathValue(n, v); },
     "DIR/0001.png, ... after every drawing step"},
    {"--timeline", "FILE", kShow,
     [](const char* n, Value v, Options& o) { o.timeline = PathValue(n, v); },
     "one line per timer tick"},
    {"--about", "FILE", kAbout,
     [](const char* n, Value v, Options& o) { o.about = PathValue(n, v); },
     "the about box, as a PNG", nullptr, kAbout},
    {"--help", nullptr, kAnyMode, SetHelp, "this text"},
    {"-h", nullptr, kAnyMode, SetHelp, nullptr},
    {"--version", nullptr, kAnyMode, SetVersion, "the version"},
};

}  // namespace

// The table has static storage, so the span stays valid however long the caller keeps it.
std::span<const OptionRow> OptionRows() {
    return kOptions;
}

}  // namespace lumissa::render

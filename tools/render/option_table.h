// The options of lumissa-render, one row each: the parser, the checks of what goes with what
// and the usage text all read these rows.
#ifndef LUMISSA_RENDER_OPTION_TABLE_H
#define LUMISSA_RENDER_OPTION_TABLE_H

#include <span>
#include <string>
#include <vector>

#include "figures.h"
#include "options.h"

namespace lumissa::render {

// What a run does: draw one figure, run the show or draw the about box.
enum Mode : unsigned { kNoMode = 0, kFigure = 1, kShow = 2, kAbout = 4, kAnyMode = 7 };

using Pieces = std::vector<std::string>;

// One option. An option goes with the modes it names and is refused in the others; one that
// chooses the run's mode says which. A figure's own option (takes) is refused for a figure
// without it, and resolve sets the show's value for the figure when the option is not given.
// Its usage line is the help text, then what detail lists; an alias has no help of its own.
struct OptionRow {
    const char* name;
    const char* value;  // what the value is called in the usage; nullptr for a flag
    unsigned modes;
    void (*apply)(const char* name, const std::string& value, Options& o);
    const char* help;
    Pieces (*detail)() = nullptr;
    Mode chooses = kNoMode;
    bool Figure::*takes = nullptr;
    void (*resolve)(const Figure& f, bool given, Options& o) = nullptr;
};

std::span<const OptionRow> OptionRows();

}  // namespace lumissa::render

#endif

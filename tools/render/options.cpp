/*
 * Turns the argument list into an Options and builds the help text, both driven by the rows of one
 * option table. ParseOptions finds each argument's row, lets the row's apply store the value and
 * collects the row pointers. Unless help or version was asked for, Validate then holds those rows
 * against the one that chooses the mode; as this waits until the whole list is read, it does not
 * matter whether the mode comes first or last. UsageText walks the same table, so a row without
 * help text is accepted but not listed.
 */
#include "options.h"

#include <algorithm>

#include "figures.h"
#include "option_table.h"

namespace lumissa::render {

namespace {

using Given = std::vector<const OptionRow*>;

// Rows are compared by address, so OptionRows() must give the same row objects at every call, not
// fresh copies.
bool IsGiven(const Given& given, const OptionRow& row) {
    return std::find(given.begin(), given.end(), &row) != given.end();
}

const OptionRow* FindOption(const std::string& name) {
    for (const OptionRow& row : OptionRows()) {
        if (name == row.name)
            return &row;
    }
    return nullptr;
}

// "a", "a or b", "a, b or c".
std::string Alternatives(const Pieces& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
    return text;
}

// The options that choose the modes in the mask, as "--figure or --show".
std::string ChoosersOf(unsigned modes, bool withValue) {
    Pieces names;
    for (const OptionRow& row : OptionRows()) {
        // A row is named if it shares at least one bit with the mask, so a mask of several modes
        // can list several options.
        if (row.chooses & modes)
            names.push_back(std::string(row.name) + (withValue && row.value ? " " : "") +
                            (withValue && row.value ? row.value : ""));
    }
    return Alternatives(names);
}

// The option that chooses the run's mode: exactly one is given.
const OptionRow& Chooser(const Given& given) {
    const OptionRow* chooser = nullptr;
    for (const OptionRow* row : given) {
        if (row->chooses == kNoMode)
            continue;
        // Two choosers conflict even when both choose the same mode. The one given first is named
        // first.
        if (chooser)
            throw UsageError(std::string(chooser->name) + " and " + row->name +
                             " exclude each other");
        chooser = row;
    }
    if (!chooser)
        throw UsageError("nothing to draw: give " + ChoosersOf(kAnyMode, true));
    return *chooser;
}

// Refuses what does not go with the chosen mode or figure; fills in the figure's own
// arguments that are not given.
void Validate(const Given& given, Options& o) {
    // Taken before the loop, so a missing or doubled mode is reported ahead of any option that
    // does not fit it.
    Mode mode = Chooser(given).chooses;
    for (const OptionRow* row : given) {
        if (!(row->modes & mode))
            throw UsageError(std::string(row->name) + " goes with " +
                             ChoosersOf(row->modes, false));
        // takes points to a member of Figure. The figure is read here without a null test, so a
        // row with takes must go only with modes in which o.figure is set.
        if (row->takes && !(o.figure->*row->takes))
            throw UsageError(std::string(o.figure->name) + " takes no " + row->name);
    }
    // Runs over the whole table, not just the given rows: resolve is also what supplies an
    // argument that was left out, and IsGiven tells it which case it has.
    for (const OptionRow& row : OptionRows()) {
        if (o.figure && row.resolve && row.takes && o.figure->*row.takes)
            row.resolve(*o.figure, IsGiven(given, row), o);
    }
    // Each comparison counts as 0 or 1, so output and trace both set to "-" make 2 and are
    // refused.
    int toStdout = (o.output == "-") + (o.trace == "-") + (o.timeline == "-") + (o.about == "-");
    if (toStdout > 1)
        throw UsageError("only one output can go to standard output ('-')");
    // A side of 0 is a valid size as long as no PNG is asked for.
    if (!o.output.empty() && (o.width == 0 || o.height == 0)) {
        throw UsageError("--output needs a size of at least 1x1: a PNG cannot be empty");
    }
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    Given given;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        size_t eq = name.find('=');
        // Only a name that begins with "--" is split, and at its first "=": "--output=a=b" gives
        // the value "a=b". Anything else is looked up whole.
        bool inlineValue = name.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inlineValue) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const OptionRow* row = FindOption(name);
        if (!row)
            throw UsageError("unknown option '" + args[i] + "'; see --help");
        if (!row->value && inlineValue)
            throw UsageError(name + " takes no value");
        // The next argument is taken whatever it looks like, so that "-" and negative numbers work
        // as values; the skipped index keeps it from being read as an option.
        if (row->value && !inlineValue) {
            if (i + 1 >= args.size())
                throw UsageError(name + " wants a value");
            value = args[++i];
        }
        // Tested before apply, so a repeat cannot overwrite the first value.
        if (IsGiven(given, *row))
            throw UsageError(name + " is given twice");
        given.push_back(row);
        row->apply(row->name, value, o);
    }
    // Help and version skip only the checks between options; an unknown name or a missing value
    // has already thrown in the loop.
    if (!o.help && !o.version)
        Validate(given, o);
    return o;
}

namespace {

constexpr size_t kHelpColumn = 22;
constexpr size_t kLineWidth = 80;

// The words of a text.
Pieces Words(const std::string& text) {
    Pieces words;
    for (size_t at = 0; at < text.size();) {
        // The last word has no space after it. Without the min, npos + 1 would wrap to 0 and the
        // loop would begin again.
        size_t end = std::min(text.find(' ', at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// An option's usage line: the help text, then the detail, broken between words or between
// pieces of the detail. An option of one mode that it does not choose begins with the option
// that does, unless it names the figures that take it.
std::string UsageLine(const OptionRow& row) {
    Pieces pieces;
    if (row.chooses == kNoMode && !row.takes && (row.modes == kFigure || row.modes == kShow))
        pieces.push_back("with " + ChoosersOf(row.modes, false) + ":");
    for (const std::string& word : Words(row.help))
        pieces.push_back(word);
    Pieces detail = row.detail ? row.detail() : Pieces();
    // The comma belongs to the piece before it, so a line break cannot part them.
    for (size_t i = 0; i < detail.size(); ++i)
        pieces.push_back(detail[i] + (i + 1 < detail.size() ? "," : ""));
    std::string line =
        std::string("  ") + row.name + (row.value ? " " : "") + (row.value ? row.value : "");
    // At least one space follows the head: 21 characters are padded to 22, while 30 grow to 31 and
    // the help starts there on the same line.
    line.resize(std::max(line.size() + 1, kHelpColumn), ' ');
    std::string text;
    bool lineStart = true;
    for (const std::string& piece : pieces) {
        // The 1 is the joining space. After 70 characters a piece of 9 makes exactly 80 and stays;
        // one of 10 moves down. A piece too long for a line of its own is still placed, as
        // lineStart prevents an endless run of breaks.
        if (!lineStart && line.size() + 1 + piece.size() > kLineWidth) {
            text += line + "\n";
            line = std::string(kHelpColumn, ' ');
            lineStart = true;
        }
        line += (lineStart ? "" : " ") + piece;
        lineStart = false;
    }
    return text + line + "\n";
}

}  // namespace

std::string UsageText() {
    std::string text =
        "Usage: lumissa-render [OPTIONS]\n"
        "Draws one figure of the Lumissa show, or the whole show, with no display.\n\n";
    for (const OptionRow& row : OptionRows()) {
        if (row.help)
            text += UsageLine(row);
    }
    return text;
}

}  // namespace lumissa::render

// Fuzzes lumissa-render's option parsing. The input is the argument list, one argument per
// line. Bad input may only raise UsageError, with a one-line message that the tool prints
// with no control character left (any other exception ends the process, as it would the
// tool); options that are accepted must be ones the tool
// can act on: a size within 65536 x 65536 and 2^28 pixels, finite numbers, a level the
// figure has, at least one cycle.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "figures.h"
#include "one_line.h"
#include "options.h"

using lumissa::render::Options;
using lumissa::render::ParseOptions;
using lumissa::render::UsageError;

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

std::vector<std::string> SplitLines(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    std::string arg;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            args.push_back(arg);
            arg.clear();
        } else {
            arg.push_back(static_cast<char>(data[i]));
        }
    }
    if (!arg.empty())
        args.push_back(arg);
    return args;
}

void CheckAccepted(const Options& o) {
    Check(o.width >= 0 && o.width <= 65536 && o.height >= 0 && o.height <= 65536);
    Check(static_cast<long long>(o.width) * o.height <= (1ll << 28));
    Check(std::isfinite(o.divisor));
    for (float p : o.params)
        Check(std::isfinite(p));
    if (o.help || o.version)
        return;
    Check(o.show || o.figure || !o.about.empty());
    Check(!(o.show && o.figure));
    if (o.show)
        Check(o.cycles >= 1);
    if (!o.output.empty())
        Check(o.width > 0 && o.height > 0);
    if (o.figure && o.level) {
        Check(o.figure->hasLevel);
        Check(*o.level >= o.figure->minLevel && *o.level <= o.figure->maxLevel);
    }
    if (o.figure && o.colour)
        Check(o.figure->hasColour);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = SplitLines(data, size);
    Options o;
    try {
        o = ParseOptions(args);
    } catch (const UsageError& e) {
        // One clear line: arguments here hold no newline, so neither may the message.
        std::string message = e.what();
        Check(!message.empty() && message.find('\n') == std::string::npos);
        for (char c : lumissa::render::OneLine(message))
            Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        return 0;
    }
    CheckAccepted(o);
    return 0;
}

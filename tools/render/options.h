// Command-line options of lumissa-render.
#ifndef LUMISSA_RENDER_OPTIONS_H
#define LUMISSA_RENDER_OPTIONS_H

#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumissa::render {

struct Figure;

struct Options {
    int width = 1024;
    int height = 768;
    const Figure* figure = nullptr;
    // The figure's own arguments, those it takes: as given, else as the show draws it.
    std::optional<int> level;
    std::optional<COLORREF> colour;
    float divisor = 0.0f;
    float params[3] = {0.0f, 0.0f, 0.0f};
    std::string output;
    std::string trace;
    bool show = false;
    int cycles = 1;
    std::string frames;
    std::string timeline;
    std::string about;
    bool help = false;
    bool version = false;
};

// Bad input: the message is printed as one line on standard error.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments. An option that does not go with the chosen mode or figure, and an
// option given twice, are errors; --help and --version answer whatever else is given.
Options ParseOptions(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace lumissa::render

#endif

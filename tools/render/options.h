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
    std::optional<int> level;
    float divisor = 1.0f;
    float params[3] = {16.0f, 24.0f, 100.0f};
    std::optional<COLORREF> colour;
    std::string output;
    std::string trace;
    bool show = false;
    int cycles = 1;
    bool cyclesGiven = false;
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

Options ParseOptions(const std::vector<std::string>& args);
const char* UsageText();

}  // namespace lumissa::render

#endif

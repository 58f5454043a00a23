// Messages on one line, whatever the user's values in them hold.
#ifndef LUMISSA_RENDER_ONE_LINE_H
#define LUMISSA_RENDER_ONE_LINE_H

#include <string>

namespace lumissa::render {

// The text with its control characters written as escapes (\n, \t, \r, \xHH) and a backslash
// as \\, so that it is one line and reads back unambiguously.
std::string OneLine(const std::string& text);

}  // namespace lumissa::render

#endif

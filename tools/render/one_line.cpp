/*
 * Copies the text byte by byte, replacing control characters and backslashes with escapes; bytes
 * from 0x80 up pass unchanged, so UTF-8 stays readable.
 */
#include "one_line.h"

#include <cstdio>

namespace lumissa::render {

std::string OneLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        // Where char is signed, such bytes are negative and would pass u < 0x20.
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '\\') {
            line += "\\\\";
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\t') {
            line += "\\t";
        } else if (c == '\r') {
            line += "\\r";
        } else if (u < 0x20 || u == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            line += hex;
        } else {
            line += c;
        }
    }
    return line;
}

}  // namespace lumissa::render

/*
 * Turns option text into numbers and throws UsageError for text it cannot read whole. Sides,
 * counts and decimal colours share one digit reader with a limit, while floats go through strtof
 * with stricter checks around it. Sizes and parameter triples are first split at their separators,
 * then each piece is read by itself.
 */
#include "option_values.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "host/host.h"
#include "options.h"

namespace lumissa::render {

namespace {

// The saver's surface has the same limits.
constexpr long kMaxSide = host::kMaxSurfaceSide;
constexpr long long kMaxArea = host::kMaxSurfaceArea;

// Digits only, no sign or blanks; false on overflow past the limit.
bool ParseUnsigned(const std::string& s, unsigned long long limit, unsigned long long& out) {
    if (s.empty() || s.size() > 20)
        return false;
    unsigned long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
        // Checked after each digit, so v stays within limit * 10 + 9, which must fit in 64 bits.
        if (v > limit)
            return false;
    }
    out = v;
    return true;
}

}  // namespace

void ParseSize(const std::string& s, int& width, int& height) {
    size_t x = s.find('x');
    unsigned long long w = 0, h = 0;
    // A second x, as in 640x480x2, falls into the height and is refused there as a non-digit.
    if (x == std::string::npos || !ParseUnsigned(s.substr(0, x), kMaxSide, w) ||
        !ParseUnsigned(s.substr(x + 1), kMaxSide, h)) {
        throw UsageError("--size wants WIDTHxHEIGHT with each side 0 to 65536, not '" + s + "'");
    }
    if (static_cast<long long>(w * h) > kMaxArea) {
        throw UsageError("--size " + s + " is larger than 2^28 pixels");
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
}

float ParseFloat(const std::string& s, const char* option) {
    const char* text = s.c_str();
    char* end = nullptr;
    // strtof sets errno only on failure; a stale ERANGE would make a plain 0 look like an
    // underflow below.
    errno = 0;
    float v = std::strtof(text, &end);
    // strtof skips leading blanks and no trailing ones: both are refused.
    if (s.empty() || *end != '\0' || end == text ||
        std::isspace(static_cast<unsigned char>(s[0]))) {
        throw UsageError(std::string(option) + " wants a number, not '" + s + "'");
    }
    // strtof itself accepts "inf" and "nan", and gives infinity for 1e39.
    if (!std::isfinite(v)) {
        throw UsageError(std::string(option) + " wants a finite number, not '" + s + "'");
    }
    if (v == 0.0f && errno == ERANGE) {
        throw UsageError(std::string(option) + " '" + s +
                         "' is too small for a float: it would be 0");
    }
    return v;
}

void ParseParams(const std::string& s, float params[3]) {
    size_t a = s.find(',');
    size_t b = a == std::string::npos ? a : s.find(',', a + 1);
    // Exactly two commas pass; an empty piece, as in 1,,3, is left for ParseFloat to refuse.
    if (b == std::string::npos || s.find(',', b + 1) != std::string::npos) {
        throw UsageError("--params wants A,B,C, not '" + s + "'");
    }
    // Stored as read: a bad third value throws with the first two already changed.
    params[0] = ParseFloat(s.substr(0, a), "--params");
    params[1] = ParseFloat(s.substr(a + 1, b - a - 1), "--params");
    params[2] = ParseFloat(s.substr(b + 1), "--params");
}

COLORREF ParseColour(const std::string& s) {
    unsigned long long v = 0;
    bool ok;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        // At most eight hex digits, so strtoull cannot overflow; the range check follows. 0x0000FF
        // and 255 give the same colour, full red.
        ok =
            s.size() <= 10 && s.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
        if (ok)
            v = std::strtoull(s.c_str() + 2, nullptr, 16);
    } else {
        ok = ParseUnsigned(s, 0xFFFFFFull, v);
    }
    ok = ok && v <= 0xFFFFFF;
    if (!ok)
        throw UsageError("--colour wants 0xBBGGRR or a decimal value up to 0xFFFFFF, not '" + s +
                         "'");
    return static_cast<COLORREF>(v);
}

int ParseCount(const std::string& s, const char* option, unsigned long long limit) {
    unsigned long long v = 0;
    if (!ParseUnsigned(s, limit, v)) {
        throw UsageError(std::string(option) + " wants a whole number up to " +
                         std::to_string(limit) + ", not '" + s + "'");
    }
    // The limit must fit in an int for this cast to keep the value.
    return static_cast<int>(v);
}

}  // namespace lumissa::render

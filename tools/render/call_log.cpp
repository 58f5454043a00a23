/*
 * A call to a renderer lands in the __wrap_ function its WRAP_ line defines, which turns the
 * arguments into text, hands that to Record with the renderer's name, and then calls the __real_
 * function with the same arguments. Record writes to the string last given to SetCallLog, so that
 * has to be set before the call of interest. With none set, drawing goes on unrecorded.
 */
#include "call_log.h"

#include <windows.h>

#include <charconv>
#include <cstdio>

namespace lumissa::render {

namespace {

// Not owned: the string must outlive its time here, and SetCallLog(nullptr) ends the recording.
std::string* callLog = nullptr;

void Record(const char* name, const std::string& args = "") {
    // Two calls between reads leave only the second. Without arguments the name stands alone, with
    // no trailing blank.
    if (callLog)
        *callLog = args.empty() ? name : std::string(name) + " " + args;
}

std::string LevelColour(int level, COLORREF colour) {
    char text[40];
    // Level 3 with colour 0xFF00 gives "3 0x0000FF00"; the longest level makes 22 characters,
    // which fit the buffer.
    std::snprintf(text, sizeof text, "%d 0x%08X", level, colour);
    return text;
}

}  // namespace

void SetCallLog(std::string* log) {
    callLog = log;
}

std::string ShortestFloat(float f) {
    char text[32];
    // to_chars writes no terminating zero, so the end it returns bounds the string; 0.1f comes out
    // as 0.1 whatever the locale.
    auto result = std::to_chars(text, text + sizeof text, f);
    return std::string(text, result.ptr);
}

}  // namespace lumissa::render

using lumissa::render::LevelColour;
using lumissa::render::Record;
using lumissa::render::ShortestFloat;

// One wrapper per renderer, by its signature. The build wraps, at link time, every renderer
// named in a WRAP_ line below, one line each.
#define WRAP_PLAIN(name)                       \
    extern "C" void __real_##name(HWND hwnd);  \
    extern "C" void __wrap_##name(HWND hwnd) { \
        Record(#name);                         \
        __real_##name(hwnd);                   \
    }

#define WRAP_LEVEL(name)                                                   \
    extern "C" void __real_##name(HWND hwnd, int level, COLORREF colour);  \
    extern "C" void __wrap_##name(HWND hwnd, int level, COLORREF colour) { \
        Record(#name, LevelColour(level, colour));                         \
        __real_##name(hwnd, level, colour);                                \
    }

#define WRAP_DIVISOR(name)                                     \
    extern "C" void __real_##name(HWND hwnd, float fDivisor);  \
    extern "C" void __wrap_##name(HWND hwnd, float fDivisor) { \
        Record(#name, ShortestFloat(fDivisor));                \
        __real_##name(hwnd, fDivisor);                         \
    }

#define WRAP_PARAMS(name)                                                                  \
    extern "C" void __real_##name(HWND hwnd, float a, float b, float c);                   \
    extern "C" void __wrap_##name(HWND hwnd, float a, float b, float c) {                  \
        Record(#name, ShortestFloat(a) + " " + ShortestFloat(b) + " " + ShortestFloat(c)); \
        __real_##name(hwnd, a, b, c);                                                      \
    }

WRAP_PLAIN(DrawJuliaSet)
WRAP_PLAIN(DrawMandelbrotSet)
WRAP_PLAIN(DrawBarnsleyFern)
WRAP_PLAIN(DrawExpandingCircles)
WRAP_LEVEL(DrawKochCurve)
WRAP_LEVEL(DrawKochDiamond)
WRAP_LEVEL(DrawDragonCurve)
WRAP_LEVEL(DrawThueMorseWalk)
WRAP_LEVEL(DrawSierpinskiTriangle)
WRAP_LEVEL(DrawSierpinskiCarpet)
WRAP_DIVISOR(DrawMoireRings)
WRAP_PARAMS(DrawHopalong)

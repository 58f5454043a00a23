// Helpers shared by the unit tests: a window of a given client size, captured traces, the
// points of a polyline, and the steps of the shared random source.
#ifndef LUMISSA_TEST_SUPPORT_H
#define LUMISSA_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gdi/gdi.h"

namespace lumissa::test {

// Collects trace lines while it lives.
class TraceCapture : public gdi::TraceSink {
  public:
    TraceCapture() { gdi::SetTraceSink(this); }
    ~TraceCapture() override { gdi::SetTraceSink(nullptr); }
    void Line(const char* text, size_t length) override {
        lines.emplace_back(text, length - (length > 0 && text[length - 1] == '\n'));
    }
    // Lines that start with the given call name.
    std::vector<std::string> Calls(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& l : lines) {
            if (l.compare(0, name.size() + 1, name + " ") == 0 || l == name)
                out.push_back(l);
        }
        return out;
    }
    std::vector<std::string> lines;
};

using Point = std::pair<int, int>;

// The points of the MoveToEx and LineTo calls of a trace, in order.
inline std::vector<Point> PathPoints(const std::vector<std::string>& lines) {
    std::vector<Point> points;
    for (const auto& l : lines) {
        int x, y;
        if (std::sscanf(l.c_str(), "MoveToEx %d %d", &x, &y) == 2 ||
            std::sscanf(l.c_str(), "LineTo %d %d", &x, &y) == 2) {
            points.emplace_back(x, y);
        }
    }
    return points;
}

// Draws on a fresh black window of the given client size and returns the trace.
inline std::vector<std::string> TraceDrawing(int width, int height,
                                             const std::function<void(HWND)>& draw) {
    gdi::Window window(width, height);
    TraceCapture capture;
    draw(window.Handle());
    return capture.lines;
}

// Equal traces, or the first line where they differ.
inline testing::AssertionResult SameTrace(const std::vector<std::string>& a,
                                          const std::vector<std::string>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) {
            return testing::AssertionFailure() << "line " << i << ": " << a[i] << " / " << b[i];
        }
    }
    if (a.size() != b.size()) {
        return testing::AssertionFailure() << a.size() << " lines / " << b.size();
    }
    return testing::AssertionSuccess();
}

// The shared random source: state s is followed by s * kRandMul + kRandAdd.
constexpr UINT kRandMul = 214013u, kRandAdd = 2531011u;

// The state n steps after s.
inline UINT StepsAhead(UINT s, long n) {
    for (long i = 0; i < n; ++i)
        s = s * kRandMul + kRandAdd;
    return s;
}

// The state n steps before s: the multiplier is odd, so it has an inverse mod 2^32.
inline UINT StepsBack(UINT s, long n) {
    UINT inverse = kRandMul;
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - kRandMul * inverse;
    for (long i = 0; i < n; ++i)
        s = (s - kRandAdd) * inverse;
    return s;
}

}  // namespace lumissa::test

#endif

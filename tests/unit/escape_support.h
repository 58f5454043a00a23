// Helpers shared by the tests of the escape-time figures: the paths to compare, the escape
// counts of orbits on one path, and what every path draws on empty and whole client areas.
#ifndef LUMISSA_TEST_ESCAPE_SUPPORT_H
#define LUMISSA_TEST_ESCAPE_SUPPORT_H

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "escape_path.h"
#include "gdi/gdi.h"
#include "pixels.h"
#include "support.h"

namespace lumissa::test {

using EscapeDraw = std::function<void(HWND, EscapePath)>;

// The plain path, SSE2, and AVX2 where the processor has it.
inline std::vector<EscapePath> Paths() {
    std::vector<EscapePath> paths = {ESCAPE_PLAIN, ESCAPE_SSE2};
    if (EscapeFastestPath() == ESCAPE_AVX2)
        paths.push_back(ESCAPE_AVX2);
    return paths;
}

inline const char* PathName(EscapePath path) {
    return path == ESCAPE_PLAIN ? "plain" : path == ESCAPE_SSE2 ? "SSE2" : "AVX2";
}

// The escape counts of orbits (z, c) by one path. On a vector path the orbits fill every lane
// of a group in turn, shifted by one lane each time, so each is counted in every lane beside
// different neighbours; an orbit counted differently in two lanes gets -1.
inline std::vector<int> Counts(EscapePath path,
                               const std::vector<std::pair<ComplexF, ComplexF>>& orbits) {
    size_t n = orbits.size();
    std::vector<int> counts;
    if (path == ESCAPE_PLAIN) {
        for (const auto& [z, c] : orbits)
            counts.push_back(EscapeCount(z, c));
        return counts;
    }
    std::vector<std::vector<int>> seen(n);
    EscapeLanes lanes;
    for (size_t shift = 0; shift < n; ++shift) {
        for (size_t i = 0; i < ESCAPE_GROUP; ++i) {
            const auto& [z, c] = orbits[(i + shift) % n];
            lanes.zRe[i] = z.re, lanes.zIm[i] = z.im, lanes.cRe[i] = c.re, lanes.cIm[i] = c.im;
        }
        EscapeGroupOf(path)(&lanes);
        for (size_t i = 0; i < ESCAPE_GROUP; ++i)
            seen[(i + shift) % n].push_back(lanes.nCount[i]);
    }
    for (const auto& s : seen) {
        bool same = std::all_of(s.begin(), s.end(), [&](int k) { return k == s[0]; });
        counts.push_back(same ? s[0] : -1);
    }
    return counts;
}

// On an empty client area every path sets the one pixel of the surface extent, as the trace
// line `setPixel`, calls nothing but GetDC, GetClientRect, SetPixel and ReleaseDC, and creates
// no object.
inline void ExpectOnePixelOnEmptyArea(const EscapeDraw& drawBy, const std::string& setPixel) {
    for (EscapePath path : Paths()) {
        gdi::Window w(0, 0);
        auto before = gdi::CountObjects();
        TraceCapture capture;
        drawBy(w.Handle(), path);
        EXPECT_EQ(capture.Calls("SetPixel"), std::vector<std::string>{setPixel}) << PathName(path);
        for (const auto& l : capture.lines) {
            std::string name = l.substr(0, l.find(' '));
            EXPECT_TRUE(name == "GetDC" || name == "GetClientRect" || name == "SetPixel" ||
                        name == "ReleaseDC")
                << PathName(path) << ": " << l;
        }
        EXPECT_EQ(w.DcBalance(), 0);
        EXPECT_EQ(gdi::CountObjects().created, before.created);
    }
}

// On each client size the plain path sets every pixel row by row, every path draws exactly
// what it draws, and so does `draw`, the figure as the show calls it, twice in a row.
inline void ExpectPathsDrawThePlainPicture(const std::vector<std::pair<int, int>>& sizes,
                                           const EscapeDraw& drawBy,
                                           const std::function<void(HWND)>& draw) {
    auto trace = [&](int w, int h, EscapePath path) {
        return TraceDrawing(w, h, [&](HWND hwnd) { drawBy(hwnd, path); });
    };
    for (auto [w, h] : sizes) {
        auto plain = trace(w, h, ESCAPE_PLAIN);
        ASSERT_TRUE(RowByRow(SetPixels(plain), w, h)) << w << "x" << h;
        for (EscapePath path : Paths()) {
            EXPECT_TRUE(SameTrace(trace(w, h, path), plain))
                << PathName(path) << " " << w << "x" << h;
        }
        for (int call = 0; call < 2; ++call) {
            EXPECT_TRUE(SameTrace(TraceDrawing(w, h, draw), plain)) << w << "x" << h;
        }
    }
}

}  // namespace lumissa::test

#endif

// The Julia and Mandelbrot sets on a 1920x1080 client area, the same program natively and in
// WebAssembly, so bench/web-compare.sh can set one build against the other. Prints the escape
// path, then for each figure the median milliseconds of a drawing and a checksum of its picture
// (both builds must draw the same one).
//
// Usage: web-bench [--reps N] [--path fastest|plain|sse2|avx2]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "escape_path.h"
#include "gdi/gdi.h"

namespace {

const char* const kPathNames[] = {"plain", "sse2", "avx2"};

struct Figure {
    const char* name;
    void (*pfnDraw)(HWND, EscapePath);
};

// FNV-1a over the pixels of the client area.
uint32_t Checksum(const lumissa::gdi::Framebuffer& fb) {
    uint32_t h = 2166136261u;
    for (uint32_t pixel : fb.Pixels()) {
        h = (h ^ pixel) * 16777619u;
    }
    return h;
}

// The median milliseconds of drawing the figure reps times on a fresh 1920x1080 window.
double MedianMs(const Figure& figure, EscapePath path, int reps, uint32_t* pChecksum) {
    lumissa::gdi::Window window(1920, 1080);
    std::vector<double> ms;
    for (int i = 0; i < reps; ++i) {
        auto start = std::chrono::steady_clock::now();
        figure.pfnDraw(window.Handle(), path);
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        ms.push_back(took.count());
    }
    *pChecksum = Checksum(window.Fb());
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

bool ParsePath(const char* text, EscapePath* pPath) {
    if (std::strcmp(text, "fastest") == 0) {
        *pPath = EscapeFastestPath();
        return true;
    }
    for (int i = 0; i < 3; ++i) {
        if (std::strcmp(text, kPathNames[i]) == 0) {
            *pPath = static_cast<EscapePath>(i);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int reps = 5;
    EscapePath path = EscapeFastestPath();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            reps = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--path") == 0 && i + 1 < argc &&
                   ParsePath(argv[i + 1], &path)) {
            ++i;
        } else {
            std::fprintf(stderr, "usage: web-bench [--reps N] [--path fastest|plain|sse2|avx2]\n");
            return 2;
        }
    }
    if (path == ESCAPE_AVX2 && EscapeFastestPath() != ESCAPE_AVX2) {
        std::fprintf(stderr, "web-bench: this build or processor has no AVX2 path\n");
        return 2;
    }
    const Figure figures[] = {{"julia", DrawJuliaSetBy}, {"mandelbrot", DrawMandelbrotSetBy}};
    std::printf("path %s\n", kPathNames[path]);
    for (const Figure& figure : figures) {
        uint32_t checksum;
        double ms = MedianMs(figure, path, reps, &checksum);
        std::printf("%s %.2f %08x\n", figure.name, ms, checksum);
    }
    return 0;
}

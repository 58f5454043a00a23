// lumissa-figure: draws one figure of the show on a window of the real GDI and writes the
// client area as a PPM file, so the Wine tests can set the Windows build's pixels beside
// lumissa-render's. A test program: it is not part of the screen saver.
//   lumissa-figure NAME WIDTH HEIGHT OUT.ppm [LEVEL | DIVISOR | A B C]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fractals.h"

namespace {

using LevelDraw = void (*)(HWND, int, COLORREF);

struct LevelFigure {
    const char* name;
    LevelDraw draw;
    COLORREF colour;  // the show's pen colour for the figure
};

constexpr LevelFigure kLevelFigures[] = {
    {"dragon", DrawDragonCurve, 0x00FF80FF},          {"koch", DrawKochCurve, 0x0000FFFF},
    {"koch-diamond", DrawKochDiamond, 0x00FF00FF},    {"thue-morse", DrawThueMorseWalk, 0x0000FF00},
    {"triangle", DrawSierpinskiTriangle, 0x00FF00E9}, {"carpet", DrawSierpinskiCarpet, 0x0000D4B8},
};

struct PlainFigure {
    const char* name;
    void (*draw)(HWND);
};

constexpr PlainFigure kPlainFigures[] = {
    {"julia", DrawJuliaSet},
    {"mandelbrot", DrawMandelbrotSet},
    {"fern", DrawBarnsleyFern},
    {"circles", DrawExpandingCircles},
};

float Arg(const std::vector<std::string>& args, size_t i, float fallback) {
    return i < args.size() ? std::strtof(args[i].c_str(), nullptr) : fallback;
}

// Draws the named figure with the given arguments; false for a name it does not know.
bool DrawFigure(HWND hwnd, const std::string& name, const std::vector<std::string>& args) {
    for (const LevelFigure& figure : kLevelFigures) {
        if (name == figure.name) {
            figure.draw(hwnd, static_cast<int>(Arg(args, 0, 0)), figure.colour);
            return true;
        }
    }
    for (const PlainFigure& figure : kPlainFigures) {
        if (name == figure.name) {
            figure.draw(hwnd);
            return true;
        }
    }
    if (name == "moire") {
        DrawMoireRings(hwnd, Arg(args, 0, 1));
        return true;
    }
    if (name == "hopalong") {
        DrawHopalong(hwnd, Arg(args, 0, 16), Arg(args, 1, 24), Arg(args, 2, 100));
        return true;
    }
    return false;
}

// A borderless window whose client area is width x height at the screen's origin, with the
// saver window's private device context and black background.
HWND CreateFigureWindow(int width, int height) {
    WNDCLASSW wc{};
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = L"LumissaFigure";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"Figure", WS_POPUP | WS_VISIBLE,
                                0, 0, width, height, nullptr, nullptr, wc.hInstance, nullptr);
    if (hwnd) {
        UpdateWindow(hwnd);
    }
    return hwnd;
}

// Copies the client area into a 32-bit top-down DIB and writes it as binary PPM.
bool WriteClientArea(HWND hwnd, int width, int height, const char* path) {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC hdc = GetDC(hwnd);
    HBITMAP bitmap = CreateDIBSection(hdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, hdc, 0, 0, SRCCOPY);
    GdiFlush();
    FILE* out = std::fopen(path, "wb");
    if (out) {
        std::fprintf(out, "P6\n%d %d\n255\n", width, height);
        const auto* pixel = static_cast<const unsigned char*>(bits);
        for (long i = 0; i < static_cast<long>(width) * height; ++i, pixel += 4) {
            unsigned char rgb[3] = {pixel[2], pixel[1], pixel[0]};
            std::fwrite(rgb, 1, 3, out);
        }
    }
    bool ok = out && std::fclose(out) == 0;
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(hwnd, hdc);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: lumissa-figure NAME WIDTH HEIGHT OUT.ppm [ARGS]\n");
        return 2;
    }
    int width = std::atoi(argv[2]);
    int height = std::atoi(argv[3]);
    HWND hwnd = CreateFigureWindow(width, height);
    if (!hwnd) {
        std::fprintf(stderr, "lumissa-figure: no window\n");
        return 1;
    }
    std::vector<std::string> args(argv + 5, argv + argc);
    if (!DrawFigure(hwnd, argv[1], args)) {
        std::fprintf(stderr, "lumissa-figure: unknown figure %s\n", argv[1]);
        return 2;
    }
    return WriteClientArea(hwnd, width, height, argv[4]) ? 0 : 1;
}

// Fuzzes the renderers: any figure with any level, colour, moiré divisor and hopalong
// parameters, on a client area up to 64 x 64, from any current position and random state,
// with every drawing call traced. Each call must give back what it took: the device context
// released, no pen alive, the old pen selected again, no stock object deleted, the random
// source advanced by exactly the figure's draws. A level outside a figure's table draws
// nothing; pixel figures never move the current position or create a pen.
//
// Input layout (little-endian, missing bytes read as 0): figure, width, height (one byte
// each), level (int32), colour (uint32), divisor, a, b, c (float32), random state (uint32),
// start x, start y (int32).
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fractals.h"
#include "gdi/gdi.h"

namespace gdi = lumissa::gdi;

namespace {

struct Renderer {
    const char* name;
    int minLevel;  // levels the table holds; minLevel > maxLevel for figures without one
    int maxLevel;
    UINT randDraws;
    bool pixelsOnly;  // SetPixel and GetPixel only: no pen, no move
};

const Renderer kRenderers[] = {
    {"julia", 1, 0, 0, true},         {"mandelbrot", 1, 0, 0, true},
    {"moire", 1, 0, 0, true},         {"koch", 0, 6, 0, false},
    {"koch-diamond", 0, 5, 0, false}, {"dragon", 0, 18, 0, false},
    {"thue-morse", 2, 18, 0, false},  {"triangle", 0, 9, 0, false},
    {"carpet", 0, 5, 0, false},       {"fern", 1, 0, 196607, true},
    {"hopalong", 1, 0, 0, true},      {"circles", 1, 0, 768, false},
};
constexpr size_t kRendererCount = sizeof kRenderers / sizeof kRenderers[0];

struct Input {
    uint8_t figure, width, height;
    int32_t level;
    uint32_t colour;
    float divisor, a, b, c;
    uint32_t randState;
    int32_t x0, y0;
};

class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    template <typename T>
    T Take() {
        unsigned char bytes[sizeof(T)] = {};
        for (size_t i = 0; i < sizeof(T) && pos_ < size_; ++i)
            bytes[i] = data_[pos_++];
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

Input Decode(const uint8_t* data, size_t size) {
    Reader r(data, size);
    Input in;
    in.figure = r.Take<uint8_t>();
    in.width = r.Take<uint8_t>();
    in.height = r.Take<uint8_t>();
    in.level = r.Take<int32_t>();
    in.colour = r.Take<uint32_t>();
    in.divisor = r.Take<float>();
    in.a = r.Take<float>();
    in.b = r.Take<float>();
    in.c = r.Take<float>();
    in.randState = r.Take<uint32_t>();
    in.x0 = r.Take<int32_t>();
    in.y0 = r.Take<int32_t>();
    return in;
}

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// Checks that every trace line is a known call, and counts the calls that draw. Names are
// compared by hand: this runs for every call of a drawing.
class CheckingSink : public gdi::TraceSink {
  public:
    void Line(const char* text, size_t length) override {
        Check(length > 0 && length < 128 && text[length - 1] == '\n');
        static const char* const kBookkeeping[] = {"GetDC", "ReleaseDC", "GetClientRect",
                                                   "SelectObject", "DeleteObject"};
        static const char* const kDrawing[] = {"SetPixel", "GetPixel",  "MoveToEx", "LineTo",
                                               "AngleArc", "CreatePen", "FillRect"};
        for (const char* name : kDrawing) {
            if (Named(text, name)) {
                ++drawingCalls;
                return;
            }
        }
        for (const char* name : kBookkeeping) {
            if (Named(text, name))
                return;
        }
        Check(false);
    }
    long drawingCalls = 0;

  private:
    // The line starts with the name, then a blank or the end of the line.
    static bool Named(const char* text, const char* name) {
        size_t i = 0;
        for (; name[i] != '\0'; ++i) {
            if (text[i] != name[i])
                return false;
        }
        return text[i] == ' ' || text[i] == '\n';
    }
};

void Draw(size_t index, HWND hwnd, const Input& in) {
    switch (index) {
        case 0: DrawJuliaSet(hwnd); break;
        case 1: DrawMandelbrotSet(hwnd); break;
        case 2: DrawMoireRings(hwnd, in.divisor); break;
        case 3: DrawKochCurve(hwnd, in.level, in.colour); break;
        case 4: DrawKochDiamond(hwnd, in.level, in.colour); break;
        case 5: DrawDragonCurve(hwnd, in.level, in.colour); break;
        case 6: DrawThueMorseWalk(hwnd, in.level, in.colour); break;
        case 7: DrawSierpinskiTriangle(hwnd, in.level, in.colour); break;
        case 8: DrawSierpinskiCarpet(hwnd, in.level, in.colour); break;
        case 9: DrawBarnsleyFern(hwnd); break;
        case 10: DrawHopalong(hwnd, in.a, in.b, in.c); break;
        default: DrawExpandingCircles(hwnd); break;
    }
}

UINT AdvanceRandState(UINT state, UINT steps) {
    for (UINT i = 0; i < steps; ++i)
        state = state * 214013u + 2531011u;
    return state;
}

bool AllBlack(const gdi::Framebuffer& fb) {
    for (uint32_t p : fb.Pixels()) {
        if (p != 0)
            return false;
    }
    return true;
}

// What holds for the top-left pixel of these figures whatever the size: the Julia set's
// corner escapes at once (black), the Mandelbrot set's after one step, and the moiré rings'
// square sum there is 0 for every divisor.
void CheckCorner(size_t index, const gdi::Framebuffer& fb) {
    if (fb.Width() == 0 || fb.Height() == 0)
        return;
    if (index == 0 || index == 2)
        Check(fb.At(0, 0) == 0);
    if (index == 1)
        Check(fb.At(0, 0) == 0x00080000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Input in = Decode(data, size);
    const size_t index = in.figure % kRendererCount;
    const Renderer& renderer = kRenderers[index];
    gdi::Window window(in.width % 65, in.height % 65);
    HWND hwnd = window.Handle();
    HDC hdc = GetDC(hwnd);
    MoveToEx(hdc, in.x0, in.y0, NULL);
    ReleaseDC(hwnd, hdc);
    SetSaverRandState(in.randState);
    const gdi::ObjectCounts before = gdi::CountObjects();

    CheckingSink sink;
    gdi::SetTraceSink(&sink);
    Draw(index, hwnd, in);
    gdi::SetTraceSink(nullptr);

    const gdi::ObjectCounts after = gdi::CountObjects();
    Check(after.live == before.live && after.stockDeletes == before.stockDeletes);
    Check(window.DcBalance() == 0);
    Check(window.Dc().Pen() == gdi::StockBlackPen());
    Check(SaverRandState() == AdvanceRandState(in.randState, renderer.randDraws));
    bool hasLevels = renderer.minLevel <= renderer.maxLevel;
    if (hasLevels && (in.level < renderer.minLevel || in.level > renderer.maxLevel)) {
        Check(sink.drawingCalls == 0 && AllBlack(window.Fb()));
    }
    if (renderer.pixelsOnly) {
        Check(after.created == before.created);
        Check(window.Dc().Position().x == in.x0 && window.Dc().Position().y == in.y0);
    }
    CheckCorner(index, window.Fb());
    return 0;
}

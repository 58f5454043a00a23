// Fuzzes the renderers: any figure with any level, colour, moiré divisor and hopalong
// parameters, on a client area up to 64 x 64, from any current position and random state,
// with every drawing call traced unless the input says otherwise. Each call must give back
// what it took: the device context released, no pen alive, the old pen selected again, no
// stock object deleted, the random source advanced by exactly the figure's draws. A level
// outside a figure's table draws nothing; pixel figures never move the current position or
// create a pen. Building and checking the trace lines takes about half of a drawing's time,
// so an input with the top bit of its figure byte set draws untraced: the fuzzer keeps both
// kinds, since they reach different code, and a minute tries more drawings.
//
// Input layout (little-endian, missing bytes read as 0): figure (low 7 bits) and untraced
// (top bit), width, height (one byte each), level (int32), colour (uint32), divisor, a, b, c
// (float32), random state (uint32), start x, start y (int32).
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
    bool untraced;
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
    uint8_t figure = r.Take<uint8_t>();
    in.figure = figure & 0x7F;
    in.untraced = (figure & 0x80) != 0;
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

// Checks that every trace line is a known call, and counts the calls that draw. This runs
// for every call of a drawing: the line's name, up to a blank or the line end, is looked up
// by its first letter and length, then compared once.
class CheckingSink : public gdi::TraceSink {
  public:
    void Line(const char* text, size_t length) override {
        Check(length > 0 && length < 128 && text[length - 1] == '\n');
        size_t n = 0;
        while (text[n] != ' ' && text[n] != '\n')
            ++n;
        const Call* call = Find(text, n);
        Check(call != nullptr);
        drawingCalls += call->draws;
    }
    long drawingCalls = 0;

  private:
    struct Call {
        const char* name;
        size_t length;
        bool draws;
    };
    static const Call* Find(const char* text, size_t n) {
        static const Call kCalls[] = {
            {"SetPixel", 8, true},        {"GetPixel", 8, true},       {"MoveToEx", 8, true},
            {"LineTo", 6, true},          {"AngleArc", 8, true},       {"CreatePen", 9, true},
            {"FillRect", 8, true},        {"GetDC", 5, false},         {"ReleaseDC", 9, false},
            {"GetClientRect", 13, false}, {"SelectObject", 12, false}, {"DeleteObject", 12, false},
        };
        for (const Call& call : kCalls) {
            if (call.name[0] == text[0] && call.length == n && std::memcmp(call.name, text, n) == 0)
                return &call;
        }
        return nullptr;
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
    gdi::SetTraceSink(in.untraced ? nullptr : &sink);
    Draw(index, hwnd, in);
    gdi::SetTraceSink(nullptr);

    const gdi::ObjectCounts after = gdi::CountObjects();
    Check(after.live == before.live && after.stockDeletes == before.stockDeletes);
    Check(window.DcBalance() == 0);
    Check(window.Dc().Pen() == gdi::StockBlackPen());
    Check(SaverRandState() == AdvanceRandState(in.randState, renderer.randDraws));
    bool hasLevels = renderer.minLevel <= renderer.maxLevel;
    if (hasLevels && (in.level < renderer.minLevel || in.level > renderer.maxLevel)) {
        Check(sink.drawingCalls == 0 && after.created == before.created && AllBlack(window.Fb()));
    }
    if (renderer.pixelsOnly) {
        Check(after.created == before.created);
        Check(window.Dc().Position().x == in.x0 && window.Dc().Position().y == in.y0);
    }
    CheckCorner(index, window.Fb());
    return 0;
}

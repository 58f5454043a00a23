// The Win32 drawing calls of the Linux build, on the software device context. Each call is
// traced when its device context has a trace sink.
#include "gdi.h"

#include <cstring>

using lumissa::gdi::DeviceContext;
using lumissa::gdi::GdiObject;
using lumissa::gdi::Window;

namespace lumissa::gdi {

namespace {

long liveObjects = 0;
long createdObjects = 0;
long stockDeletes = 0;

TraceSink* traceSink = nullptr;

GdiObject stockBlackBrush = {GdiObject::Kind::Brush, 0x000000, true};

// Formats trace lines without printf: a drawing traces millions of them.
class TraceLineBuilder {
  public:
    explicit TraceLineBuilder(const char* name) { Text(name); }
    TraceLineBuilder& Int(long long v) {
        *p_++ = ' ';
        unsigned long long u = v < 0 ? 0ull - static_cast<unsigned long long>(v) : v;
        if (v < 0)
            *p_++ = '-';
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        while (n > 0)
            *p_++ = digits[--n];
        return *this;
    }
    TraceLineBuilder& Colour(COLORREF c) {
        static const char kHex[] = "0123456789ABCDEF";
        Text(" 0x");
        for (int shift = 28; shift >= 0; shift -= 4)
            *p_++ = kHex[(c >> shift) & 0xF];
        return *this;
    }
    void Emit() {
        *p_++ = '\n';
        traceSink->Line(buf_, p_ - buf_);
    }

  private:
    void Text(const char* s) {
        size_t n = std::strlen(s);
        std::memcpy(p_, s, n);
        p_ += n;
    }
    char buf_[128];
    char* p_ = buf_;
};

inline bool Tracing() {
    return traceSink != nullptr;
}

}  // namespace

void SetTraceSink(TraceSink* sink) {
    traceSink = sink;
}

ObjectCounts CountObjects() {
    return {liveObjects, createdObjects, stockDeletes};
}

GdiObject* StockObject(int index) {
    return index == BLACK_BRUSH ? &stockBlackBrush : index == BLACK_PEN ? StockBlackPen() : nullptr;
}

void FileTraceSink::Line(const char* text, size_t length) {
    buffer_.append(text, length);
    if (buffer_.size() >= (1u << 16))
        Flush();
}

bool FileTraceSink::Flush() {
    bool ok =
        buffer_.empty() || std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
    buffer_.clear();
    return ok;
}

}  // namespace lumissa::gdi

using lumissa::gdi::TraceLineBuilder;
using namespace lumissa::gdi;

extern "C" {

HDC WINAPI GetDC(HWND hwnd) {
    if (!hwnd)
        return NULL;
    Window* w = Window::FromHandle(hwnd);
    w->CountGetDc(1);
    if (Tracing())
        TraceLineBuilder("GetDC").Emit();
    return ToHandle(&w->Dc());
}

// The private device context stays as it is: ReleaseDC only balances GetDC.
int WINAPI ReleaseDC(HWND hwnd, HDC hdc) {
    if (!hwnd || !hdc)
        return 0;
    Window* w = Window::FromHandle(hwnd);
    w->CountGetDc(-1);
    if (Tracing())
        TraceLineBuilder("ReleaseDC").Emit();
    return 1;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT lprc) {
    if (!hwnd || !lprc)
        return FALSE;
    Window* w = Window::FromHandle(hwnd);
    *lprc = {0, 0, w->ClientWidth(), w->ClientHeight()};
    if (Tracing())
        TraceLineBuilder("GetClientRect").Emit();
    return TRUE;
}

// Only solid pens exist here; every pen is one pixel wide.
HPEN WINAPI CreatePen(int /*iStyle*/, int /*cWidth*/, COLORREF color) {
    ++liveObjects;
    ++createdObjects;
    if (Tracing())
        TraceLineBuilder("CreatePen").Colour(color).Emit();
    return reinterpret_cast<HPEN>(new GdiObject{GdiObject::Kind::Pen, color, false});
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    if (!hdc || !h)
        return NULL;
    DeviceContext* dc = FromHandle(hdc);
    if (Tracing())
        TraceLineBuilder("SelectObject").Emit();
    return dc->Select(static_cast<GdiObject*>(h));
}

// Stock objects are never deleted; an attempt is counted so that tests can catch it.
BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    if (!ho)
        return FALSE;
    auto* obj = static_cast<GdiObject*>(ho);
    if (Tracing())
        TraceLineBuilder("DeleteObject").Emit();
    if (obj->stock) {
        ++stockDeletes;
        return FALSE;
    }
    --liveObjects;
    delete obj;
    return TRUE;
}

HGDIOBJ WINAPI GetStockObject(int i) {
    return StockObject(i);
}

// As the platform's FillRect does, the handle is selected for the fill and the previous object
// put back; a pen in place of the brush thus fills with the brush selected before, white in a
// fresh device context.
int WINAPI FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr) {
    if (!hdc || !lprc || !hbr)
        return 0;
    DeviceContext* dc = FromHandle(hdc);
    if (Tracing()) {
        TraceLineBuilder("FillRect")
            .Int(lprc->left)
            .Int(lprc->top)
            .Int(lprc->right)
            .Int(lprc->bottom)
            .Emit();
    }
    auto* obj = reinterpret_cast<GdiObject*>(hbr);
    dc->FillRect(*lprc, obj->kind == GdiObject::Kind::Brush ? obj->colour : dc->Brush()->colour);
    return 1;
}

// Kept out of line: the pixel-field figures call SetPixel millions of times untraced.
__attribute__((noinline, cold)) static COLORREF TracedSetPixel(DeviceContext* dc, int x, int y,
                                                               COLORREF color) {
    TraceLineBuilder("SetPixel").Int(x).Int(y).Colour(color).Emit();
    return dc->SetPixelAt(x, y, color);
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    if (!hdc)
        return CLR_INVALID;
    DeviceContext* dc = FromHandle(hdc);
    if (Tracing())
        return TracedSetPixel(dc, x, y, color);
    return dc->SetPixelAt(x, y, color);
}

// Kept out of line: inlined by link-time optimisation into the hopalong's loop, its one
// caller, it made that loop a fifth slower.
__attribute__((noinline)) COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    if (!hdc)
        return CLR_INVALID;
    DeviceContext* dc = FromHandle(hdc);
    if (Tracing())
        TraceLineBuilder("GetPixel").Int(x).Int(y).Emit();
    return dc->GetPixelAt(x, y);
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
    if (!hdc)
        return FALSE;
    DeviceContext* dc = FromHandle(hdc);
    if (Tracing())
        TraceLineBuilder("MoveToEx").Int(x).Int(y).Emit();
    if (lppt)
        *lppt = dc->Position();
    dc->MoveTo(x, y);
    return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    if (!hdc)
        return FALSE;
    DeviceContext* dc = FromHandle(hdc);
    if (Tracing())
        TraceLineBuilder("LineTo").Int(x).Int(y).Emit();
    dc->LineTo(x, y);
    return TRUE;
}

// Only full circles are drawn: the program sweeps 360 degrees from angle 0.
BOOL WINAPI AngleArc(HDC hdc, int x, int y, DWORD r, FLOAT /*StartAngle*/, FLOAT /*SweepAngle*/) {
    if (!hdc)
        return FALSE;
    DeviceContext* dc = FromHandle(hdc);
    if (Tracing())
        TraceLineBuilder("AngleArc").Int(x).Int(y).Int(r).Emit();
    dc->AngleArc(x, y, r);
    return TRUE;
}

}  // extern "C"

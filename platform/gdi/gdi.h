// The software device context of the Linux build: a window's framebuffer, its one private
// device context, pens and the stock objects, object accounting and call tracing.
#ifndef LUMISSA_GDI_H
#define LUMISSA_GDI_H

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace lumissa::gdi {

// The default 20-colour palette of a GDI device context, as 0x00BBGGRR.
inline constexpr COLORREF kDefaultPalette[20] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
    0xC0C0C0, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF,
    0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// What the display shows for a colour value: the high byte says how the low bytes are read.
// As GDI does on a true-colour display, an odd high byte selects an entry of the default
// 20-colour palette by the low word (black past its end), an even one the low 24 bits.
inline COLORREF DisplayColour(COLORREF colour) {
    if ((colour >> 24) == 0)
        return colour;
    if ((colour >> 24) & 1) {
        unsigned index = colour & 0xFFFF;
        return index < 20 ? kDefaultPalette[index] : 0;
    }
    return colour & 0x00FFFFFF;
}

// A band of rows [top, top + rows), empty when rows is 0.
struct RowBand {
    unsigned top = 0;
    unsigned rows = 0;
    // The rows [from, to), none when from >= to.
    static RowBand Span(int from, int to) {
        return from < to ? RowBand{static_cast<unsigned>(from), static_cast<unsigned>(to - from)}
                         : RowBand{};
    }
    int Top() const { return static_cast<int>(top); }
    int Bottom() const { return static_cast<int>(top + rows); }
    bool Holds(int y) const { return static_cast<unsigned>(y) - top < rows; }
    // Grows the band to hold [from, to) as well; from < to.
    void Add(int from, int to);
    // The rows of both bands, or none.
    RowBand Meet(const RowBand& other) const;
};

// The columns [left, right), empty when left >= right; an empty span widened by some columns
// becomes those columns.
struct ColumnSpan {
    int left = INT_MAX;
    int right = INT_MIN;
    bool Empty() const { return left >= right; }
    void Widen(int from, int to) {
        left = std::min(left, from);
        right = std::max(right, to);
    }
};

// The client area's pixels as 0x00BBGGRR display colours, with the rows written since the
// presenter last looked (the dirty band), the rows that may hold a pixel that is not black
// (the drawn band), and for each block of eight rows the columns where such a pixel may be
// (its drawn span), so that a black fill need only repaint those. The bands lie within the
// client area.
class Framebuffer {
  public:
    void Resize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    // A row to write to: the whole of it counts as drawn from now on, so that a black fill
    // repaints it.
    uint32_t* Row(int y) {
        if (!full_.Holds(y))
            MarkDrawn(y, y + 1, 0, width_);
        return RowData(y);
    }
    const uint32_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
    uint32_t At(int x, int y) const { return Row(y)[x]; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    void Clear();

    // Adds the rows [top, bottom) to the dirty band, as far as they lie in the client area.
    void MarkDirty(int top, int bottom);
    // Returns the dirty rows [top, bottom) and forgets them; top >= bottom when none.
    void TakeDirty(int& top, int& bottom);

    // Stores a display colour at (x, y) if that pixel lies in the rows both dirty and drawn
    // whole, which then need no marking: the common case of a drawing that goes on in the
    // rows it has been drawing in. Returns false, storing nothing, for any other pixel.
    bool StoreInMarkedRows(int x, int y, uint32_t shown) {
        if (!marked_.Holds(y) || static_cast<unsigned>(x) >= static_cast<unsigned>(width_))
            return false;
        RowData(y)[x] = shown;
        return true;
    }

  private:
    friend class DeviceContext;

    uint32_t* RowData(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
    // Marks the columns [left, right) of the rows [top, bottom), none of them empty and all
    // within the client area, both dirty and drawn: what a drawing call wrote to. Inline and
    // without calls while those rows are dirty and drawn in already.
    void MarkWritten(int top, int bottom, int left, int right) {
        if (marked_.Holds(top) && bottom <= marked_.Bottom())
            return;
        if (!dirty_.Holds(top) || bottom > dirty_.Bottom())
            MarkDirty(top, bottom);
        if (!drawn_.Holds(top) || bottom > drawn_.Bottom())
            drawn_.Add(top, bottom);
        // Most lines lie in one block or two: a plain loop costs less than a vectorised one.
        ColumnSpan* span = spans_.data() + (top >> kBlockShift);
        ColumnSpan* last = spans_.data() + ((bottom - 1) >> kBlockShift);
        do {
            span->Widen(left, right);
        } while (++span <= last);
    }
    // Adds the columns [left, right) of the rows [top, bottom) to their drawn spans.
    void MarkDrawn(int top, int bottom, int left, int right);
    // Marks the row y drawn whole, and the rows between it and the rows drawn whole so far,
    // which SetPixel then stores to without marking.
    void MarkDrawnWhole(int y);
    // Fills the rows [top, bottom) and columns [left, right), all within the client area,
    // with black, repainting only what may hold something else.
    void FillBlack(int left, int top, int right, int bottom);
    // Takes a black fill of the columns [left, right) out of a block's drawn span.
    void TrimSpan(int block, int left, int right);
    bool SpanEmpty(int y) const { return spans_[y >> kBlockShift].Empty(); }
    // Takes the rows [top, bottom) out of the rows drawn whole, keeping one band.
    void CutFull(int top, int bottom);

    int width_ = 0;
    int height_ = 0;
    RowBand dirty_;
    // The rows whose drawn spans may not be empty.
    RowBand drawn_;
    // Rows drawn whole, every one of them.
    RowBand full_;
    // Rows both dirty and drawn whole, where a pixel is stored without marking anything.
    RowBand marked_;
    // Rows y >> kBlockShift share a drawn span: a drawing then marks few spans.
    static constexpr int kBlockShift = 3;
    // Each block's drawn span.
    std::vector<ColumnSpan> spans_;
    std::vector<uint32_t> pixels_;
};

// Receives one text line per drawing call, in the trace format of the render tool.
class TraceSink {
  public:
    virtual ~TraceSink() = default;
    virtual void Line(const char* text, size_t length) = 0;
};

// A trace sink on a stdio stream, with its own buffer.
class FileTraceSink : public TraceSink {
  public:
    explicit FileTraceSink(FILE* file) : file_(file) {}
    ~FileTraceSink() override { Flush(); }
    void Line(const char* text, size_t length) override;
    bool Flush();

  private:
    FILE* file_;
    std::string buffer_;
};

// Called from the drawing calls every few thousand calls, so that a presenter can show the
// rows drawn so far while a long drawing runs.
class DrawHook {
  public:
    virtual ~DrawHook() = default;
    virtual void OnDrawing() = 0;
};

struct GdiObject {
    enum class Kind { Pen, Brush };
    Kind kind;
    COLORREF colour;
    bool stock;
};

// A window's private device context: current position, selected pen, framebuffer.
class DeviceContext {
  public:
    explicit DeviceContext(Framebuffer& fb);

    Framebuffer& Fb() { return fb_; }
    POINT Position() const { return pos_; }
    GdiObject* Pen() const { return pen_; }
    GdiObject* Brush() const { return brush_; }
    void SetHook(DrawHook* hook) { hook_ = hook; }
    DrawHook* Hook() const { return hook_; }

    // Inline and without calls while it is not the hook's turn and the pixel lies in the rows
    // already marked dirty and drawn whole; the other pixels take the way out of line.
    COLORREF SetPixelAt(int x, int y, COLORREF colour) {
        COLORREF shown = DisplayColour(colour);
        if (--callsUntilHook_ != 0 && fb_.StoreInMarkedRows(x, y, shown))
            return shown;
        return SetPixelSlowly(x, y, shown);
    }
    COLORREF GetPixelAt(int x, int y);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void AngleArc(int x, int y, DWORD r);
    void FillRect(const RECT& rc, COLORREF colour);
    GdiObject* Select(GdiObject* obj);

    // Counts a drawing call and calls the hook every so many calls.
    void CountCall() {
        if (--callsUntilHook_ == 0) {
            callsUntilHook_ = kCallsPerHook;
            if (hook_)
                hook_->OnDrawing();
        }
    }

  private:
    static constexpr int kCallsPerHook = 4096;

    COLORREF SetPixelSlowly(int x, int y, COLORREF shown);
    COLORREF SetPixelAfterHook(int x, int y, COLORREF shown);

    void PlotLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t colour);
    void PlotCircle(int64_t cx, int64_t cy, uint32_t r, uint32_t colour);

    Framebuffer& fb_;
    POINT pos_ = {0, 0};
    GdiObject* pen_;
    GdiObject* brush_;
    DrawHook* hook_ = nullptr;
    int callsUntilHook_ = kCallsPerHook;
};

// The drawing side of a window: its client size, framebuffer and private device context.
class Window {
  public:
    Window(int width, int height);
    virtual ~Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    int ClientWidth() const { return fb_.Width(); }
    int ClientHeight() const { return fb_.Height(); }
    // Changes the client size; the picture is kept where it fits.
    void ResizeClient(int width, int height);
    Framebuffer& Fb() { return fb_; }
    DeviceContext& Dc() { return dc_; }
    // GetDC minus ReleaseDC calls so far.
    int DcBalance() const { return dcBalance_; }
    void CountGetDc(int delta) { dcBalance_ += delta; }

    HWND Handle() { return reinterpret_cast<HWND>(this); }
    static Window* FromHandle(HWND hwnd) { return reinterpret_cast<Window*>(hwnd); }

  private:
    Framebuffer fb_;
    DeviceContext dc_;
    int dcBalance_ = 0;
};

inline HDC ToHandle(DeviceContext* dc) {
    return reinterpret_cast<HDC>(dc);
}
inline DeviceContext* FromHandle(HDC hdc) {
    return reinterpret_cast<DeviceContext*>(hdc);
}

// Object accounting: pens created and not yet deleted, and attempts to delete a stock object.
struct ObjectCounts {
    long live;
    long created;
    long stockDeletes;
};
ObjectCounts CountObjects();

// The process's trace of drawing calls: every call is written to the sink while one is set.
void SetTraceSink(TraceSink* sink);

// The stock objects: the pen a device context starts with, and GetStockObject's.
GdiObject* StockBlackPen();
GdiObject* StockObject(int index);

}  // namespace lumissa::gdi

#endif

#include "gdi.h"

#include <algorithm>
#include <cstring>

namespace lumissa::gdi {

namespace {

GdiObject stockBlackPen = {GdiObject::Kind::Pen, 0x000000, true};
GdiObject stockWhiteBrush = {GdiObject::Kind::Brush, 0xFFFFFF, true};

}  // namespace

GdiObject* StockBlackPen() {
    return &stockBlackPen;
}

void RowBand::Add(int from, int to) {
    if (rows != 0) {
        from = std::min(from, Top());
        to = std::max(to, Bottom());
    }
    top = static_cast<unsigned>(from);
    rows = static_cast<unsigned>(to - from);
}

RowBand RowBand::Meet(const RowBand& other) const {
    if (rows == 0 || other.rows == 0)
        return {};
    return Span(std::max(Top(), other.Top()), std::min(Bottom(), other.Bottom()));
}

void Framebuffer::Resize(int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
    int w = std::min(width, width_);
    int h = std::min(height, height_);
    for (int y = 0; y < h; ++y) {
        std::memcpy(&pixels[static_cast<size_t>(y) * width], RowData(y), w * sizeof(uint32_t));
    }
    pixels_.swap(pixels);
    width_ = width;
    height_ = height;
    // Every row is to be shown anew; the old bands may reach past the new height. The rows
    // kept may hold what was drawn; the new ones are black.
    dirty_ = RowBand::Span(0, height);
    drawn_ = drawn_.Meet(dirty_);
    marked_ = dirty_.Meet(drawn_);
}

void Framebuffer::Clear() {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    drawn_ = {};
    MarkDirty(0, height_);
}

void Framebuffer::MarkDirty(int top, int bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, height_);
    if (top >= bottom)
        return;
    dirty_.Add(top, bottom);
    marked_ = dirty_.Meet(drawn_);
}

void Framebuffer::TakeDirty(int& top, int& bottom) {
    top = dirty_.Top();
    bottom = dirty_.Bottom();
    dirty_ = {};
    marked_ = {};
}

void Framebuffer::MarkDrawn(int top, int bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, height_);
    if (top >= bottom)
        return;
    drawn_.Add(top, bottom);
    marked_ = dirty_.Meet(drawn_);
}

void Framebuffer::MarkWrittenSlowly(int top, int bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, height_);
    if (top >= bottom)
        return;
    dirty_.Add(top, bottom);
    drawn_.Add(top, bottom);
    marked_ = dirty_.Meet(drawn_);
}

// Rows outside the drawn band are black already: only the drawn rows the fill covers are
// repainted and shown anew. A fill across the whole width leaves its rows black, so the
// drawn band loses them where it can stay one band.
void Framebuffer::FillBlack(int left, int top, int right, int bottom) {
    RowBand paint = RowBand::Span(top, bottom).Meet(drawn_);
    for (int y = paint.Top(); y < paint.Bottom(); ++y)
        std::fill(RowData(y) + left, RowData(y) + right, 0);
    if (paint.rows == 0)
        return;
    if (left == 0 && right == width_) {
        if (top <= drawn_.Top())
            drawn_ = drawn_.Meet(RowBand::Span(bottom, height_));
        else if (bottom >= drawn_.Bottom())
            drawn_ = drawn_.Meet(RowBand::Span(0, top));
    }
    MarkDirty(paint.Top(), paint.Bottom());
}

DeviceContext::DeviceContext(Framebuffer& fb)
    : fb_(fb), pen_(&stockBlackPen), brush_(&stockWhiteBrush) {}

// A pixel outside the rows both dirty and drawn (off the client area, or in a row those
// bands do not hold yet), or the hook's turn.
__attribute__((noinline)) COLORREF DeviceContext::SetPixelSlowly(int x, int y, COLORREF shown) {
    if (callsUntilHook_ == 0)
        return SetPixelAfterHook(x, y, shown);
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(fb_.Width()) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(fb_.Height())) {
        return CLR_INVALID;
    }
    fb_.RowData(y)[x] = shown;
    fb_.MarkWritten(y, y + 1);
    return shown;
}

// The hook comes before the pixel is stored: the pixel then belongs to the rows it has not
// yet seen. Kept apart so that the way above makes no calls.
__attribute__((noinline, cold)) COLORREF DeviceContext::SetPixelAfterHook(int x, int y,
                                                                          COLORREF shown) {
    callsUntilHook_ = kCallsPerHook;
    if (hook_)
        hook_->OnDrawing();
    return SetPixelSlowly(x, y, shown);
}

// Off the client area GetPixel gives CLR_INVALID, as GDI does outside the clip region.
COLORREF DeviceContext::GetPixelAt(int x, int y) {
    CountCall();
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(fb_.Width()) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(fb_.Height())) {
        return CLR_INVALID;
    }
    return fb_.At(x, y);
}

void DeviceContext::MoveTo(int x, int y) {
    pos_ = {x, y};
}

// LineTo leaves out its end pixel, as GDI does, and moves the current position there.
void DeviceContext::LineTo(int x, int y) {
    CountCall();
    PlotLine(pos_.x, pos_.y, x, y, DisplayColour(pen_->colour));
    pos_ = {x, y};
}

// The arc starts with a straight line from the current position to (x + r, y); a full circle
// follows and the current position stays at its start.
void DeviceContext::AngleArc(int x, int y, DWORD r) {
    CountCall();
    uint32_t colour = DisplayColour(pen_->colour);
    int64_t startX = static_cast<int64_t>(x) + r;
    PlotLine(pos_.x, pos_.y, startX, y, colour);
    PlotCircle(x, y, r, colour);
    // The start column may lie past INT_MAX; GDI keeps positions in 32 bits and wraps.
    pos_ = {static_cast<LONG>(static_cast<uint32_t>(startX)), y};
}

// FillRect leaves out the right and bottom edges and does not move the current position.
void DeviceContext::FillRect(const RECT& rc, COLORREF colour) {
    CountCall();
    uint32_t shown = DisplayColour(colour);
    int left = std::max<LONG>(rc.left, 0);
    int top = std::max<LONG>(rc.top, 0);
    int right = std::min<LONG>(rc.right, fb_.Width());
    int bottom = std::min<LONG>(rc.bottom, fb_.Height());
    if (left >= right || top >= bottom) {
        return;
    }
    if (shown == 0) {
        fb_.FillBlack(left, top, right, bottom);
        return;
    }
    for (int y = top; y < bottom; ++y) {
        std::fill(fb_.RowData(y) + left, fb_.RowData(y) + right, shown);
    }
    fb_.MarkWritten(top, bottom);
}

GdiObject* DeviceContext::Select(GdiObject* obj) {
    GdiObject*& slot = obj->kind == GdiObject::Kind::Pen ? pen_ : brush_;
    GdiObject* old = slot;
    slot = obj;
    return old;
}

Window::Window(int width, int height) : dc_(fb_) {
    fb_.Resize(width, height);
}

void Window::ResizeClient(int width, int height) {
    fb_.Resize(width, height);
}

}  // namespace lumissa::gdi

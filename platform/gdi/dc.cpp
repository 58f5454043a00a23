#include "gdi.h"

#include <algorithm>

namespace lumissa::gdi {

namespace {

GdiObject stockBlackPen = {GdiObject::Kind::Pen, 0x000000, true};
GdiObject stockWhiteBrush = {GdiObject::Kind::Brush, 0xFFFFFF, true};

}  // namespace

GdiObject* StockBlackPen() {
    return &stockBlackPen;
}

DeviceContext::DeviceContext(Framebuffer& fb)
    : fb_(fb), pen_(&stockBlackPen), brush_(&stockWhiteBrush) {}

// A pixel outside the rows both dirty and drawn whole (off the client area, or in a row not
// marked so yet), or the hook's turn. SetPixel marks its row drawn whole: the pixel fields
// fill rows, and the fast way above then needs no column test.
__attribute__((noinline)) COLORREF DeviceContext::SetPixelSlowly(int x, int y, COLORREF shown) {
    if (callsUntilHook_ == 0)
        return SetPixelAfterHook(x, y, shown);
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(fb_.Width()) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(fb_.Height())) {
        return CLR_INVALID;
    }
    fb_.RowData(y)[x] = shown;
    fb_.MarkDirty(y, y + 1);
    fb_.MarkDrawnWhole(y);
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
    fb_.MarkWritten(top, bottom, left, right);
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

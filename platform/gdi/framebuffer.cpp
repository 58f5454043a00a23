// The framebuffer's bands of rows and the drawn span of each row: what lets a black fill
// repaint only what may hold something other than black, and what the presenter shows anew.
#include <algorithm>
#include <climits>
#include <cstring>

#include "gdi.h"

namespace lumissa::gdi {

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

// The picture is kept where it fits, and so are the drawn spans; new rows and columns are
// black. Every row is to be shown anew.
void Framebuffer::Resize(int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
    int w = std::min(width, width_);
    int h = std::min(height, height_);
    for (int y = 0; y < h; ++y) {
        std::memcpy(&pixels[static_cast<size_t>(y) * width], RowData(y), w * sizeof(uint32_t));
    }
    pixels_.swap(pixels);
    size_t blocks = (static_cast<size_t>(height) + (1u << kBlockShift) - 1) >> kBlockShift;
    spans_.resize(blocks);
    for (ColumnSpan& span : spans_)
        span.right = std::min(span.right, width);
    width_ = width;
    height_ = height;
    dirty_ = RowBand::Span(0, height);
    drawn_ = drawn_.Meet(dirty_);
    full_ = {};
    marked_ = {};
}

void Framebuffer::Clear() {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    std::fill(spans_.begin(), spans_.end(), ColumnSpan{});
    drawn_ = full_ = {};
    MarkDirty(0, height_);
}

void Framebuffer::MarkDirty(int top, int bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, height_);
    if (top >= bottom)
        return;
    dirty_.Add(top, bottom);
    marked_ = dirty_.Meet(full_);
}

void Framebuffer::TakeDirty(int& top, int& bottom) {
    top = dirty_.Top();
    bottom = dirty_.Bottom();
    dirty_ = {};
    marked_ = {};
}

void Framebuffer::MarkDrawn(int top, int bottom, int left, int right) {
    top = std::max(top, 0);
    bottom = std::min(bottom, height_);
    left = std::max(left, 0);
    right = std::min(right, width_);
    if (top >= bottom || left >= right)
        return;
    drawn_.Add(top, bottom);
    for (int block = top >> kBlockShift; block <= (bottom - 1) >> kBlockShift; ++block)
        spans_[block].Widen(left, right);
}

void Framebuffer::MarkDrawnWhole(int y) {
    RowBand grown = full_;
    grown.Add(y, y + 1);
    RowBand above = full_.rows ? RowBand::Span(grown.Top(), full_.Top()) : grown;
    RowBand below = full_.rows ? RowBand::Span(full_.Bottom(), grown.Bottom()) : RowBand{};
    for (RowBand rows : {above, below}) {
        if (rows.rows == 0)
            continue;
        for (int block = rows.Top() >> kBlockShift; block <= (rows.Bottom() - 1) >> kBlockShift;
             ++block) {
            spans_[block] = {0, width_};
        }
    }
    full_ = grown;
    drawn_.Add(grown.Top(), grown.Bottom());
    marked_ = dirty_.Meet(full_);
}

// Rows outside the drawn band and columns outside a block's span are black already: only the
// drawn part the fill covers is repainted, and its rows shown anew. A block's span loses the
// fill's columns only where the fill covers all of the block's rows.
void Framebuffer::FillBlack(int left, int top, int right, int bottom) {
    RowBand rows = RowBand::Span(top, bottom).Meet(drawn_);
    int shownTop = INT_MAX, shownBottom = INT_MIN;
    for (int y = rows.Top(); y < rows.Bottom(); ++y) {
        int block = y >> kBlockShift;
        int from = std::max(left, spans_[block].left);
        int to = std::min(right, spans_[block].right);
        if (from >= to)
            continue;
        std::fill(RowData(y) + from, RowData(y) + to, 0);
        shownTop = std::min(shownTop, y);
        shownBottom = y + 1;
    }
    if (shownTop >= shownBottom)
        return;
    int firstWhole = (top + (1 << kBlockShift) - 1) >> kBlockShift;
    int pastWhole = bottom == height_ ? ((bottom - 1) >> kBlockShift) + 1 : bottom >> kBlockShift;
    for (int block = firstWhole; block < pastWhole; ++block)
        TrimSpan(block, left, right);
    CutFull(shownTop, shownBottom);
    while (drawn_.rows != 0 && SpanEmpty(drawn_.Top()))
        drawn_ = RowBand::Span(drawn_.Top() + 1, drawn_.Bottom());
    while (drawn_.rows != 0 && SpanEmpty(drawn_.Bottom() - 1))
        drawn_ = RowBand::Span(drawn_.Top(), drawn_.Bottom() - 1);
    MarkDirty(shownTop, shownBottom);
}

// A span stays one run of columns: the fill takes off what it covers at either end.
void Framebuffer::TrimSpan(int block, int left, int right) {
    int& from = spans_[block].left;
    int& to = spans_[block].right;
    if (left <= from && right >= to) {
        spans_[block] = {};
    } else if (left <= from) {
        from = std::max(from, right);
    } else if (right >= to) {
        to = std::min(to, left);
    }
}

void Framebuffer::CutFull(int top, int bottom) {
    RowBand above = full_.Meet(RowBand::Span(0, top));
    RowBand below = full_.Meet(RowBand::Span(bottom, height_));
    full_ = above.rows >= below.rows ? above : below;
    marked_ = dirty_.Meet(full_);
}

}  // namespace lumissa::gdi

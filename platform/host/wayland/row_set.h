// A set of framebuffer rows, kept row by row: rows changed in two places are not joined by
// the rows between them, so a buffer that lacks the top and the bottom of a picture is given
// those and not the whole picture.
#ifndef LUMISSA_WAYLAND_ROW_SET_H
#define LUMISSA_WAYLAND_ROW_SET_H

#include <algorithm>
#include <vector>

namespace lumissa::host::wayland {

class RowSet {
  public:
    explicit RowSet(int height) : rows_(static_cast<size_t>(std::max(height, 0)), false) {}

    // Adds rows [top, bottom), clipped to the height.
    void Add(int top, int bottom);
    int Count() const { return count_; }
    // Calls f(top, bottom) for each run of rows in the set, top to bottom, and empties it.
    template <typename F>
    void Take(F f);

  private:
    std::vector<bool> rows_;
    int count_ = 0;
    // Every row of the set lies in [top_, bottom_).
    int top_ = 0;
    int bottom_ = 0;
};

inline void RowSet::Add(int top, int bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, static_cast<int>(rows_.size()));
    if (top >= bottom)
        return;
    for (int y = top; y < bottom; ++y) {
        if (!rows_[y]) {
            rows_[y] = true;
            ++count_;
        }
    }
    if (top_ < bottom_) {
        top = std::min(top, top_);
        bottom = std::max(bottom, bottom_);
    }
    top_ = top;
    bottom_ = bottom;
}

template <typename F>
void RowSet::Take(F f) {
    int y = top_;
    while (y < bottom_) {
        while (y < bottom_ && !rows_[y])
            ++y;
        int top = y;
        for (; y < bottom_ && rows_[y]; ++y)
            rows_[y] = false;
        if (top < y)
            f(top, y);
    }
    count_ = 0;
    top_ = bottom_ = 0;
}

}  // namespace lumissa::host::wayland

#endif

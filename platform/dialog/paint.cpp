// Drawing of the dialog: classic 3-D push buttons, static texts, the modal frame and caption.
#include <algorithm>

#include "dialog/manager.h"

namespace lumissa::dialog {

namespace {

constexpr int kFrameWidth = 3;      // a modal dialog frame
constexpr int kCaptionHeight = 18;  // then one line of face colour below the caption bar

void Fill(gdi::DeviceContext& dc, LONG l, LONG t, LONG r, LONG b, COLORREF colour) {
    dc.FillRect(RECT{l, t, r, b}, colour);
}

// One ring of an edge: top and left lines in one colour, bottom and right (with the
// corners they share) in the other, as DrawEdge draws them.
void EdgeRing(gdi::DeviceContext& dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    Fill(dc, r.left, r.top, r.right - 1, r.top + 1, topLeft);
    Fill(dc, r.left, r.top, r.left + 1, r.bottom - 1, topLeft);
    Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
    Fill(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
}

void FrameRing(gdi::DeviceContext& dc, const RECT& r, COLORREF colour) {
    EdgeRing(dc, r, colour, colour);
}

RECT Deflate(RECT r, int by) {
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// The focus rectangle: every other pixel of its outline.
void FocusRing(gdi::DeviceContext& dc, const RECT& r) {
    for (LONG x = r.left; x < r.right; ++x) {
        for (LONG y : {r.top, r.bottom - 1}) {
            if (((x + y) & 1) == 0)
                dc.SetPixelAt(x, y, kTextColour);
        }
    }
    for (LONG y = r.top; y < r.bottom; ++y) {
        for (LONG x : {r.left, r.right - 1}) {
            if (((x + y) & 1) == 0)
                dc.SetPixelAt(x, y, kTextColour);
        }
    }
}

// Splits text into the lines that fit a width, breaking at spaces; a word longer than the
// width stands on a line of its own.
std::vector<std::u32string> WrapLines(const Font& font, const std::u32string& text, int width) {
    std::vector<std::u32string> lines;
    std::u32string line;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find(U' ', i);
        if (end == std::u32string::npos)
            end = text.size();
        std::u32string word = text.substr(i, end - i);
        std::u32string joined = line.empty() ? word : line + U' ' + word;
        if (!line.empty() && font.TextWidth(joined) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = joined;
        }
        i = end + 1;
    }
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}

}  // namespace

void Dialog::PaintStatic(gdi::DeviceContext& dc, const Control& c) {
    if (!font_ || !(c.item.style & WS_VISIBLE))
        return;
    int width = c.rc.right - c.rc.left;
    int y = c.rc.top;
    for (const std::u32string& line : WrapLines(*font_, c.text, width)) {
        int x = c.rc.left;
        DWORD align = c.item.style & SS_TYPEMASK;
        if (align == SS_CENTER)
            x += (width - font_->TextWidth(line)) / 2;
        if (align == SS_RIGHT)
            x += width - font_->TextWidth(line);
        font_->Draw(dc, x, y, line, kTextColour, c.rc);
        y += font_->Height();
    }
}

// A push button: raised, or pushed in (a shadow ring and the text one pixel down and
// right); the default button has a black ring around it, the focused one a dotted
// rectangle inside.
void Dialog::PaintButton(gdi::DeviceContext& dc, int index) {
    const Control& c = controls_[index];
    if (!(c.item.style & WS_VISIBLE))
        return;
    int defaultButton = focus_ >= 0 && controls_[focus_].IsPushButton() ? focus_ : -1;
    bool isDefault = defaultButton >= 0 ? defaultButton == index : c.IsDefault();
    bool pushed = IsPushed(index);
    RECT r = c.rc;
    if (isDefault || pushed) {
        FrameRing(dc, r, kDarkShadowColour);
        r = Deflate(r, 1);
    }
    if (pushed) {
        FrameRing(dc, r, kShadowColour);
    } else {
        EdgeRing(dc, r, kHighlightColour, kDarkShadowColour);
        EdgeRing(dc, Deflate(r, 1), kLightColour, kShadowColour);
    }
    RECT face = Deflate(r, pushed ? 1 : 2);
    dc.FillRect(face, kFaceColour);
    if (font_) {
        int shift = pushed ? 1 : 0;
        int x = face.left + (face.right - face.left - font_->TextWidth(c.text)) / 2 + shift;
        int y = face.top + (face.bottom - face.top - font_->Height()) / 2 + shift;
        font_->Draw(dc, x, y, c.text, (c.item.style & WS_DISABLED) ? kShadowColour : kTextColour,
                    face);
    }
    if (focus_ == index)
        FocusRing(dc, Deflate(c.rc, (isDefault || pushed) ? 4 : 3));
}

bool Dialog::Paint() {
    if (!dirty_)
        return false;
    gdi::DeviceContext& dc = window_.Dc();
    dc.FillRect(RECT{0, 0, ClientWidth(), ClientHeight()}, kFaceColour);
    for (size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i].IsPushButton()) {
            PaintButton(dc, static_cast<int>(i));
        } else if (controls_[i].item.windowClass == NameOrId::Id(kStaticClass)) {
            PaintStatic(dc, controls_[i]);
        }
    }
    dirty_ = false;
    return true;
}

// The modal frame (a raised edge and a ring of face colour), the caption bar with the
// title in bold and no buttons, since the box has no system menu, then the client area.
void Dialog::PaintWindow(gdi::Framebuffer& out) {
    Paint();
    int width = ClientWidth() + 2 * kFrameWidth;
    int height = ClientHeight() + 2 * kFrameWidth + kCaptionHeight + 1;
    out.Resize(width, height);
    gdi::DeviceContext dc(out);
    RECT all = {0, 0, width, height};
    EdgeRing(dc, all, kLightColour, kDarkShadowColour);
    EdgeRing(dc, Deflate(all, 1), kHighlightColour, kShadowColour);
    FrameRing(dc, Deflate(all, 2), kFaceColour);
    RECT bar = {kFrameWidth, kFrameWidth, width - kFrameWidth, kFrameWidth + kCaptionHeight};
    dc.FillRect(bar, kCaptionColour);
    Fill(dc, bar.left, bar.bottom, bar.right, bar.bottom + 1, kFaceColour);
    if (captionFont_) {
        int y = bar.top + (kCaptionHeight - captionFont_->Height()) / 2;
        captionFont_->Draw(dc, bar.left + 2, y, Utf8ToUtf32(caption_), kCaptionTextColour,
                           Deflate(bar, 1));
    }
    int top = ClientOrigin().y;
    for (int y = 0; y < ClientHeight(); ++y) {
        std::copy_n(window_.Fb().Row(y), ClientWidth(), out.Row(top + y) + kFrameWidth);
    }
}

POINT Dialog::ClientOrigin() {
    return {kFrameWidth, kFrameWidth + kCaptionHeight + 1};
}

bool Dialog::InCaption(int boxX, int boxY) const {
    return boxX >= kFrameWidth && boxX < ClientWidth() + kFrameWidth && boxY >= kFrameWidth &&
           boxY < kFrameWidth + kCaptionHeight;
}

}  // namespace lumissa::dialog

/*
 * Lays out a dialog template in pixels and turns keyboard and mouse input into WM_COMMAND calls to
 * the dialog procedure. A dialog registers itself on construction, Start sends WM_INITDIALOG, and
 * the input handlers follow. They share the focused control, the held button and its pushed look,
 * and set dirty_ when the picture changes. The procedure ends the dialog through its handle, which
 * only records a result for the caller to pick up.
 */
#include "dialog/manager.h"

#include <algorithm>
#include <cstdlib>

namespace lumissa::dialog {

namespace {

// With no font to be found, the layout keeps the base units that 8 point MS Sans Serif has
// on Windows, so the box keeps its shape.
constexpr int kFallbackBaseX = 6;
constexpr int kFallbackBaseY = 13;

// Pointers to the existing dialogs, not owned: the constructor adds one and the destructor removes
// it.
std::vector<Dialog*>& LiveDialogs() {
    static std::vector<Dialog*> live;
    return live;
}

int BaseX(const DialogFonts& fonts) {
    return fonts.text ? fonts.text->AverageWidth() : kFallbackBaseX;
}
int BaseY(const DialogFonts& fonts) {
    return fonts.text ? fonts.text->Height() : kFallbackBaseY;
}

std::u32string ControlText(const DialogItem& item) {
    // Text given as a resource id has no characters to show and becomes empty.
    return item.text.isId ? std::u32string() : Utf8ToUtf32(item.text.name);
}

}  // namespace

// Rounds to nearest, halves away from zero: 7 units at base 6 over 4 are 10.5 and give 11, and -7
// gives -11. The product is formed in 64 bits so that it cannot overflow.
int DialogUnitsToPixels(int units, int baseUnit, int divisor) {
    long long product = static_cast<long long>(units) * baseUnit;
    long long half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor
                                         : -((-product + half) / divisor));
}

DialogFonts OpenDialogFonts(const DialogTemplate& dlg) {
    DialogFonts fonts;
    std::string face = dlg.style & DS_SETFONT ? dlg.face : "MS Sans Serif";
    int points = dlg.style & DS_SETFONT ? dlg.pointSize : 8;
    try {
        // If the second Open throws, text stays set and only caption is null, with the reason in
        // error.
        fonts.text = Font::Open(face, points, false);
        fonts.caption = Font::Open(face, points, true);
    } catch (const std::exception& e) {
        fonts.error = e.what();
    }
    return fonts;
}

bool Control::IsPushButton() const {
    DWORD type = item.style & BS_TYPEMASK;
    return item.windowClass == NameOrId::Id(kButtonClass) &&
           (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

bool Control::IsDefault() const {
    return IsPushButton() && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

bool Control::IsTabStop() const {
    return (item.style & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE);
}

// The fonts are kept as raw pointers, so the DialogFonts must outlive the dialog. Horizontal units
// are quarters of the base width, vertical ones eighths of the base height: with the fallback
// bases 6 and 13, 50 by 14 units become 75 by 23 pixels.
Dialog::Dialog(const DialogTemplate& dlg, const DialogFonts& fonts, DLGPROC proc, LPARAM param)
    : window_(DialogUnitsToPixels(dlg.cx, BaseX(fonts), 4),
              DialogUnitsToPixels(dlg.cy, BaseY(fonts), 8)),
      font_(fonts.text.get()),
      captionFont_(fonts.caption.get()),
      proc_(proc),
      param_(param),
      caption_(dlg.caption),
      baseX_(BaseX(fonts)),
      baseY_(BaseY(fonts)) {
    for (const DialogItem& item : dlg.items) {
        int left = DialogUnitsToPixels(item.x, baseX_, 4);
        int top = DialogUnitsToPixels(item.y, baseY_, 8);
        // Width and height are rounded apart from the position, so controls of equal size in units
        // stay equal in pixels wherever they stand.
        RECT rc = {left, top, left + DialogUnitsToPixels(item.cx, baseX_, 4),
                   top + DialogUnitsToPixels(item.cy, baseY_, 8)};
        controls_.push_back({item, ControlText(item), rc});
    }
    // Registered before Start, so the procedure can already call EndDialog during WM_INITDIALOG.
    LiveDialogs().push_back(this);
}

Dialog::~Dialog() {
    auto& live = LiveDialogs();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

Dialog* Dialog::FromHandle(HWND hwnd) {
    for (Dialog* d : LiveDialogs()) {
        if (d->Handle() == hwnd)
            return d;
    }
    return nullptr;
}

void Dialog::Start() {
    INT_PTR setFocus = proc_(Handle(), WM_INITDIALOG, 0, param_);
    // A nonzero answer to WM_INITDIALOG asks for the default focus, the first tab stop in template
    // order. With zero, or once the procedure has ended the dialog, the focus is left alone.
    if (setFocus && !ended_) {
        for (size_t i = 0; i < controls_.size() && focus_ < 0; ++i) {
            if (controls_[i].IsTabStop())
                focus_ = static_cast<int>(i);
        }
    }
    dirty_ = true;
}

void Dialog::End(INT_PTR result) {
    // Nothing is destroyed here, since the procedure that called EndDialog is usually still
    // running.
    ended_ = true;
    result_ = result;
}

void Dialog::Command(WORD id, WORD code) {
    // Once ended, the procedure gets no further commands, even if input still arrives.
    if (ended_)
        return;
    proc_(Handle(), WM_COMMAND, MAKEWPARAM(id, code), 0);
}

int Dialog::HitButton(int x, int y) const {
    for (size_t i = 0; i < controls_.size(); ++i) {
        const RECT& r = controls_[i].rc;
        // Right and bottom edges are exclusive, so buttons that touch never share a pixel. Where
        // buttons overlap, the first in template order wins.
        if (controls_[i].IsPushButton() && (controls_[i].item.style & WS_VISIBLE) &&
            !(controls_[i].item.style & WS_DISABLED) && x >= r.left && x < r.right && y >= r.top &&
            y < r.bottom) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The button that Enter presses: the focused push button, else the template's default.
int Dialog::DefaultButton() const {
    if (focus_ >= 0 && controls_[focus_].IsPushButton())
        return focus_;
    for (size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i].IsDefault())
            return static_cast<int>(i);
    }
    return -1;
}

void Dialog::MoveFocus(bool backward) {
    int n = static_cast<int>(controls_.size());
    for (int step = 1; step <= n; ++step) {
        // Without a focus the start is chosen so that step 1 lands on the first control going
        // forward, or the last going backward. Adding n keeps the index positive: from 0 of 4,
        // backward gives -1 + 4 = 3. The last step returns to the start, so a lone tab stop keeps
        // the focus.
        int start = focus_ < 0 ? (backward ? 0 : n - 1) : focus_;
        int i = ((start + (backward ? -step : step)) % n + n) % n;
        if (controls_[i].IsTabStop()) {
            focus_ = i;
            dirty_ = true;
            return;
        }
    }
}

// Enter presses the default button (IDOK when there is none), Esc sends IDCANCEL, Space
// pushes the focused button until it is released, Tab moves through the tab stops.
bool Dialog::KeyDown(UINT vk, bool shift) {
    switch (vk) {
        case VK_RETURN: {
            int button = DefaultButton();
            Command(button >= 0 ? controls_[button].item.id : static_cast<WORD>(IDOK), BN_CLICKED);
            return true;
        }
        case VK_ESCAPE: Command(IDCANCEL, BN_CLICKED); return true;
        case VK_SPACE:
            // A button held by the mouse must not be replaced, because ButtonUp relies on
            // pressed_. The key counts as handled either way.
            if (focus_ >= 0 && controls_[focus_].IsPushButton() && !mouseHeld_) {
                pressed_ = focus_;
                pushedLook_ = true;
                dirty_ = true;
            }
            return true;
        case VK_TAB: MoveFocus(shift); return true;
        default: return false;
    }
}

void Dialog::KeyUp(UINT vk) {
    if (vk != VK_SPACE || mouseHeld_ || pressed_ < 0)
        return;
    // The id is read before pressed_ is cleared, and the command goes out last, so the procedure
    // runs with the button already released.
    WORD id = controls_[pressed_].item.id;
    pressed_ = -1;
    pushedLook_ = false;
    dirty_ = true;
    Command(id, BN_CLICKED);
}

// A press on a button takes the focus and holds the button; it clicks only if the
// pointer is still on it when released.
void Dialog::ButtonDown(int x, int y) {
    int button = HitButton(x, y);
    if (button < 0)
        return;
    focus_ = button;
    pressed_ = button;
    pushedLook_ = true;
    // While mouseHeld_ is set, pressed_ is a valid index; ButtonUp indexes controls_ with it
    // unchecked.
    mouseHeld_ = true;
    dirty_ = true;
}

void Dialog::MouseMove(int x, int y) {
    if (!mouseHeld_)
        return;
    // Off the button only the look changes; pressed_ is kept, so moving back pushes it in again. A
    // miss gives -1, which cannot equal a held button.
    bool on = HitButton(x, y) == pressed_;
    if (on != pushedLook_) {
        pushedLook_ = on;
        dirty_ = true;
    }
}

void Dialog::ButtonUp(int x, int y) {
    if (!mouseHeld_)
        return;
    bool on = HitButton(x, y) == pressed_;
    WORD id = controls_[pressed_].item.id;
    mouseHeld_ = false;
    pressed_ = -1;
    pushedLook_ = false;
    dirty_ = true;
    if (on)
        Command(id, BN_CLICKED);
}

void Dialog::FocusLost() {
    // Drops a press by mouse or Space without sending its command, as the release may never arrive
    // here. The focused control is kept.
    if (pressed_ < 0)
        return;
    mouseHeld_ = false;
    pressed_ = -1;
    pushedLook_ = false;
    dirty_ = true;
}

void Dialog::CloseRequest() {
    // Closing acts like Esc: the procedure decides whether the dialog ends.
    Command(IDCANCEL, BN_CLICKED);
}

}  // namespace lumissa::dialog

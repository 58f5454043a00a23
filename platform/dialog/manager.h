// The dialog manager: realises a dialog template as a client area of controls laid out in
// the dialog units of its font, runs the dialog procedure, and handles the keyboard and the
// mouse as the Win32 dialog manager does for push buttons and static texts. It draws into
// a software device context, so any presenter (an X11 window, a PNG file, a test) can show it.
#ifndef LUMISSA_DIALOG_MANAGER_H
#define LUMISSA_DIALOG_MANAGER_H

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "dialog/font.h"
#include "dialog/template.h"
#include "gdi/gdi.h"

namespace lumissa::dialog {

// Classic 3-D colours (0x00BBGGRR).
constexpr COLORREF kFaceColour = 0x00C0C0C0;
constexpr COLORREF kLightColour = 0x00DFDFDF;
constexpr COLORREF kHighlightColour = 0x00FFFFFF;
constexpr COLORREF kShadowColour = 0x00808080;
constexpr COLORREF kDarkShadowColour = 0x00000000;
constexpr COLORREF kTextColour = 0x00000000;
constexpr COLORREF kCaptionColour = 0x00800000;
constexpr COLORREF kCaptionTextColour = 0x00FFFFFF;

// The dialog's font and the caption's, either of which may be missing.
struct DialogFonts {
    std::unique_ptr<Font> text;
    std::unique_ptr<Font> caption;
    std::string error;  // why a font is missing, empty when both are there
};

// Opens the template's font and the bold caption font.
DialogFonts OpenDialogFonts(const DialogTemplate& dlg);

struct Control {
    DialogItem item;
    std::u32string text;
    RECT rc;  // client pixels, right and bottom exclusive
    bool IsPushButton() const;
    bool IsDefault() const;
    bool IsTabStop() const;
};

class Dialog {
  public:
    Dialog(const DialogTemplate& dlg, const DialogFonts& fonts, DLGPROC proc, LPARAM param);
    ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Sends WM_INITDIALOG; a TRUE answer puts the focus on the first tab stop.
    void Start();

    HWND Handle() { return window_.Handle(); }
    int BaseUnitX() const { return baseX_; }
    int BaseUnitY() const { return baseY_; }
    int ClientWidth() const { return window_.ClientWidth(); }
    int ClientHeight() const { return window_.ClientHeight(); }
    const std::vector<Control>& Controls() const { return controls_; }
    int FocusIndex() const { return focus_; }
    bool IsPushed(int index) const { return index == pressed_ && pushedLook_; }
    const std::string& Caption() const { return caption_; }

    // Input, in client pixels. KeyDown answers whether the dialog used the key.
    bool KeyDown(UINT vk, bool shift);
    void KeyUp(UINT vk);
    void ButtonDown(int x, int y);
    void ButtonUp(int x, int y);
    void MouseMove(int x, int y);
    void FocusLost();
    // A close request from the system: IDCANCEL, as the system menu's Close sends.
    void CloseRequest();

    // Ends the dialog with a result; the dialog procedure calls it through EndDialog.
    void End(INT_PTR result);
    bool Ended() const { return ended_; }
    INT_PTR Result() const { return result_; }

    // Draws the client area when it changed; answers whether it drew.
    bool Paint();
    gdi::Framebuffer& Fb() { return window_.Fb(); }
    // The whole box as the system draws it: modal frame, caption bar and client area.
    void PaintWindow(gdi::Framebuffer& out);
    // Where the client area and the caption bar lie in the box that PaintWindow draws.
    static POINT ClientOrigin();
    bool InCaption(int boxX, int boxY) const;

    static Dialog* FromHandle(HWND hwnd);

  private:
    void Command(WORD id, WORD code);
    int HitButton(int x, int y) const;
    int DefaultButton() const;
    void MoveFocus(bool backward);
    void PaintButton(gdi::DeviceContext& dc, int index);
    void PaintStatic(gdi::DeviceContext& dc, const Control& c);

    gdi::Window window_;
    const Font* font_;
    const Font* captionFont_;
    DLGPROC proc_;
    LPARAM param_;
    std::string caption_;
    int baseX_;
    int baseY_;
    std::vector<Control> controls_;
    int focus_ = -1;
    int pressed_ = -1;         // the button held by the mouse or the space bar
    bool pushedLook_ = false;  // drawn pushed: the pointer is on the held button
    bool mouseHeld_ = false;
    bool dirty_ = true;
    bool ended_ = false;
    INT_PTR result_ = 0;
};

// Dialog units to pixels, rounded as MulDiv rounds.
int DialogUnitsToPixels(int units, int baseUnit, int divisor);

}  // namespace lumissa::dialog

#endif

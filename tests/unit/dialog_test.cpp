// The about box's dialog procedure, and the dialog manager realising dialog 2003 without a
// display: layout in dialog units, the keyboard, the mouse and EndDialog.
#include <windows.h>
#include <scrnsave.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "dialog/dialog_box.h"
#include "dialog/manager.h"
#include "tool.h"

namespace {

using lumissa::dialog::Dialog;
using lumissa::dialog::DialogFonts;
using lumissa::dialog::DialogTemplate;

// The configure procedure answers with a BOOL, while a dialog procedure must return INT_PTR. This
// wrapper has the right signature, so its address can be passed without a cast.
INT_PTR CALLBACK AboutProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return ScreenSaverConfigureDialog(hwnd, message, wParam, lParam);
}

DialogTemplate AboutTemplate() {
    // If the resource is missing, the check records a failure and the caller still gets an empty
    // template, so the test runs on instead of dereferencing an empty optional.
    auto dlg = lumissa::dialog::LoadDialogTemplate(MAKEINTRESOURCEA(DLG_SCRNSAVECONFIGURE));
    EXPECT_TRUE(dlg.has_value());
    return dlg.value_or(DialogTemplate{});
}

const DialogFonts& AboutFonts() {
    // Opened on the first call and kept until the process ends, so every dialog in these tests is
    // laid out with the same fonts and sizes measured from different boxes can be compared.
    static DialogFonts fonts = lumissa::dialog::OpenDialogFonts(AboutTemplate());
    return fonts;
}

// Dialog 2003 with the about box's procedure, started as DialogBoxParamA starts it.
struct AboutBox {
    // Must stay declared before the dialog: members are initialised in declaration order, and the
    // dialog's initialiser reads this template.
    DialogTemplate dlg = AboutTemplate();
    Dialog dialog{dlg, AboutFonts(), AboutProc, 0};
    AboutBox() { dialog.Start(); }
    POINT OkCentre() const {
        // The OK button is control 0 of dialog 2003. Its centre is worked out from the laid-out
        // rectangle because the pixel position depends on the font's base units. at() throws if
        // the template came back empty.
        const RECT& r = dialog.Controls().at(0).rc;
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
};

}  // namespace

// Messages go straight to the procedure, past the dialog manager, so what is checked is its own
// answer. TRUE is expected for WM_INITDIALOG and for IDOK with any notification code, and only
// IDOK may end the dialog.
TEST(AboutProcedure, AnswersEachMessageAsTheAboutBoxMust) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        BOOL answer;
        bool ends;
    };
    // The three IDOK rows vary only the high word, which must not matter. The WM_TIMER row carries
    // IDOK in wParam to show that the message itself is tested, not just the number.
    const Case kCases[] = {
        {"WM_INITDIALOG", WM_INITDIALOG, 0, TRUE, false},
        {"IDOK, code 0", WM_COMMAND, MAKEWPARAM(IDOK, 0), TRUE, true},
        {"IDOK, code 1", WM_COMMAND, MAKEWPARAM(IDOK, 1), TRUE, true},
        {"IDOK, code 0xFFFF", WM_COMMAND, MAKEWPARAM(IDOK, 0xFFFF), TRUE, true},
        {"IDCANCEL", WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), FALSE, false},
        {"identifier 0x10001 is not IDOK in its low word", WM_COMMAND, 0x00010002, FALSE, false},
        {"WM_CLOSE", WM_CLOSE, 0, FALSE, false},
        {"WM_TIMER", WM_TIMER, IDOK, FALSE, false},
        {"WM_KEYDOWN", WM_KEYDOWN, VK_ESCAPE, FALSE, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each row, because a dialog ended by one row would still report Ended in
        // the next.
        DialogTemplate dlg = AboutTemplate();
        Dialog dialog(dlg, AboutFonts(), AboutProc, 0);
        EXPECT_EQ(ScreenSaverConfigureDialog(dialog.Handle(), c.message, c.wParam, 0), c.answer);
        EXPECT_EQ(dialog.Ended(), c.ends);
        if (c.ends) {
            EXPECT_EQ(dialog.Result(), TRUE);
        }
    }
}

TEST(AboutProcedure, RegistersNoClassesAndNeverFails) {
    EXPECT_EQ(RegisterDialogClasses(NULL), TRUE);
}

TEST(EndDialogCall, EndsOnlyTheDialogItNames) {
    AboutBox a, b;
    // The address of the fixture is a non-null pointer that was never handed out as a window
    // handle, so the call must refuse it and leave both boxes open.
    EXPECT_EQ(EndDialog(reinterpret_cast<HWND>(&a), 7), FALSE) << "not a dialog's handle";
    // Two boxes are alive at once, so an implementation that ended the latest or every dialog
    // would be caught by the checks on a and b.
    EXPECT_EQ(EndDialog(b.dialog.Handle(), 7), TRUE);
    EXPECT_FALSE(a.dialog.Ended());
    EXPECT_TRUE(b.dialog.Ended());
    EXPECT_EQ(b.dialog.Result(), 7);
}

// Each script plays input on a started box of its own and gets the centre of OK in client
// coordinates. A button acts on release: Space or the mouse must go down and come up on it, while
// Enter acts on the key press.
TEST(AboutBoxInput, OnlyWhatProducesIdokClosesTheBox) {
    using Script = std::function<void(Dialog&, POINT)>;
    struct Case {
        const char* name;
        Script script;
        bool ends;
    };
    const Case kCases[] = {
        {"Enter", [](Dialog& d, POINT) { d.KeyDown(VK_RETURN, false); }, true},
        {"Space pressed and released",
         [](Dialog& d, POINT) {
             d.KeyDown(VK_SPACE, false);
             d.KeyUp(VK_SPACE);
         },
         true},
        {"Space held", [](Dialog& d, POINT) { d.KeyDown(VK_SPACE, false); }, false},
        {"Esc",
         [](Dialog& d, POINT) {
             // Esc sends IDCANCEL, which the about box's procedure does not handle, so the box
             // stays open. The close request ends the same way.
             d.KeyDown(VK_ESCAPE, false);
             d.KeyUp(VK_ESCAPE);
         },
         false},
        {"close request", [](Dialog& d, POINT) { d.CloseRequest(); }, false},
        {"Tab, Shift+Tab, then Enter on the only tab stop",
         [](Dialog& d, POINT) {
             // With a single tab stop, moving forward and then backward must bring the focus back
             // to OK, so Enter still presses it.
             d.KeyDown(VK_TAB, false);
             d.KeyDown(VK_TAB, true);
             d.KeyDown(VK_RETURN, false);
         },
         true},
        {"another key", [](Dialog& d, POINT) { d.KeyDown('A', false), d.KeyUp('A'); }, false},
        {"click on OK",
         [](Dialog& d, POINT ok) {
             d.ButtonDown(ok.x, ok.y);
             d.ButtonUp(ok.x, ok.y);
         },
         true},
        {"press on OK, release off it",
         [](Dialog& d, POINT ok) {
             d.ButtonDown(ok.x, ok.y);
             // The point (2, 2) lies off the button. Releasing there abandons the press, and no
             // command is sent.
             d.MouseMove(2, 2);
             d.ButtonUp(2, 2);
         },
         false},
        {"press off OK, release on it",
         [](Dialog& d, POINT ok) {
             d.ButtonDown(2, 2);
             d.ButtonUp(ok.x, ok.y);
         },
         false},
        {"press on OK, leave and come back, release",
         [](Dialog& d, POINT ok) {
             d.ButtonDown(ok.x, ok.y);
             d.MouseMove(2, 2);
             // Leaving the button only suspends the press. Coming back before the release arms it
             // again, so this counts as a click.
             d.MouseMove(ok.x, ok.y);
             d.ButtonUp(ok.x, ok.y);
         },
         true},
        {"Space held, focus lost, Space released",
         [](Dialog& d, POINT) {
             d.KeyDown(VK_SPACE, false);
             // Losing the focus drops the pending press, so the later key release finds nothing to
             // click.
             d.FocusLost();
             d.KeyUp(VK_SPACE);
         },
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        AboutBox box;
        c.script(box.dialog, box.OkCentre());
        EXPECT_EQ(box.dialog.Ended(), c.ends);
        if (c.ends) {
            EXPECT_EQ(box.dialog.Result(), TRUE);
        }
    }
}

// A test template: two buttons around a static text; the procedure records its commands.
std::vector<WPARAM> g_commands;
INT_PTR CALLBACK RecordingProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND)
        g_commands.push_back(wParam);
    // TRUE for WM_INITDIALOG asks the manager to set the initial focus; every other message counts
    // as unhandled. The procedure never calls EndDialog, so a test can send several commands to
    // one dialog.
    return message == WM_INITDIALOG;
}

DialogTemplate TwoButtons() {
    using lumissa::dialog::DialogItem;
    using lumissa::dialog::NameOrId;
    DialogTemplate dlg;
    dlg.style = WS_CAPTION | DS_SETFONT;
    dlg.cx = 100;
    dlg.cy = 40;
    dlg.pointSize = 8;
    dlg.face = "MS Sans Serif";
    // Fills in what the three items share: size, row, text, and the child and visible styles. Only
    // style, class, identifier and x differ.
    auto item = [](DWORD style, WORD cls, WORD id, int16_t x) {
        DialogItem i;
        i.style = WS_CHILD | WS_VISIBLE | style;
        i.windowClass = NameOrId::Id(cls);
        i.id = id;
        i.x = x, i.y = 10, i.cx = 20, i.cy = 14;
        i.text = NameOrId::Name("b");
        return i;
    };
    using lumissa::dialog::kButtonClass;
    // The order of the items is the tab order, and tests refer to it by index: button 11 is 0, the
    // static text is 1, button 13 is 2. Button 13 is the default but not the first tab stop, which
    // lets tests tell the focused button from the default one.
    dlg.items = {item(WS_TABSTOP | BS_PUSHBUTTON, kButtonClass, 11, 5),
                 item(WS_GROUP, lumissa::dialog::kStaticClass, 12, 30),
                 item(WS_TABSTOP | BS_DEFPUSHBUTTON, kButtonClass, 13, 55)};
    return dlg;
}

TEST(DialogManager, TabOrderAndTheButtonThatEnterPresses) {
    DialogTemplate dlg = TwoButtons();
    Dialog d(dlg, AboutFonts(), RecordingProc, 0);
    d.Start();
    // The list is global and shared by tests, so it is emptied after Start, leaving only commands
    // caused by the input below.
    g_commands.clear();
    EXPECT_EQ(d.FocusIndex(), 0) << "the first tab stop";
    d.KeyDown(VK_RETURN, false);  // a focused push button is the one Enter presses
    d.KeyDown(VK_TAB, false);
    EXPECT_EQ(d.FocusIndex(), 2) << "the static text is no tab stop";
    d.KeyDown(VK_TAB, false);
    EXPECT_EQ(d.FocusIndex(), 0) << "the order wraps round";
    d.KeyDown(VK_TAB, true);
    EXPECT_EQ(d.FocusIndex(), 2);
    // The focus is on index 2 here, so Space clicks button 13.
    d.KeyDown(VK_SPACE, false);
    d.KeyUp(VK_SPACE);
    d.KeyDown(VK_ESCAPE, false);
    d.CloseRequest();
    // One command per action, in order: Enter on 11, Space on 13, then Esc and the close request,
    // which both arrive as IDCANCEL. The Tab keys send none.
    EXPECT_EQ(g_commands, (std::vector<WPARAM>{
                              MAKEWPARAM(11, BN_CLICKED), MAKEWPARAM(13, BN_CLICKED),
                              MAKEWPARAM(IDCANCEL, BN_CLICKED), MAKEWPARAM(IDCANCEL, BN_CLICKED)}));
    EXPECT_FALSE(d.Ended());
}

TEST(DialogManager, WithoutInitialFocusEnterPressesTheDefaultButton) {
    DialogTemplate dlg = TwoButtons();
    // Still records commands but answers FALSE to WM_INITDIALOG, so the manager leaves the focus
    // unset and FocusIndex stays at -1.
    auto proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
        RecordingProc(h, m, w, l);
        return FALSE;
    };
    Dialog d(dlg, AboutFonts(), proc, 0);
    d.Start();
    g_commands.clear();
    EXPECT_EQ(d.FocusIndex(), -1);
    // With nothing focused, Enter falls back to the default button, 13, although 11 comes first.
    d.KeyDown(VK_RETURN, false);
    d.KeyDown(VK_SPACE, false);  // no focused button: nothing to push
    d.KeyUp(VK_SPACE);
    EXPECT_EQ(g_commands, std::vector<WPARAM>{MAKEWPARAM(13, BN_CLICKED)});
}

TEST(DialogUnits, RoundAsMulDivRounds) {
    struct Case {
        int units, base, divisor, pixels;
    };
    // The result is units x base / divisor rounded to nearest, with halves going away from zero: 5
    // x 6 / 4 = 7.5 gives 8 and -5 gives -8, where truncation would give 7 and -7. 105 x 13 / 8 =
    // 170.625 gives 171. The largest 16-bit value, 32767, must not overflow on the way to 53246.
    const Case kCases[] = {{186, 6, 4, 279}, {105, 13, 8, 171},    {5, 6, 4, 8}, {-5, 6, 4, -8},
                           {3, 13, 8, 5},    {1, 13, 8, 2},        {0, 7, 4, 0}, {-1, 13, 8, -2},
                           {4, 7, 4, 7},     {32767, 13, 8, 53246}};
    for (const Case& c : kCases) {
        EXPECT_EQ(lumissa::dialog::DialogUnitsToPixels(c.units, c.base, c.divisor), c.pixels)
            << c.units << " x " << c.base << " / " << c.divisor;
    }
}

namespace {

bool Inside(const RECT& r, int x, int y) {
    // Right and bottom are exclusive, as in any RECT, so adjoining controls never share a pixel.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The pixels of a rectangle's outline.
std::vector<uint32_t> Outline(const lumissa::gdi::Framebuffer& fb, const RECT& r) {
    std::vector<uint32_t> out;
    // The corners are collected twice, which does no harm when the caller only asks whether all
    // pixels have one colour.
    for (int x = r.left; x < r.right; ++x)
        out.push_back(fb.At(x, r.top)), out.push_back(fb.At(x, r.bottom - 1));
    for (int y = r.top; y < r.bottom; ++y)
        out.push_back(fb.At(r.left, y)), out.push_back(fb.At(r.right - 1, y));
    return out;
}

bool AllAre(const std::vector<uint32_t>& pixels, uint32_t colour) {
    // True for an empty list as well, so the rectangle passed to Outline has to have an area for
    // the answer to mean anything.
    return std::all_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return p == colour; });
}

}  // namespace

TEST(AboutBoxLayout, TextsFitTheirControlsInAFontWithCyrillic) {
    if (!AboutFonts().text)
        GTEST_SKIP() << "no font: " << AboutFonts().error;
    const lumissa::dialog::Font& font = *AboutFonts().text;
    AboutBox box;
    // With a font loaded, the base units are its measured average width and height, so the whole
    // layout scales with it.
    EXPECT_EQ(box.dialog.BaseUnitX(), font.AverageWidth());
    EXPECT_EQ(box.dialog.BaseUnitY(), font.Height());
    for (const lumissa::dialog::Control& c : box.dialog.Controls()) {
        SCOPED_TRACE(c.item.text.name);
        for (char32_t cp : c.text)
            EXPECT_TRUE(font.HasGlyph(cp)) << "U+" << std::hex << int(cp);
        // A push button gives up 4 pixels of its width to its edges, while a static text can use
        // its full width.
        int room = c.rc.right - c.rc.left - (c.IsPushButton() ? 4 : 0);
        EXPECT_LE(font.TextWidth(c.text), room);
        EXPECT_LE(font.Height(), c.rc.bottom - c.rc.top);
    }
}

TEST(AboutBoxPainting, DrawsTextInsideTheControlsAndTheButtonsFrames) {
    AboutBox box;
    Dialog& d = box.dialog;
    ASSERT_TRUE(d.Paint());
    // Paint returns whether it redrew anything, so a second call without input must return false.
    EXPECT_FALSE(d.Paint()) << "nothing changed since";
    const auto& fb = d.Fb();
    const auto& controls = d.Controls();
    for (int y = 0; y < fb.Height(); ++y) {
        for (int x = 0; x < fb.Width(); ++x) {
            // Anything that is not the background colour must belong to some control, which
            // catches text or frames that spill over.
            if (fb.At(x, y) == lumissa::dialog::kFaceColour)
                continue;
            bool inControl = std::any_of(controls.begin(), controls.end(),
                                         [&](const auto& c) { return Inside(c.rc, x, y); });
            ASSERT_TRUE(inControl) << "stray pixel at " << x << "," << y;
        }
    }
    if (AboutFonts().text) {
        for (const auto& c : controls) {
            int ink = 0;
            for (int y = c.rc.top; y < c.rc.bottom; ++y) {
                for (int x = c.rc.left; x < c.rc.right; ++x)
                    ink += fb.At(x, y) == 0;
            }
            EXPECT_GT(ink, 0) << "no text in " << c.item.text.name;
        }
    }
    const RECT ok = controls[0].rc;
    EXPECT_TRUE(AllAre(Outline(fb, ok), 0x000000)) << "the default button's black ring";
    // Inside the black ring comes the raised edge: white at the top left, black at the bottom
    // right, and grey one pixel further in.
    EXPECT_EQ(fb.At(ok.left + 1, ok.top + 1), 0xFFFFFFu) << "raised: lit top-left";
    EXPECT_EQ(fb.At(ok.right - 2, ok.bottom - 2), 0x000000u) << "raised: dark bottom-right";
    EXPECT_EQ(fb.At(ok.right - 3, ok.bottom - 3), 0x808080u);
    // The focus rectangle: every other pixel of its top edge is dark.
    const int fy = ok.top + 4;
    // Dots follow the parity of x + y, so the expected colour is worked out from the coordinates
    // and holds wherever the font places the button.
    for (int x = ok.left + 6; x < ok.left + 12; ++x) {
        EXPECT_EQ(fb.At(x, fy) == 0, ((x + fy) & 1) == 0) << "focus dot at " << x;
    }
    // Space is pressed and not released, which keeps the button down and makes the next Paint
    // redraw it.
    d.KeyDown(VK_SPACE, false);
    ASSERT_TRUE(d.Paint());
    EXPECT_TRUE(d.IsPushed(0));
    EXPECT_TRUE(AllAre(Outline(fb, ok), 0x000000));
    // The rectangle is shrunk by one pixel on each side to read the ring just inside the black
    // one. When pushed it is grey all round, with no lit edge.
    EXPECT_TRUE(
        AllAre(Outline(fb, {ok.left + 1, ok.top + 1, ok.right - 1, ok.bottom - 1}), 0x808080))
        << "pushed: a shadow ring";
}

TEST(AboutBoxPainting, TheWholeBoxHasAModalFrameAndACaptionBar) {
    AboutBox box;
    lumissa::gdi::Framebuffer out;
    box.dialog.PaintWindow(out);
    const auto& client = box.dialog.Fb();
    // The frame adds 3 pixels on each side, hence 6 across. The client area starts at row 22,
    // below the frame and caption, and 3 more rows follow it, hence 25 down.
    ASSERT_EQ(out.Width(), client.Width() + 6);
    ASSERT_EQ(out.Height(), client.Height() + 25);
    EXPECT_EQ(out.At(0, 0), 0xDFDFDFu);
    EXPECT_EQ(out.At(out.Width() - 1, out.Height() - 1), 0x000000u);
    EXPECT_EQ(out.At(1, 1), 0xFFFFFFu);
    int bar = 0, title = 0;
    // Rows 3 to 20 are the 18 rows of the caption. Colours are in COLORREF order with blue in the
    // high byte, so 0x800000 is navy.
    for (int y = 3; y < 21; ++y) {
        for (int x = 3; x < out.Width() - 3; ++x) {
            bar += out.At(x, y) == 0x800000;
            title += out.At(x, y) == 0xFFFFFF;
        }
    }
    // Three quarters of the bar's area leaves room for the title and anything else drawn on it.
    // For a client 279 pixels wide that is 279 x 18 x 3 / 4 = 3766 pixels.
    EXPECT_GT(bar, (out.Width() - 6) * 18 * 3 / 4) << "a navy caption bar";
    if (AboutFonts().caption) {
        EXPECT_GT(title, 20) << "the title in white";
    }
    for (int y = 0; y < client.Height(); ++y) {
        for (int x = 0; x < client.Width(); ++x) {
            // The client picture must appear unchanged, moved by (3, 22).
            ASSERT_EQ(out.At(x + 3, y + 22), client.At(x, y)) << x << "," << y;
        }
    }
}

namespace {

// Width and height from a PNG file's header.
std::pair<int, int> PngSize(const std::string& bytes) {
    // PNG stores its integers with the high byte first: 00 00 01 1D is 285. The cast to unsigned
    // char keeps bytes from 0x80 up from being sign-extended and spoiling the bits already
    // gathered.
    auto be = [&](size_t at) {
        int v = 0;
        for (size_t i = 0; i < 4; ++i)
            v = v << 8 | static_cast<unsigned char>(bytes.at(at + i));
        return v;
    };
    // The width follows the 8-byte signature and the first chunk's length and type, 4 bytes each,
    // so it starts at offset 16 and the height at 20. A shorter file makes at() throw.
    return {be(16), be(20)};
}

}  // namespace

TEST(AboutRender, WritesTheBoxAsAPngAndStillDoesWithoutAnyFont) {
    lumissa::test::TempDir dir;
    std::string png = (dir / "about.png").string();
    auto ok = lumissa::test::RunTool({"--about", png});
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    // A box laid out in this process supplies the expected size, so the check holds for whichever
    // font the machine has.
    AboutBox box;
    EXPECT_EQ(PngSize(lumissa::test::ReadFile(png)),
              std::make_pair(box.dialog.ClientWidth() + 6, box.dialog.ClientHeight() + 25));

    std::string conf = (dir / "fonts.conf").string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the tool reads it. The configuration lists no font directories.
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    std::string bare = (dir / "bare.png").string();
    // Set only around this one run, because the environment belongs to the whole process and later
    // tests may look for fonts.
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    auto noFont = lumissa::test::RunTool({"--about", bare});
    unsetenv("FONTCONFIG_FILE");
    ASSERT_EQ(noFont.exitCode, 0) << noFont.err;
    EXPECT_NE(noFont.err.find("no font"), std::string::npos) << noFont.err;
    // A missing font is reported in exactly one line, and the exit code is still 0.
    EXPECT_EQ(std::count(noFont.err.begin(), noFont.err.end(), '\n'), 1) << noFont.err;
    // Without a font the layout keeps the base units of 8 point MS Sans Serif, 6 x 13.
    EXPECT_EQ(PngSize(lumissa::test::ReadFile(bare)), std::make_pair(279 + 6, 171 + 25));
}

TEST(DialogBox, ReturnsMinusOneWithoutATemplateOrADisplay) {
    const char* display = std::getenv("DISPLAY");
    // Copied before unsetenv, since the pointer from getenv need not stay valid once the
    // environment changes.
    std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    testing::internal::CaptureStderr();
    INT_PTR noDisplay =
        DialogBoxParamA(NULL, MAKEINTRESOURCEA(DLG_SCRNSAVECONFIGURE), NULL, AboutProc, 0);
    std::string noDisplayErr = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    // No dialog has the identifier 2004, so this call must also fail with -1 and a single line of
    // its own on stderr.
    INT_PTR noTemplate = DialogBoxParamA(NULL, MAKEINTRESOURCEA(2004), NULL, AboutProc, 0);
    std::string noTemplateErr = testing::internal::GetCapturedStderr();
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(noDisplay, -1);
    EXPECT_NE(noDisplayErr.find("display"), std::string::npos) << noDisplayErr;
    EXPECT_EQ(std::count(noDisplayErr.begin(), noDisplayErr.end(), '\n'), 1);
    EXPECT_EQ(noTemplate, -1);
    EXPECT_EQ(std::count(noTemplateErr.begin(), noTemplateErr.end(), '\n'), 1);
    // A name made of # and decimal digits stands for the integer identifier, so "#2003" finds the
    // same dialog. A non-digit after the # or an unknown name gives nullopt.
    EXPECT_FALSE(lumissa::dialog::LoadDialogTemplate("#2003") == std::nullopt);
    EXPECT_EQ(lumissa::dialog::LoadDialogTemplate("#20x3"), std::nullopt);
    EXPECT_EQ(lumissa::dialog::LoadDialogTemplate("ABOUT"), std::nullopt);
}

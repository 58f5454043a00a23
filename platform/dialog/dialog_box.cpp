#include "dialog/dialog_box.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialog/resources.h"
#include "dialog/x11_dialog.h"

namespace lumissa::dialog {

std::optional<DialogTemplate> LoadDialogTemplate(LPCSTR name) {
    uintptr_t value = reinterpret_cast<uintptr_t>(name);
    WORD id = 0;
    if (value <= 0xFFFF) {
        id = static_cast<WORD>(value);
    } else if (name[0] == '#') {
        char* end = nullptr;
        unsigned long n = std::strtoul(name + 1, &end, 10);
        if (*end != '\0' || n > 0xFFFF)
            return std::nullopt;
        id = static_cast<WORD>(n);
    } else {
        return std::nullopt;
    }
    std::span<const uint8_t> bytes = FindDialogResource(id);
    if (bytes.empty())
        return std::nullopt;
    return ParseDialogTemplate(bytes);
}

void RenderDialog(const DialogTemplate& dlg, DLGPROC proc, LPARAM param, gdi::Framebuffer& out,
                  std::string* fontError) {
    DialogFonts fonts = OpenDialogFonts(dlg);
    if (fontError)
        *fontError = fonts.error;
    Dialog dialog(dlg, fonts, proc, param);
    dialog.Start();
    dialog.PaintWindow(out);
}

namespace {

DialogDisplayOpener displayOpener = nullptr;

std::unique_ptr<DialogDisplay> OpenDialogDisplay(std::string& problem) {
    if (displayOpener)
        return displayOpener(problem);
    return X11Connection::Open(problem);
}

}  // namespace

void SetDialogDisplay(DialogDisplayOpener opener) {
    displayOpener = opener;
}

}  // namespace lumissa::dialog

using namespace lumissa::dialog;

// Runs a dialog modally on the dialogs' display: -1 when the template is missing or no display
// can be opened, else the value given to EndDialog. A missing font is reported once and
// the box still opens.
extern "C" INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR lpTemplateName, HWND hWndParent,
                                          DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    std::optional<DialogTemplate> dlg = LoadDialogTemplate(lpTemplateName);
    if (!dlg || !lpDialogFunc) {
        std::fputs("lumissa: no such dialog resource\n", stderr);
        return -1;
    }
    std::string problem;
    std::unique_ptr<DialogDisplay> display = OpenDialogDisplay(problem);
    if (!display) {
        std::fprintf(stderr, "lumissa: %s\n", problem.c_str());
        return -1;
    }
    DialogFonts fonts = OpenDialogFonts(*dlg);
    if (!fonts.error.empty()) {
        std::fprintf(stderr, "lumissa: %s; the dialog is shown without text\n",
                     fonts.error.c_str());
    }
    Dialog dialog(*dlg, fonts, lpDialogFunc, dwInitParam);
    dialog.Start();
    if (dialog.Ended())
        return dialog.Result();
    return display->Run(dialog, *dlg, reinterpret_cast<uintptr_t>(hWndParent));
}

// Ends the modal loop of the dialog; FALSE for a handle that is no running dialog.
extern "C" BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    Dialog* dialog = Dialog::FromHandle(hDlg);
    if (!dialog)
        return FALSE;
    dialog->End(nResult);
    return TRUE;
}

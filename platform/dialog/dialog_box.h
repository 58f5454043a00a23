// Modal dialogs of the Linux build: DialogBoxParamA and EndDialog (declared in <windows.h>)
// realise the compiled dialog resources on the X display, or on another that the host sets;
// the same dialogs render without a display.
#ifndef LUMISSA_DIALOG_DIALOG_BOX_H
#define LUMISSA_DIALOG_DIALOG_BOX_H

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dialog/manager.h"
#include "dialog/template.h"
#include "gdi/gdi.h"

namespace lumissa::dialog {

// The compiled template that a resource name (MAKEINTRESOURCEA(id) or "#id") names, if any.
std::optional<DialogTemplate> LoadDialogTemplate(LPCSTR name);

// Draws the whole box of a dialog as it first appears (after WM_INITDIALOG), with no
// display. When the fonts cannot be found the box is drawn without text and the reason
// is stored in *fontError.
void RenderDialog(const DialogTemplate& dlg, DLGPROC proc, LPARAM param, gdi::Framebuffer& out,
                  std::string* fontError);

// Where DialogBoxParamA shows its dialogs: a window of a display and the loop that runs it.
class DialogDisplay {
  public:
    virtual ~DialogDisplay() = default;
    // Shows the started dialog until it ends and returns its result. `owner` is the owner's
    // handle as the caller gave it, 0 for none.
    virtual INT_PTR Run(Dialog& dialog, const DialogTemplate& dlg, uintptr_t owner) = 0;
};

// Opens the display of the dialogs; null, with the reason, when there is none.
using DialogDisplayOpener = std::unique_ptr<DialogDisplay> (*)(std::string& problem);

// The display that DialogBoxParamA opens from now on; without a call, the X display.
void SetDialogDisplay(DialogDisplayOpener opener);

}  // namespace lumissa::dialog

#endif

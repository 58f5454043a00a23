// Modal dialogs of the Linux build: DialogBoxParamA and EndDialog (declared in <windows.h>)
// realise the compiled dialog resources on X11; the same dialogs render without a display.
#ifndef LUMISSA_DIALOG_DIALOG_BOX_H
#define LUMISSA_DIALOG_DIALOG_BOX_H

#include <windows.h>

#include <optional>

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

}  // namespace lumissa::dialog

#endif

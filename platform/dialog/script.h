// The resource script subset that the saver's script uses: LANGUAGE, ICON and classic DIALOG
// statements with push buttons and static texts. The dialog manager's templates are
// compiled from the same script that the Windows resource compiler reads.
#ifndef LUMISSA_DIALOG_SCRIPT_H
#define LUMISSA_DIALOG_SCRIPT_H

#include <string>
#include <vector>

#include "dialog/template.h"

namespace lumissa::dialog {

struct ScriptDialog {
    WORD id;
    WORD language;
    DialogTemplate dlg;
};

struct ScriptIcon {
    WORD id;
    WORD language;
    std::string file;
};

struct ResourceScript {
    std::vector<ScriptDialog> dialogs;
    std::vector<ScriptIcon> icons;
};

// Parses a UTF-8 script as the resource compiler does with code page 65001. Preprocessor
// lines other than #include are refused, and #include is skipped: the symbols the script
// may use are the window, dialog, control and language constants of <windows.h>. Errors
// throw TemplateError naming the line.
ResourceScript ParseResourceScript(const std::string& text);

}  // namespace lumissa::dialog

#endif

// The resource script subset that the saver's script uses: LANGUAGE, ICON, classic DIALOG
// statements with push buttons and static texts, and STRINGTABLE; the manifest and the
// version information are recognised and left to Windows. The dialog manager's templates
// and strings are compiled from the same script that the Windows resource compiler reads.
#ifndef LUMISSA_DIALOG_SCRIPT_H
#define LUMISSA_DIALOG_SCRIPT_H

#include <string>
#include <vector>

#include "dialog/resources.h"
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

struct ScriptString {
    WORD id;
    WORD language;
    std::string text;  // UTF-8
};

// A resource that only the Windows loader and shell read (RT_MANIFEST, RT_VERSION): where
// it stands in the script, not its contents.
struct ScriptResource {
    WORD type;
    WORD id;
    WORD language;
    bool operator==(const ScriptResource&) const = default;
};

struct ResourceScript {
    std::vector<ScriptDialog> dialogs;
    std::vector<ScriptIcon> icons;
    std::vector<ScriptString> strings;  // in script order
    std::vector<ScriptResource> windowsOnly;
};

// One block of a string table: strings 16 (id - 1) to 16 (id - 1) + 15 of one language.
struct StringBlock {
    WORD id;
    WORD language;
    std::vector<uint8_t> bytes;
};

// Parses a UTF-8 script as the resource compiler does with code page 65001. Preprocessor
// lines other than #include are refused, and #include is skipped: the symbols the script
// may use are the window, dialog, control and language constants of <windows.h>, and
// anything inside VERSIONINFO, which is passed over. Errors throw TemplateError naming the
// line.
ResourceScript ParseResourceScript(const std::string& text);

// The string resources in the layout a resource compiler writes: a block holds sixteen
// strings, each its length in UTF-16 units then those units, with no terminator; absent
// strings are empty. Blocks come in order of language, then id.
std::vector<StringBlock> WriteStringBlocks(const std::vector<ScriptString>& strings);

}  // namespace lumissa::dialog

#endif

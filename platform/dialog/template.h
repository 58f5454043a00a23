// Classic (not extended) dialog templates: the binary layout that resource compilers write
// and dialog managers read, parsed into plain values and written back.
#ifndef LUMISSA_DIALOG_TEMPLATE_H
#define LUMISSA_DIALOG_TEMPLATE_H

#include <windows.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumissa::dialog {

// A template field that is either a number (0xFFFF then the ordinal) or a string; a menu or
// class that is neither (a single 0) is "none".
struct NameOrId {
    bool isId = false;
    WORD id = 0;
    std::string name;  // UTF-8

    static NameOrId Id(WORD value) { return {true, value, {}}; }
    static NameOrId Name(std::string value) { return {false, 0, std::move(value)}; }
    bool operator==(const NameOrId&) const = default;
};

// Predefined control classes, stored as ordinals.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;

struct DialogItem {
    DWORD style = 0;
    DWORD exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    NameOrId windowClass;
    NameOrId text;
    std::vector<uint8_t> creationData;
    bool operator==(const DialogItem&) const = default;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    NameOrId menu;
    NameOrId windowClass;
    std::string caption;  // UTF-8
    WORD pointSize = 0;   // with DS_SETFONT only
    std::string face;     // UTF-8, with DS_SETFONT only
    std::vector<DialogItem> items;
    bool operator==(const DialogTemplate&) const = default;
};

class TemplateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads a classic template; throws TemplateError when it is cut short or is an extended one.
DialogTemplate ParseDialogTemplate(std::span<const uint8_t> bytes);

// The template in the layout a resource compiler writes: strings in UTF-16, every item on a
// four-byte boundary from the start of the template.
std::vector<uint8_t> WriteDialogTemplate(const DialogTemplate& dlg);

// UTF-8 <-> UTF-16 for template strings; invalid input throws TemplateError.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);
// The code points of UTF-8 text, for drawing it.
std::u32string Utf8ToUtf32(const std::string& text);

}  // namespace lumissa::dialog

#endif

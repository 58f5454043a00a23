// The resources compiled into the program from the saver's resource script.
#ifndef LUMISSA_DIALOG_RESOURCES_H
#define LUMISSA_DIALOG_RESOURCES_H

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lumissa::dialog {

constexpr WORD kDialogResource = 5;     // RT_DIALOG
constexpr WORD kStringResource = 6;     // RT_STRING, a block of sixteen strings
constexpr WORD kIconFileResource = 14;  // RT_GROUP_ICON, kept whole as its .ico file
// Read by the Windows loader and shell alone: named by the script, never compiled here.
constexpr WORD kVersionResource = 16;   // RT_VERSION
constexpr WORD kManifestResource = 24;  // RT_MANIFEST

struct Resource {
    WORD type;
    WORD id;
    WORD language;
    const uint8_t* data;
    size_t size;
};

// Every compiled resource, in script order.
std::span<const Resource> CompiledResources();

// The template bytes of dialog resource `id`; empty when there is none.
std::span<const uint8_t> FindDialogResource(WORD id);

// The .ico file of icon group `id`; empty when there is none.
std::span<const uint8_t> FindIconFile(WORD id);

// String `id` of the compiled string tables in language `language` as UTF-16; empty when
// there is none.
std::u16string LoadStringResource(WORD id, WORD language);

}  // namespace lumissa::dialog

#endif

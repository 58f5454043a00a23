// The resources compiled into the program from the saver's resource script.
#ifndef LUMISSA_DIALOG_RESOURCES_H
#define LUMISSA_DIALOG_RESOURCES_H

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace lumissa::dialog {

constexpr WORD kDialogResource = 5;     // RT_DIALOG
constexpr WORD kIconFileResource = 14;  // RT_GROUP_ICON, kept whole as its .ico file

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

}  // namespace lumissa::dialog

#endif

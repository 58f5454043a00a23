#include "dialog/resources.h"

namespace lumissa::dialog {

std::span<const uint8_t> FindDialogResource(WORD id) {
    for (const Resource& r : CompiledResources()) {
        if (r.type == kDialogResource && r.id == id)
            return {r.data, r.size};
    }
    return {};
}

}  // namespace lumissa::dialog

#include "dialog/resources.h"

namespace lumissa::dialog {

namespace {

std::span<const uint8_t> Find(WORD type, WORD id) {
    for (const Resource& r : CompiledResources()) {
        if (r.type == type && r.id == id)
            return {r.data, r.size};
    }
    return {};
}

}  // namespace

std::span<const uint8_t> FindDialogResource(WORD id) {
    return Find(kDialogResource, id);
}

std::span<const uint8_t> FindIconFile(WORD id) {
    return Find(kIconFileResource, id);
}

}  // namespace lumissa::dialog

/*
 * Looks resources up by walking the table that CompiledResources returns. Dialog and icon lookups
 * hand back a view of the table's own bytes, the first match whatever its language, while a string
 * is matched by language too and copied out of its block.
 */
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

WORD Unit(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<WORD>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace

std::span<const uint8_t> FindDialogResource(WORD id) {
    return Find(kDialogResource, id);
}

std::span<const uint8_t> FindIconFile(WORD id) {
    return Find(kIconFileResource, id);
}

// String id is entry id % 16 of block id / 16 + 1: skip the entries before it, each its
// length and that many UTF-16 units.
std::u16string LoadStringResource(WORD id, WORD language) {
    for (const Resource& r : CompiledResources()) {
        if (r.type != kStringResource || r.id != id / 16 + 1 || r.language != language)
            continue;
        std::span<const uint8_t> block(r.data, r.size);
        size_t at = 0;
        // For id 18 the block is 2 and the loop passes entries 0 and 1, stopping early if the
        // block runs out.
        for (int entry = 0; entry < id % 16 && at + 2 <= block.size(); ++entry)
            at += 2 + 2 * size_t{Unit(block, at)};
        if (at + 2 > block.size() || at + 2 + 2 * size_t{Unit(block, at)} > block.size())
            return {};
        std::u16string text;
        for (size_t i = 0; i < Unit(block, at); ++i)
            text.push_back(static_cast<char16_t>(Unit(block, at + 2 + 2 * i)));
        return text;
    }
    return {};
}

}  // namespace lumissa::dialog

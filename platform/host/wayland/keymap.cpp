/*
 * Compiles the compositor's keymap text into an xkbcommon state that answers symbol and modifier
 * queries. Each successful Load starts a fresh state, with no modifiers down until UpdateModifiers
 * is called.
 */
#include "keymap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace lumissa::host::wayland {

namespace {

// Evdev key codes are XKB key codes less 8.
constexpr uint32_t kEvdevOffset = 8;

}  // namespace

Keymap::Keymap() : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

bool Keymap::Load(int fd, uint32_t size) {
    // From version 7 of the seat the compositor may hand over a read-only mapping: it is
    // mapped private, never shared.
    void* text = size && context_ ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    // The mapping outlives the descriptor, so closing here covers success and failure alike.
    close(fd);
    if (text == MAP_FAILED)
        return false;
    const char* chars = static_cast<const char*>(text);
    // strnlen stops at size, so text without a terminating zero is not read past the mapping.
    xkb_keymap* keymap =
        xkb_keymap_new_from_buffer(context_.get(), chars, strnlen(chars, size),
                                   XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    xkb_state* state = keymap ? xkb_state_new(keymap) : nullptr;
    if (!state) {
        xkb_keymap_unref(keymap);
        return false;
    }
    keymap_.reset(keymap);
    state_.reset(state);
    return true;
}

void Keymap::UpdateModifiers(uint32_t depressed, uint32_t latched, uint32_t locked,
                             uint32_t group) {
    if (state_)
        xkb_state_update_mask(state_.get(), depressed, latched, locked, 0, 0, group);
}

// Evdev code 16 is looked up as XKB code 24.
xkb_keysym_t Keymap::Symbol(uint32_t key) const {
    return state_ ? xkb_state_key_get_one_sym(state_.get(), key + kEvdevOffset) : XKB_KEY_NoSymbol;
}

// The lookup gives -1 for a modifier the keymap lacks, hence the test for above zero.
bool Keymap::ControlDown() const {
    return state_ && xkb_state_mod_name_is_active(state_.get(), XKB_MOD_NAME_CTRL,
                                                  XKB_STATE_MODS_EFFECTIVE) > 0;
}

}  // namespace lumissa::host::wayland

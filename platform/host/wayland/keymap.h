// The keyboard's keymap as the compositor sends it, read by xkbcommon: key symbols and the
// state of the modifiers, for the keys that end the window mode.
#ifndef LUMISSA_WAYLAND_KEYMAP_H
#define LUMISSA_WAYLAND_KEYMAP_H

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <memory>

namespace lumissa::host::wayland {

class Keymap {
  public:
    Keymap();

    // Reads the keymap text from the descriptor, which it closes; false when it cannot be
    // read (the previous keymap stays).
    bool Load(int fd, uint32_t size);
    void UpdateModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);

    // The symbol of an evdev key code, as wl_keyboard.key carries it; XKB_KEY_NoSymbol
    // without a keymap.
    xkb_keysym_t Symbol(uint32_t key) const;
    bool ControlDown() const;

  private:
    struct Free {
        void operator()(xkb_context* p) const { xkb_context_unref(p); }
        void operator()(xkb_keymap* p) const { xkb_keymap_unref(p); }
        void operator()(xkb_state* p) const { xkb_state_unref(p); }
    };
    std::unique_ptr<xkb_context, Free> context_;
    std::unique_ptr<xkb_keymap, Free> keymap_;
    std::unique_ptr<xkb_state, Free> state_;
};

}  // namespace lumissa::host::wayland

#endif

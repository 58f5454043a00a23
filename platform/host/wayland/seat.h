// The seat's pointer and keyboard, bound while the seat has them: a compositor adds and removes
// devices at any time (a headless one has none until a virtual device appears). Events are
// decoded here, into surface pixels and key symbols, for an InputHandler.
#ifndef LUMISSA_WAYLAND_SEAT_H
#define LUMISSA_WAYLAND_SEAT_H

#include <wayland-client.h>

#include "connection.h"
#include "keymap.h"

namespace lumissa::host::wayland {

class InputHandler {
  public:
    virtual ~InputHandler() = default;
    virtual void PointerAt(int x, int y) = 0;
    virtual void ButtonPressed(uint32_t button) = 0;
    virtual void WheelTurned() = 0;
    virtual void KeyboardEntered() = 0;
    virtual void KeyboardLeft() = 0;
    virtual void KeyPressed(uint32_t key, xkb_keysym_t symbol, bool controlDown) = 0;
    // Releases, which only the about box acts on.
    virtual void ButtonReleased(uint32_t) {}
    virtual void KeyReleased(xkb_keysym_t) {}
};

class Seat {
  public:
    // Binds the seat of the globals, if there is one. With hideCursor, the pointer shows no
    // image over the saver's surface.
    Seat(const Connection& connection, InputHandler& handler, bool hideCursor);
    ~Seat();
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

    wl_seat* Handle() const { return seat_; }
    // The serial of the last button press, which a request to move the window names.
    uint32_t ButtonSerial() const { return buttonSerial_; }

  private:
    static const wl_seat_listener kSeatListener;
    static const wl_pointer_listener kPointerListener;
    static const wl_keyboard_listener kKeyboardListener;

    static void OnCapabilities(void* data, wl_seat* seat, uint32_t capabilities);
    static void OnPointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface*,
                               wl_fixed_t x, wl_fixed_t y);
    static void OnPointerMotion(void* data, wl_pointer*, uint32_t time, wl_fixed_t x, wl_fixed_t y);
    static void OnButton(void* data, wl_pointer*, uint32_t serial, uint32_t time, uint32_t button,
                         uint32_t state);
    static void OnAxis(void* data, wl_pointer*, uint32_t time, uint32_t axis, wl_fixed_t value);
    static void OnKeymap(void* data, wl_keyboard*, uint32_t format, int fd, uint32_t size);
    static void OnKeyboardEnter(void* data, wl_keyboard*, uint32_t serial, wl_surface*,
                                wl_array* keys);
    static void OnKeyboardLeave(void* data, wl_keyboard*, uint32_t serial, wl_surface*);
    static void OnKey(void* data, wl_keyboard*, uint32_t serial, uint32_t time, uint32_t key,
                      uint32_t state);
    static void OnModifiers(void* data, wl_keyboard*, uint32_t serial, uint32_t depressed,
                            uint32_t latched, uint32_t locked, uint32_t group);

    void ReleasePointer();
    void ReleaseKeyboard();

    wl_seat* seat_ = nullptr;
    uint32_t version_;
    InputHandler& handler_;
    bool hideCursor_;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    Keymap keymap_;
    uint32_t buttonSerial_ = 0;
};

}  // namespace lumissa::host::wayland

#endif

/*
 * Turns the events of one wl_seat into calls on an InputHandler. The constructor binds the seat,
 * its capabilities event creates or drops the pointer and keyboard, and their listeners pass on
 * what the devices report. Every callback finds its Seat through the data pointer given with the
 * listener. Keymap and modifier events go to keymap_ instead, and key events read their symbol and
 * Ctrl state from it, so those must have come first.
 */
#include "seat.h"

#include <unistd.h>

namespace lumissa::host::wayland {

namespace {

// Events the saver does not act on.
template <typename... Args>
void Ignore(void*, Args...) {}

// libwayland keeps this raw pointer for as long as the proxy lives, so the Seat must stay at its
// address until its proxies are destroyed.
Seat& Of(void* data) {
    return *static_cast<Seat*>(data);
}

}  // namespace

// libwayland aborts on an event whose listener entry is null, so unused events get Ignore instead
// of being left out.
const wl_seat_listener Seat::kSeatListener = {
    .capabilities = OnCapabilities,
    .name = Ignore<wl_seat*, const char*>,
};

// Frame events are ignored: each event is acted on as it arrives, not gathered into its frame.
const wl_pointer_listener Seat::kPointerListener = {
    .enter = OnPointerEnter,
    .leave = Ignore<wl_pointer*, uint32_t, wl_surface*>,
    .motion = OnPointerMotion,
    .button = OnButton,
    .axis = OnAxis,
    .frame = Ignore<wl_pointer*>,
    .axis_source = Ignore<wl_pointer*, uint32_t>,
    .axis_stop = Ignore<wl_pointer*, uint32_t, uint32_t>,
    .axis_discrete = Ignore<wl_pointer*, uint32_t, int32_t>,
    .axis_value120 = Ignore<wl_pointer*, uint32_t, int32_t>,
};

const wl_keyboard_listener Seat::kKeyboardListener = {
    .keymap = OnKeymap,
    .enter = OnKeyboardEnter,
    .leave = OnKeyboardLeave,
    .key = OnKey,
    .modifiers = OnModifiers,
    .repeat_info = Ignore<wl_keyboard*, int32_t, int32_t>,
};

Seat::Seat(const Connection& connection, InputHandler& handler, bool hideCursor)
    : version_(connection.Get().seatVersion), handler_(handler), hideCursor_(hideCursor) {
    // With no seat announced, nothing is bound and the handler gets no calls from here.
    if (!connection.Get().seatName)
        return;
    seat_ = static_cast<wl_seat*>(wl_registry_bind(connection.Registry(), connection.Get().seatName,
                                                   &wl_seat_interface, version_));
    // Added before the next dispatch, or the first capabilities event would be lost.
    wl_seat_add_listener(seat_, &kSeatListener, this);
}

Seat::~Seat() {
    ReleasePointer();
    ReleaseKeyboard();
    // A request newer than the bound version is a protocol error: at version 4 the pointer and
    // keyboard are released (since 3), but the seat (since 5) is only destroyed on the client's
    // side.
    if (seat_ && version_ >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(seat_);
    else if (seat_)
        wl_seat_destroy(seat_);
}

// Devices come and go: the pointer and the keyboard are bound while the seat has them.
void Seat::OnCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    Seat& s = Of(data);
    bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    // Each event carries the full set, so a device already bound is not bound twice: 3 binds both,
    // and a following 2 drops the pointer and keeps the keyboard.
    if (pointer && !s.pointer_) {
        s.pointer_ = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(s.pointer_, &kPointerListener, data);
    } else if (!pointer) {
        s.ReleasePointer();
    }
    if (keyboard && !s.keyboard_) {
        s.keyboard_ = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(s.keyboard_, &kKeyboardListener, data);
    } else if (!keyboard) {
        s.ReleaseKeyboard();
    }
}

void Seat::ReleasePointer() {
    if (!pointer_)
        return;
    if (version_ >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(pointer_);
    else
        wl_pointer_destroy(pointer_);
    // Null lets a later capabilities event bind a pointer again, and keeps the destructor from
    // releasing this one twice.
    pointer_ = nullptr;
}

void Seat::ReleaseKeyboard() {
    if (!keyboard_)
        return;
    if (version_ >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(keyboard_);
    else
        wl_keyboard_destroy(keyboard_);
    keyboard_ = nullptr;
}

// Full screen, a null cursor hides the pointer over the surface.
void Seat::OnPointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface*,
                          wl_fixed_t x, wl_fixed_t y) {
    // The request needs the serial of this enter, so it is repeated each time the pointer comes
    // in.
    if (Of(data).hideCursor_)
        wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
    // The fixed-point position counts 256ths and loses its fraction: 2688, or 10.5, becomes 10.
    Of(data).handler_.PointerAt(wl_fixed_to_int(x), wl_fixed_to_int(y));
}

void Seat::OnPointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    Of(data).handler_.PointerAt(wl_fixed_to_int(x), wl_fixed_to_int(y));
}

void Seat::OnButton(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button,
                    uint32_t state) {
    Seat& s = Of(data);
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) {
        s.buttonSerial_ = serial;
        s.handler_.ButtonPressed(button);
    } else {
        s.handler_.ButtonReleased(button);
    }
}

void Seat::OnAxis(void* data, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {
    Of(data).handler_.WheelTurned();
}

// The descriptor is ours to close: Load does so itself, and the other branch must, or each such
// event would leak one.
void Seat::OnKeymap(void* data, wl_keyboard*, uint32_t format, int fd, uint32_t size) {
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
        Of(data).keymap_.Load(fd, size);
    else
        close(fd);
}

// The keys held when the focus comes are no presses: only keys pressed afterwards count.
void Seat::OnKeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {
    Of(data).handler_.KeyboardEntered();
}

void Seat::OnKeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
    Of(data).handler_.KeyboardLeft();
}

// Without a keymap the symbol is XKB_KEY_NoSymbol, but the press is still reported, with its key
// code.
void Seat::OnKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    Seat& s = Of(data);
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED)
        s.handler_.KeyReleased(s.keymap_.Symbol(key));
    else
        s.handler_.KeyPressed(key, s.keymap_.Symbol(key), s.keymap_.ControlDown());
}

void Seat::OnModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                       uint32_t locked, uint32_t group) {
    Of(data).keymap_.UpdateModifiers(depressed, latched, locked, group);
}

}  // namespace lumissa::host::wayland

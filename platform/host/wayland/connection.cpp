/*
 * Opens the display connection, binds the globals the back end uses and turns a failed connection
 * into one line of text. Connect comes first, then BindGlobals, whose round trips run the static
 * listener callbacks; these get the Connection as their data pointer and fill globals_ and
 * outputs_. The registry listener stays in place afterwards, so later dispatches of the display's
 * events keep the list of outputs current. DescribeFailure draws on the display's error state and
 * on the text that the log handler kept, which is shared by the whole process.
 */
#include "connection.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace lumissa::host::wayland {

namespace {

// The highest versions whose events the back end handles.
constexpr uint32_t kCompositorVersion = 4;  // wl_surface.damage_buffer
constexpr uint32_t kSeatVersion = 5;
constexpr uint32_t kWmBaseVersion = 5;

// The last message libwayland logged, such as the compositor's text of a protocol error.
std::string lastLogged;

// The handler gets no user pointer, hence the file-wide string. Text beyond 511 characters is cut,
// and trailing newlines and spaces go, so that the message can end a single line.
void KeepLogged(const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    lastLogged = text;
    while (!lastLogged.empty() && (lastLogged.back() == '\n' || lastLogged.back() == ' '))
        lastLogged.pop_back();
}

// Binds at the lower of the two versions: offered 6 with highest 4 gives 4, offered 3 gives 3.
// Asking for more than is offered would be a protocol error, and a higher version than the highest
// could bring events without a handler.
template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered,
        uint32_t highest, uint32_t* bound = nullptr) {
    uint32_t version = std::min(offered, highest);
    if (bound)
        *bound = version;
    return static_cast<T*>(wl_registry_bind(registry, name, interface, version));
}

}  // namespace

// Proxies have to be destroyed before the disconnect, which frees the display they belong to. The
// flush sends the destroy requests still in the buffer.
Connection::~Connection() {
    if (!display_)
        return;
    if (globals_.decoration)
        zxdg_decoration_manager_v1_destroy(globals_.decoration);
    if (globals_.output)
        wl_output_destroy(globals_.output);
    if (globals_.wmBase)
        xdg_wm_base_destroy(globals_.wmBase);
    if (globals_.shm)
        wl_shm_destroy(globals_.shm);
    if (globals_.compositor)
        wl_compositor_destroy(globals_.compositor);
    if (registry_)
        wl_registry_destroy(registry_);
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

bool Connection::Connect(std::string& problem) {
    wl_log_set_handler_client(KeepLogged);
    display_ = wl_display_connect(nullptr);
    if (display_)
        return true;
    const char* name = std::getenv("WAYLAND_DISPLAY");
    problem = std::string("cannot connect to the Wayland compositor '") +
              (name && *name ? name : "wayland-0") + "': " + std::strerror(errno);
    return false;
}

void Connection::OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                          uint32_t version) {
    auto* c = static_cast<Connection*>(data);
    Globals& g = c->globals_;
    std::string_view which = interface;
    if (which == wl_output_interface.name) {
        c->outputs_.push_back(name);
        // The match is made only as a global is announced, so WantOutput has to be called before
        // BindGlobals.
        if (name == c->wantedOutput_ && !g.output)
            g.output = Bind<wl_output>(registry, name, &wl_output_interface, version, 1);
    } else if (which == wl_compositor_interface.name && !g.compositor) {
        g.compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version,
                                           kCompositorVersion, &g.compositorVersion);
    } else if (which == wl_shm_interface.name && !g.shm) {
        g.shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (which == xdg_wm_base_interface.name && !g.wmBase) {
        g.wmBase =
            Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, kWmBaseVersion);
    } else if (which == wl_seat_interface.name && !g.seatName) {
        // Only the first seat is noted, and not bound here; a seatName of 0 means none has been
        // seen.
        g.seatName = name;
        g.seatVersion = std::min(version, kSeatVersion);
    } else if (which == zxdg_decoration_manager_v1_interface.name && !g.decoration) {
        g.decoration = Bind<zxdg_decoration_manager_v1>(
            registry, name, &zxdg_decoration_manager_v1_interface, version, 1);
    }
}

// The name may be that of any global; one that is no output matches nothing. A bound
// globals_.output stays until the destructor.
void Connection::OnGlobalRemove(void* data, wl_registry*, uint32_t name) {
    auto& outputs = static_cast<Connection*>(data)->outputs_;
    outputs.erase(std::remove(outputs.begin(), outputs.end(), name), outputs.end());
}

void Connection::OnShmFormat(void* data, wl_shm*, uint32_t format) {
    static_cast<Connection*>(data)->globals_.shmFormats.push_back(format);
}

// The compositor asks whether the client is alive.
void Connection::OnPing(void*, xdg_wm_base* base, uint32_t serial) {
    xdg_wm_base_pong(base, serial);
}

// Two round trips: the first brings the globals, the second what the bound ones tell at once
// (the buffer formats, the seat's devices).
bool Connection::BindGlobals(std::string& problem) {
    // Static, because libwayland keeps the pointers to the listeners and not copies.
    static const wl_registry_listener registryListener = {OnGlobal, OnGlobalRemove};
    static const wl_shm_listener shmListener = {OnShmFormat};
    static const xdg_wm_base_listener wmBaseListener = {OnPing};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    if (wl_display_roundtrip(display_) >= 0) {
        // Added before the second round trip, which brings the formats: events for a proxy without
        // a listener are dropped.
        if (globals_.shm)
            wl_shm_add_listener(globals_.shm, &shmListener, this);
        if (globals_.wmBase)
            xdg_wm_base_add_listener(globals_.wmBase, &wmBaseListener, this);
    }
    // Failed() catches a first round trip that went wrong.
    if (Failed() || wl_display_roundtrip(display_) < 0) {
        problem = DescribeFailure();
        return false;
    }
    // Names the first one missing in this order. Seat, decoration manager and output may be
    // absent.
    const char* missing = !globals_.compositor ? "wl_compositor"
                          : !globals_.shm      ? "wl_shm"
                          : !globals_.wmBase   ? "xdg_wm_base (xdg-shell)"
                                               : nullptr;
    if (missing)
        problem = std::string("the Wayland compositor offers no ") + missing;
    return !missing;
}

bool Connection::HasShmFormat(uint32_t format) const {
    const auto& formats = globals_.shmFormats;
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

std::string Connection::DescribeFailure() const {
    int error = display_ ? wl_display_get_error(display_) : 0;
    // libwayland reports a protocol error as EPROTO. Any other error is told as a closed
    // connection, with EPIPE's text where no error is set.
    if (error != EPROTO) {
        return std::string("the Wayland compositor closed the connection (") +
               std::strerror(error ? error : EPIPE) + ")";
    }
    if (!lastLogged.empty())
        return "Wayland protocol error: " + lastLogged;
    // Without logged text the line is built from numbers: code 3 on a wl_surface with id 12 gives
    // "Wayland protocol error 3 on wl_surface@12".
    const wl_interface* interface = nullptr;
    uint32_t id = 0;
    uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
    return "Wayland protocol error " + std::to_string(code) + " on " +
           (interface ? interface->name : "an unknown object") + "@" + std::to_string(id);
}

}  // namespace lumissa::host::wayland

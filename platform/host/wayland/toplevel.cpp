#include "toplevel.h"

#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace lumissa::host::wayland {

namespace {

template <typename... Args>
void Ignore(void*, Args...) {}

}  // namespace

// The surface and its toplevel role, with the listeners.
void Toplevel::Create(const Globals& g) {
    static const xdg_surface_listener surfaceListener = {OnSurfaceConfigure};
    static const xdg_toplevel_listener toplevelListener = {
        .configure = OnConfigure,
        .close = OnClose,
        .configure_bounds = Ignore<xdg_toplevel*, int32_t, int32_t>,
        .wm_capabilities = Ignore<xdg_toplevel*, wl_array*>,
    };
    surface_ = wl_compositor_create_surface(g.compositor);
    xdgSurface_ = xdg_wm_base_get_xdg_surface(g.wmBase, surface_);
    xdg_surface_add_listener(xdgSurface_, &surfaceListener, this);
    toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
    xdg_toplevel_add_listener(toplevel_, &toplevelListener, this);
}

// Who draws the window's title bar and frame, where the compositor lets the client ask: the
// compositor (server side) or the window itself (client side). The compositor's answer comes
// with a configure; where it is client side, the window mode draws none, as where the
// protocol is missing.
void Toplevel::AskDecoration(const Globals& g, uint32_t mode) {
    if (!g.decoration)
        return;
    decoration_ = zxdg_decoration_manager_v1_get_toplevel_decoration(g.decoration, toplevel_);
    zxdg_toplevel_decoration_v1_set_mode(decoration_, mode);
}

// The surface is committed without a buffer: the compositor answers with the first
// configure, and the first buffer follows its acknowledgement.
Toplevel::Toplevel(Connection& connection, bool fullScreen) {
    const Globals& g = connection.Get();
    Create(g);
    xdg_toplevel_set_title(toplevel_, fullScreen ? kFullScreenTitle : kWindowTitle);
    if (!fullScreen)
        AskDecoration(g, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    xdg_toplevel_set_app_id(toplevel_, kAppId);
    // No idle inhibitor: the idle daemon that started the saver must still lock the session
    // and turn the outputs off at its later timeouts. Without an output of its own the
    // compositor picks one.
    if (fullScreen)
        xdg_toplevel_set_fullscreen(toplevel_, g.output);
    wl_surface_commit(surface_);
    wl_display_flush(connection.Display());
}

// Equal least and greatest sizes: compositors float such a window and keep its size.
Toplevel::Toplevel(Connection& connection, const char* title, int width, int height) {
    Create(connection.Get());
    xdg_toplevel_set_title(toplevel_, title);
    xdg_toplevel_set_app_id(toplevel_, kAppId);
    xdg_toplevel_set_min_size(toplevel_, width, height);
    xdg_toplevel_set_max_size(toplevel_, width, height);
    AskDecoration(connection.Get(), ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE);
    wl_surface_commit(surface_);
    wl_display_flush(connection.Display());
}

Toplevel::~Toplevel() {
    if (decoration_)
        zxdg_toplevel_decoration_v1_destroy(decoration_);  // before its toplevel
    xdg_toplevel_destroy(toplevel_);
    xdg_surface_destroy(xdgSurface_);
    wl_surface_destroy(surface_);
}

// The toplevel's configure comes first; the surface's configure closes the sequence.
void Toplevel::OnConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    auto* t = static_cast<Toplevel*>(data);
    t->width_ = width;
    t->height_ = height;
}

void Toplevel::OnSurfaceConfigure(void* data, xdg_surface*, uint32_t serial) {
    auto* t = static_cast<Toplevel*>(data);
    // A newer configure overwrites one not yet taken, and acknowledging the last serial covers
    // those before it. After 800x600 with serial 5 and 1024x768 with serial 6, one TakeConfigure
    // acknowledges 6 and gives 1024x768; the next returns false.
    t->serial_ = serial;
    t->pending_ = true;
    t->configured_ = true;
}

void Toplevel::OnClose(void* data, xdg_toplevel*) {
    static_cast<Toplevel*>(data)->closeRequested_ = true;
}

bool Toplevel::TakeCloseRequest() {
    bool requested = closeRequested_;
    closeRequested_ = false;
    return requested;
}

void Toplevel::Move(wl_seat* seat, uint32_t serial) {
    xdg_toplevel_move(toplevel_, seat, serial);
}

bool Toplevel::TakeConfigure(int& width, int& height) {
    if (!pending_)
        return false;
    pending_ = false;
    xdg_surface_ack_configure(xdgSurface_, serial_);
    width = width_;
    height = height_;
    return true;
}

}  // namespace lumissa::host::wayland

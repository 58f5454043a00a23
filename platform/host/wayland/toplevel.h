// The saver's surface as an xdg_toplevel: full screen on the connection's output (or on the one
// the compositor picks) titled "Screen Saver", or an ordinary resizable window "Lumissa" whose
// title bar and frame the compositor is asked to draw (xdg-decoration), or a dialog box of a
// fixed size that draws its own. All have the app id "lumissa". The compositor's configure
// events say the size; the last one is acted on.
#ifndef LUMISSA_WAYLAND_TOPLEVEL_H
#define LUMISSA_WAYLAND_TOPLEVEL_H

#include <wayland-client.h>

#include <cstdint>

#include "connection.h"

struct xdg_surface;
struct xdg_toplevel;
struct zxdg_toplevel_decoration_v1;

namespace lumissa::host::wayland {

// The titles of the saver window, as the screen-saver library and the X11 back end have them.
inline constexpr char kFullScreenTitle[] = "Screen Saver";
inline constexpr char kWindowTitle[] = "Lumissa";
inline constexpr char kAppId[] = "lumissa";

class Toplevel {
  public:
    Toplevel(Connection& connection, bool fullScreen);
    // A window of one fixed size with its own title, as a dialog box is: it draws its own
    // frame and caption bar.
    Toplevel(Connection& connection, const char* title, int width, int height);
    ~Toplevel();
    Toplevel(const Toplevel&) = delete;
    Toplevel& operator=(const Toplevel&) = delete;

    wl_surface* Surface() const { return surface_; }
    bool Configured() const { return configured_; }
    // The size of a configure not acted on yet, acknowledged now; 0 where the compositor
    // leaves the size to the client. False when none came since the last call.
    bool TakeConfigure(int& width, int& height);
    // The compositor asked the window to close (its close button, or a command).
    bool CloseRequested() const { return closeRequested_; }
    // Whether a close request came since the last call.
    bool TakeCloseRequest();
    // Lets the user move the window with the pointer, after a button press of that serial.
    void Move(wl_seat* seat, uint32_t serial);

  private:
    void Create(const Globals& globals);
    void AskDecoration(const Globals& globals, uint32_t mode);
    static void OnSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial);
    static void OnConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height,
                            wl_array* states);
    static void OnClose(void* data, xdg_toplevel*);

    wl_surface* surface_ = nullptr;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    zxdg_toplevel_decoration_v1* decoration_ = nullptr;
    bool configured_ = false;
    bool pending_ = false;
    uint32_t serial_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool closeRequested_ = false;
};

}  // namespace lumissa::host::wayland

#endif

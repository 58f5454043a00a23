// The connection to the Wayland compositor: the globals the saver binds, and what happens when
// the connection fails. libwayland's own messages are kept rather than printed, so that a
// failure is told in one line.
#ifndef LUMISSA_WAYLAND_CONNECTION_H
#define LUMISSA_WAYLAND_CONNECTION_H

#include <wayland-client.h>

#include <cstdint>
#include <string>
#include <vector>

struct xdg_wm_base;
struct zxdg_decoration_manager_v1;

namespace lumissa::host::wayland {

// Exit code after the compositor went away or reported a protocol error.
constexpr int kExitCompositorFailure = 1;

// What the compositor offers, bound at the versions the back end speaks.
struct Globals {
    wl_compositor* compositor = nullptr;
    uint32_t compositorVersion = 0;
    wl_shm* shm = nullptr;
    std::vector<uint32_t> shmFormats;
    xdg_wm_base* wmBase = nullptr;
    // The seat is bound by its user, so that the first report of its devices reaches it.
    uint32_t seatName = 0;
    uint32_t seatVersion = 0;
    zxdg_decoration_manager_v1* decoration = nullptr;    // null where it is not offered
    wl_output* output = nullptr;  // the output asked for by WantOutput, once bound
};

class Connection {
  public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The wl_output global of this name is bound with the others (a full-screen saver aimed at
    // one output).
    void WantOutput(uint32_t name) { wantedOutput_ = name; }
    // The names of the wl_output globals the compositor offers now.
    const std::vector<uint32_t>& Outputs() const { return outputs_; }

    // Connects to the compositor of WAYLAND_DISPLAY (wayland-0 without it); false with the
    // reason when there is none.
    bool Connect(std::string& problem);
    // Binds the globals and learns the buffer formats; false with the reason when one that the
    // saver needs is missing or the connection fails.
    bool BindGlobals(std::string& problem);

    wl_display* Display() const { return display_; }
    wl_registry* Registry() const { return registry_; }
    const Globals& Get() const { return globals_; }
    bool HasShmFormat(uint32_t format) const;

    // Whether the connection has failed: the compositor gone, or a protocol error.
    bool Failed() const { return display_ && wl_display_get_error(display_) != 0; }
    // The failure as one line.
    std::string DescribeFailure() const;

  private:
    static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version);
    static void OnGlobalRemove(void* data, wl_registry*, uint32_t name);
    static void OnShmFormat(void* data, wl_shm* shm, uint32_t format);
    static void OnPing(void* data, xdg_wm_base* base, uint32_t serial);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    Globals globals_;
    uint32_t wantedOutput_ = 0;
    std::vector<uint32_t> outputs_;
};

}  // namespace lumissa::host::wayland

#endif

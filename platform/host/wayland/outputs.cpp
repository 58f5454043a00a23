#include "outputs.h"

#include <cstdio>
#include <string>

#include "../supervisor.h"

namespace lumissa::host::wayland {

namespace {

// A child is named its output by the wl_output global's name, which is the same for every
// client of the compositor.
class OutputsWatcher : public OutputWatcher {
  public:
    explicit OutputsWatcher(Connection& connection) : connection_(connection) {}
    ~OutputsWatcher() override {
        if (sync_)
            wl_callback_destroy(sync_);
    }

    int Fd() const override { return wl_display_get_fd(connection_.Display()); }

    // This process is a client of the compositor too: when its round trip is answered, the
    // compositor has written what it sent the shows before it (see ../focus_vote.h).
    void StartSync() override {
        if (sync_)
            wl_callback_destroy(sync_);
        sync_ = wl_display_sync(connection_.Display());
        wl_callback_add_listener(sync_, &kSyncListener, this);
        wl_display_flush(connection_.Display());
    }
    bool Synced() override { return !sync_; }

    Verdict Handle(Supervisor& shows, bool readable) override {
        wl_display* display = connection_.Display();
        if (readable)
            wl_display_dispatch(display);
        wl_display_dispatch_pending(display);
        wl_display_flush(display);
        if (connection_.Failed()) {
            shows.Say(connection_.DescribeFailure());
            return Verdict::Failed;
        }
        std::vector<std::string> now;
        for (uint32_t name : connection_.Outputs())
            now.push_back(std::to_string(name));
        return shows.Follow(now) ? Verdict::Go : Verdict::Failed;
    }

  private:
    static void OnSynced(void* data, wl_callback* callback, uint32_t) {
        wl_callback_destroy(callback);
        static_cast<OutputsWatcher*>(data)->sync_ = nullptr;
    }
    static constexpr wl_callback_listener kSyncListener = {.done = OnSynced};

    Connection& connection_;
    wl_callback* sync_ = nullptr;
};

}  // namespace

int RunOnOutputs(Connection& connection) {
    Supervisor shows(true);
    OutputsWatcher watcher(connection);
    return Supervise(watcher, shows);
}

}  // namespace lumissa::host::wayland

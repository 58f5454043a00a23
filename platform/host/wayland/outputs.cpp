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

    int Fd() const override { return wl_display_get_fd(connection_.Display()); }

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
    Connection& connection_;
};

}  // namespace

int RunOnOutputs(Connection& connection) {
    Supervisor shows;
    OutputsWatcher watcher(connection);
    return Supervise(watcher, shows);
}

}  // namespace lumissa::host::wayland

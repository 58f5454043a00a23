// Full screen on a compositor: this process holds the session's claim, watches the outputs and
// supervises one drawing process per output (see ../supervisor.h), even where there is one, so
// that one added later gets its show; each child takes its own input by the closing rule, and
// its end by input ends all. The keyboard focus moving from one show to another ends nothing;
// its leaving every show ends all (../focus_vote.h).
#ifndef LUMISSA_WAYLAND_OUTPUTS_H
#define LUMISSA_WAYLAND_OUTPUTS_H

#include "connection.h"

namespace lumissa::host::wayland {

// Returns the exit code; after a close signal the caller ends by it.
int RunOnOutputs(Connection& connection);

}  // namespace lumissa::host::wayland

#endif

// Full screen on a compositor with several outputs: this process watches the outputs and
// supervises one drawing process per output (see ../supervisor.h); each child takes its own
// input, by the closing rule of today's saver, and its end by input ends all.
#ifndef LUMISSA_WAYLAND_OUTPUTS_H
#define LUMISSA_WAYLAND_OUTPUTS_H

#include "connection.h"

namespace lumissa::host::wayland {

// Returns the exit code; after a close signal the caller ends by it.
int RunOnOutputs(Connection& connection);

}  // namespace lumissa::host::wayland

#endif

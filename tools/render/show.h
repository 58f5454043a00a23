// Runs the slide show on the virtual clock: timeline, frames and trace.
#ifndef LUMISSA_RENDER_SHOW_H
#define LUMISSA_RENDER_SHOW_H

#include <functional>

#include "options.h"

namespace lumissa::render {

// afterTick is called after every tick, to stop the run by throwing.
void RunShow(const Options& options, const std::function<void()>& afterTick = {});

}  // namespace lumissa::render

#endif

// Runs the slide show on the virtual clock: timeline, frames and trace.
#ifndef LUMISSA_RENDER_SHOW_H
#define LUMISSA_RENDER_SHOW_H

#include "options.h"

namespace lumissa::render {

void RunShow(const Options& options);

}  // namespace lumissa::render

#endif

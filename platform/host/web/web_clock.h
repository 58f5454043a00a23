// The clock of the page's show: whole milliseconds of performance.now(), which no change of the
// wall clock moves.
#ifndef LUMISSA_WEB_CLOCK_H
#define LUMISSA_WEB_CLOCK_H

#include <emscripten.h>

#include "host/host.h"

namespace lumissa::host::web {

class WebClock : public Clock {
  public:
    int64_t NowMs() override { return static_cast<int64_t>(emscripten_get_now()); }
};

}  // namespace lumissa::host::web

#endif

// The clock of the hosts that run on a display: milliseconds of the monotonic clock, which no
// change of the wall clock moves.
#ifndef LUMISSA_HOST_REAL_CLOCK_H
#define LUMISSA_HOST_REAL_CLOCK_H

#include <chrono>

#include "host.h"

namespace lumissa::host {

class RealClock : public Clock {
  public:
    int64_t NowMs() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

}  // namespace lumissa::host

#endif

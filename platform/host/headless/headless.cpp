/*
 * Steps a saver window one timer expiry at a time, setting the clock first because the host
 * refuses to dispatch a timer whose due time is still ahead.
 */
#include "headless.h"

namespace lumissa::host {

HeadlessSaver::HeadlessSaver(int width, int height, bool preview) : host_(clock_) {
    host_.CreateSaverWindow(width, height, preview);
}

HeadlessSaver::~HeadlessSaver() {
    Close();
}

bool HeadlessSaver::Tick() {
    int64_t due = host_.NextTimerDue();
    if (due < 0 || host_.QuitPosted())
        return false;
    if (due > clock_.NowMs())
        clock_.Set(due);
    return host_.DispatchDueTimer();
}

int HeadlessSaver::Close() {
    host_.DestroySaverWindow();
    return host_.ExitCode();
}

}  // namespace lumissa::host

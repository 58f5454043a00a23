// The module of the page's worker: what its script calls. One show at a time; the script
// calls lumissa_step again after the milliseconds it returns.
#include <emscripten.h>

#include <memory>

#include "page_show.h"

using namespace lumissa::host;
using namespace lumissa::host::web;

namespace {

std::unique_ptr<PageShow> show;
CloseRule fullScreenRule;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void lumissa_start(int width, int height) {
    show.reset();
    show = std::make_unique<PageShow>(width, height);
}

EMSCRIPTEN_KEEPALIVE int lumissa_step() {
    return show ? show->Step() : -1;
}

EMSCRIPTEN_KEEPALIVE int lumissa_ticks() {
    return show ? show->Ticks() : 0;
}

EMSCRIPTEN_KEEPALIVE void lumissa_resize(int width, int height) {
    if (show)
        show->Resize(width, height);
}

// The page hides: the show ends, and its memory goes with it.
EMSCRIPTEN_KEEPALIVE void lumissa_stop() {
    show.reset();
}

// Full screen begins or ends, or the rule has decided to leave it: pointer distances count
// from the next position seen in full screen, never from one of an earlier time there.
EMSCRIPTEN_KEEPALIVE void lumissa_full_screen_changes() {
    fullScreenRule = CloseRule();
}

EMSCRIPTEN_KEEPALIVE int lumissa_leaves_full_screen(int input, int detail, int x, int y) {
    return LeavesFullScreen(fullScreenRule, static_cast<PageInput>(input), detail, x, y);
}

EMSCRIPTEN_KEEPALIVE int lumissa_draw_ticks(int width, int height, int ticks) {
    show.reset();
    return DrawTicks(width, height, ticks);
}

}  // extern "C"

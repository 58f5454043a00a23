/*
 * Drives a saver window from the page's calls: a step fires the due timer, then posts the rows
 * still dirty. The poster holds a pointer to the window's framebuffer, so a restarted window must
 * be followed anew. Page input is turned into window messages for the closing rule.
 */
#include "page_show.h"

#include <algorithm>

#include "host/headless/headless.h"

namespace lumissa::host::web {

PageShow::PageShow(int width, int height) : host_(clock_) {
    host_.CreateSaverWindow(width, height, false);
    host_.Saver()->Dc().SetHook(&poster_);
    poster_.Follow(host_.Saver()->Fb());
    poster_.PostDirty();
}

PageShow::~PageShow() {
    // Done here while poster_ still lives: members die in reverse order, poster_ before host_, and
    // the window's device context was given its address.
    host_.DestroySaverWindow();
}

int PageShow::Step() {
    if (host_.DispatchDueTimer())
        ++ticks_;
    poster_.PostDirty();
    int64_t due = host_.NextTimerDue();
    if (due < 0)
        return -1;
    // An overdue timer gives 0, never a negative that could read as -1: due 1000 at 1012 yields 0,
    // not -12.
    return static_cast<int>(std::max<int64_t>(0, due - clock_.NowMs()));
}

void PageShow::Resize(int width, int height) {
    ticks_ = 0;
    poster_.Follow(host_.RestartSaverWindow(width, height)->Fb());
    poster_.PostDirty();
}

namespace {

// The message of a mouse button as the page numbers them: 0 left, 1 middle, 2 right, others
// extra buttons.
UINT ButtonMessage(int button) {
    switch (button) {
        case 0: return WM_LBUTTONDOWN;
        case 1: return WM_MBUTTONDOWN;
        case 2: return WM_RBUTTONDOWN;
        default: return WM_XBUTTONDOWN;
    }
}

}  // namespace

bool LeavesFullScreen(CloseRule& rule, PageInput input, int detail, int x, int y) {
    switch (input) {
        case PageInput::Key: return rule.Closes(WM_KEYDOWN, 0, x, y);
        case PageInput::Button: return rule.Closes(ButtonMessage(detail), 0, x, y);
        case PageInput::Motion: return rule.Closes(WM_MOUSEMOVE, 0, x, y);
        case PageInput::Deactivation: return rule.Closes(WM_ACTIVATEAPP, FALSE, x, y);
    }
    // Reached when the cast integer matches no enumerator.
    return false;
}

bool DrawTicks(int width, int height, int ticks) {
    HeadlessSaver saver(width, height);
    for (int i = 0; i < ticks; ++i) {
        if (!saver.Tick())
            return false;
    }
    // No hook is set, so the picture goes out once, whole.
    RowPoster poster;
    poster.Follow(saver.Window().Fb());
    poster.PostDirty();
    return true;
}

}  // namespace lumissa::host::web

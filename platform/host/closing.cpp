/*
 * Decides message by message whether the saver ends; only pointer motion needs state, a start
 * point that later motion leaves alone, so slow drift adds up.
 */
#include "closing.h"

namespace lumissa::host {

namespace {

int Distance(int a, int b) {
    return a > b ? a - b : b - a;
}

}  // namespace

void CloseRule::StartPointerAt(int x, int y) {
    havePointer_ = true;
    startX_ = x;
    startY_ = y;
}

bool CloseRule::MovedFar(int x, int y) {
    if (!havePointer_) {
        StartPointerAt(x, y);
        return false;
    }
    // From (100, 100), moving to (102, 102) gives 4 and keeps the saver running; (103, 102) gives
    // 5 and closes it.
    return Distance(x, startX_) + Distance(y, startY_) > kMotionAllowed;
}

bool CloseRule::Closes(UINT message, WPARAM wParam, int x, int y) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
        case WM_POWERBROADCAST: return true;
        case WM_MOUSEMOVE: return MovedFar(x, y);
        case WM_ACTIVATE: return LOWORD(wParam) == WA_INACTIVE;
        case WM_ACTIVATEAPP: return wParam == FALSE;
        default: return false;
    }
}

}  // namespace lumissa::host

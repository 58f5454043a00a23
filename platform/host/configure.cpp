// The configuration switch: the about box of the saver, run modally by the dialog manager.
#include "configure.h"

#include <windows.h>
#include <scrnsave.h>

namespace lumissa::host {

namespace {

// The dialog procedure returns BOOL where DLGPROC returns INT_PTR: calling it through a cast
// pointer would leave the upper half of the result undefined on 64-bit Linux, so the result is
// widened here.
INT_PTR CALLBACK ConfigureDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return ScreenSaverConfigureDialog(hDlg, message, wParam, lParam);
}

}  // namespace

// RegisterDialogClasses first, as the screen-saver library does; the dialog's result is the
// exit code. An owner is a window ID carried in the handle.
int RunConfiguration(const Launch& launch) {
    if (!RegisterDialogClasses(NULL))
        return 0;
    HWND owner =
        launch.hasWindow ? reinterpret_cast<HWND>(static_cast<uintptr_t>(launch.window)) : NULL;
    return static_cast<int>(DialogBoxParamA(NULL, MAKEINTRESOURCEA(DLG_SCRNSAVECONFIGURE), owner,
                                            ConfigureDialogProc, 0));
}

}  // namespace lumissa::host

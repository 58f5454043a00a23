// The about box that stands in for the saver's settings: dialog 2003 of the resource script.
#include <windows.h>
#include <scrnsave.h>

// Dialog procedure of the about box. WM_INITDIALOG returns TRUE so that the focus goes to
// the first tab stop, the OK button. A command from OK ends the dialog with TRUE whatever
// its notification code; IDCANCEL (Esc, a close request) is not handled and so leaves the
// box open.
BOOL WINAPI ScreenSaverConfigureDialog(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (message) {
        case WM_INITDIALOG: return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                EndDialog(hDlg, TRUE);
                return TRUE;
            }
            return FALSE;
        default: return FALSE;
    }
}

// The saver has no window classes of its own for the dialog; succeeding lets the host go on
// to show the box.
BOOL WINAPI RegisterDialogClasses(HANDLE hInst) {
    (void)hInst;
    return TRUE;
}

// The screen-saver library interface of the Linux build: the three callbacks the program
// supplies and DefScreenSaverProc, which the host provides.
#ifndef LUMISSA_SCRNSAVE_H
#define LUMISSA_SCRNSAVE_H

#include <windows.h>

#define DLG_SCRNSAVECONFIGURE 2003
#define ID_APP 100

#ifdef __cplusplus
extern "C" {
#endif

LRESULT WINAPI ScreenSaverProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI DefScreenSaverProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI ScreenSaverConfigureDialog(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI RegisterDialogClasses(HANDLE hInst);

#ifdef __cplusplus
}
#endif

#endif

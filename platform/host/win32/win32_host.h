// The screen-saver library on real Win32: what its entry point and its saver window share.
#ifndef LUMISSA_WIN32_HOST_H
#define LUMISSA_WIN32_HOST_H

#include <windows.h>

namespace lumissa::win32 {

inline constexpr wchar_t kSaverClass[] = L"WindowsScreenSaverClass";
inline constexpr wchar_t kFullScreenTitle[] = L"Screen Saver";
inline constexpr wchar_t kPreviewTitle[] = L"Preview";

// Each returns the process exit code: the message loop's after a saver run, -1 when the
// saver window cannot be made.
int RunFullScreen(HINSTANCE instance);
int RunPreview(HINSTANCE instance, HWND parent);

}  // namespace lumissa::win32

#endif

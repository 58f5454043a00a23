// The process entry of the screen saver: reads the switch from the command line and runs the
// saver full screen, in a preview window or the configuration dialog.
#include <windows.h>
#include <scrnsave.h>

#include <string>

#include "../cmdline.h"
#include "win32_host.h"

// The library's globals, declared by <scrnsave.h>.
HINSTANCE hMainInstance = nullptr;
HWND hMainWindow = nullptr;
WINBOOL fChildPreview = FALSE;

namespace {

using lumissa::host::SaverCommand;
using lumissa::host::SaverMode;

// The switch table is ASCII: every other character becomes '?', which matches no switch,
// digit or blank, so the portable parser reads the wide command line unchanged.
std::string NarrowCommandLine(const wchar_t* text) {
    std::string narrow;
    for (const wchar_t* p = text ? text : L""; *p != L'\0'; ++p) {
        narrow += *p < 0x80 ? static_cast<char>(*p) : '?';
    }
    return narrow;
}

// No switch at all: what is left after the blanks, '-' and '/' that precede a switch.
bool HasNoSwitch(const std::string& text) {
    return text.find_first_not_of(" \t-/") == std::string::npos;
}

HWND WindowFromCommand(const SaverCommand& cmd) {
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(cmd.handle));
}

// The configuration is owned by the window named on the command line, else by the
// foreground window; with no switch at all it has no owner.
HWND ConfigurationOwner(const SaverCommand& cmd, bool noSwitch) {
    if (noSwitch) {
        return nullptr;
    }
    HWND named = WindowFromCommand(cmd);
    return cmd.hasHandle && IsWindow(named) ? named : GetForegroundWindow();
}

// The library's dialog procedure returns BOOL, a DLGPROC an INT_PTR, which is wider on
// 64-bit Windows: the box calls it through a procedure of the right type.
INT_PTR CALLBACK ConfigureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return ScreenSaverConfigureDialog(dialog, message, wParam, lParam);
}

// The about box in its wide-character form, so that its Cyrillic texts show on every code
// page; the dialog's result is the exit code.
int RunConfiguration(HINSTANCE instance, HWND owner) {
    if (!RegisterDialogClasses(instance)) {
        return 0;
    }
    return static_cast<int>(DialogBoxParamW(instance, MAKEINTRESOURCEW(DLG_SCRNSAVECONFIGURE),
                                            owner, ConfigureDialogProc, 0));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    hMainInstance = instance;
    std::string text = NarrowCommandLine(commandLine);
    SaverCommand cmd = lumissa::host::ParseSaverCommandLine(text.c_str());
    switch (cmd.mode) {
        case SaverMode::FullScreen: return lumissa::win32::RunFullScreen(instance);
        case SaverMode::Preview:
            return lumissa::win32::RunPreview(instance, WindowFromCommand(cmd));
        case SaverMode::Configure:
            return RunConfiguration(instance, ConfigurationOwner(cmd, HasNoSwitch(text)));
        case SaverMode::Invalid: break;
    }
    return lumissa::host::kExitInvalid;
}

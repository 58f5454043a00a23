// lumissa-probe: reports the saver's windows and resources as the Win32 API sees them, one
// "key=value" line each, for the Wine tests. A test program: it is not part of the saver.
//   lumissa-probe find CLASS TITLE|* TIMEOUT_MS   a visible top-level window and its controls
//   lumissa-probe preview SCR WIDTH HEIGHT [MS]   runs SCR /p in a window of its own, for at
//                                                 least MS milliseconds when given
//   lumissa-probe owner SCR                       runs SCR /c:HWND with a window of its own
//   lumissa-probe race SCR COUNT                  starts COUNT SCR /s at once
//   lumissa-probe resources SCR                   the resources of SCR (probe_resources.cpp)
//   lumissa-probe activate                        a window of its own takes the foreground
//   lumissa-probe hung TIMEOUT_MS                 whether the full-screen saver window ever
//                                                 counts as hung, until it is gone
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "probe.h"

namespace probe {

std::string Utf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) {
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
    }
    return out;
}

void Print(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string Hex(unsigned long value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", value);
    return text;
}

}  // namespace probe

namespace {

using probe::Hex;
using probe::Print;
using probe::Utf8;

constexpr wchar_t kSaverClass[] = L"WindowsScreenSaverClass";
constexpr wchar_t kFullScreenTitle[] = L"Screen Saver";

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[256] = L"";
    GetClassNameW(hwnd, name, 256);
    return name;
}

std::wstring TextOf(HWND hwnd) {
    wchar_t text[512] = L"";
    GetWindowTextW(hwnd, text, 512);
    return text;
}

// The window's rectangle in its parent's client coordinates (the screen's for a top level).
std::string RectOf(HWND hwnd) {
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&rc), 2);
    return std::to_string(rc.left) + " " + std::to_string(rc.top) + " " + std::to_string(rc.right) +
           " " + std::to_string(rc.bottom);
}

void Describe(HWND hwnd) {
    Print("class=" + Utf8(ClassOf(hwnd)));
    Print("title=" + Utf8(TextOf(hwnd)));
    Print("style=" + Hex(GetWindowLongW(hwnd, GWL_STYLE)));
    Print("exstyle=" + Hex(GetWindowLongW(hwnd, GWL_EXSTYLE)));
    Print("classstyle=" + Hex(GetClassLongW(hwnd, GCL_STYLE)));
    Print("rect=" + RectOf(hwnd));
    Print(std::string("unicode=") + (IsWindowUnicode(hwnd) ? "1" : "0"));
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        Print("control=" + std::to_string(GetDlgCtrlID(child)) + " " + Utf8(ClassOf(child)) + " " +
              Hex(GetWindowLongW(child, GWL_STYLE)) + " " + Utf8(TextOf(child)));
    }
}

struct Search {
    std::wstring cls;
    std::wstring title;  // "*" matches any
    HWND found = nullptr;
};

BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    if (IsWindowVisible(hwnd) && ClassOf(hwnd) == search->cls &&
        (search->title == L"*" || TextOf(hwnd) == search->title)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Handles this thread's messages for up to ms milliseconds, or until done() holds.
template <typename Done>
bool PumpUntil(DWORD ms, Done done) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= ms) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
    }
    return true;
}

int Find(const std::wstring& cls, const std::wstring& title, DWORD timeout) {
    Search search{cls, title};
    PumpUntil(timeout, [&] {
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    });
    if (!search.found) {
        Print("found=0");
        return 1;
    }
    Print("found=1");
    Print("acp=" + std::to_string(GetACP()));
    Describe(search.found);
    return 0;
}

// A borderless top-level window with a client area of width x height, to hold a preview.
HWND CreateParent(int width, int height) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LumissaProbeParent";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"Probe", WS_POPUP | WS_VISIBLE, 0, 0, width,
                           height, nullptr, nullptr, wc.hInstance, nullptr);
}

// Input that would close a full-screen saver; a preview must ignore all of it.
void PostCloseInput(HWND child) {
    PostMessageW(child, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    PostMessageW(child, WM_MOUSEMOVE, 0, MAKELPARAM(60, 60));
    PostMessageW(child, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
}

// Starts SCR with the arguments, its first thread suspended when asked; a null process
// handle when it cannot be started.
PROCESS_INFORMATION StartSaver(const std::wstring& scr, const std::wstring& args, DWORD flags = 0) {
    std::wstring cmd = L"\"" + scr + L"\" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si,
                        &pi)) {
        pi.hProcess = nullptr;
    }
    return pi;
}

bool HasExited(const PROCESS_INFORMATION& pi) {
    return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
}

// Waits up to ms for the process to end, handling this thread's messages meanwhile, and
// prints whether it did and its exit code; one that does not end is terminated.
void ReportExit(PROCESS_INFORMATION& pi, DWORD ms, const std::string& key = "exit") {
    bool exited = PumpUntil(ms, [&] { return HasExited(pi); });
    if (!exited) {
        TerminateProcess(pi.hProcess, 99);
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    Print(std::string("exited=") + (exited ? "1" : "0"));
    Print(key + "=" + std::to_string(static_cast<int>(code)));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

std::wstring HandleText(HWND hwnd) {
    return std::to_wstring(reinterpret_cast<UINT_PTR>(hwnd));
}

// Runs SCR /p with a window of its own as the parent, describes the preview, tries input on
// it, lets it run until `hold` ms have passed since it appeared, then destroys the parent
// and reports how the saver process ended.
int Preview(const std::wstring& scr, int width, int height, DWORD hold) {
    HWND parent = CreateParent(width, height);
    PROCESS_INFORMATION pi =
        parent ? StartSaver(scr, L"/p " + HandleText(parent)) : PROCESS_INFORMATION{};
    if (!pi.hProcess) {
        Print("started=0");
        return 1;
    }
    HWND child = nullptr;
    PumpUntil(20000, [&] {
        child = FindWindowExW(parent, nullptr, kSaverClass, nullptr);
        return child != nullptr && IsWindowVisible(child);
    });
    DWORD shown = GetTickCount();
    Print(std::string("found=") + (child ? "1" : "0"));
    if (child) {
        Describe(child);
        PostCloseInput(child);
        bool closed = PumpUntil(1500, [&] { return !IsWindow(child); });
        Print(std::string("closed_by_input=") + (closed ? "1" : "0"));
        PumpUntil(hold, [&] { return GetTickCount() - shown >= hold || !IsWindow(child); });
    }
    DestroyWindow(parent);
    ReportExit(pi, 10000);
    return 0;
}

// The about box of SCR /c:HWND with a window of its own as HWND, while another window of its
// own has the foreground (which a box without a named owner takes): the box's owner,
// whether the owner is disabled while the box is open, the box closed with OK, and the
// owner enabled again afterwards.
int Owner(const std::wstring& scr) {
    HWND owner = CreateParent(300, 200);
    HWND foreground = CreateParent(100, 100);
    SetForegroundWindow(foreground);
    Print(std::string("owner_in_foreground=") + (GetForegroundWindow() == owner ? "1" : "0"));
    PROCESS_INFORMATION pi =
        owner ? StartSaver(scr, L"/c:" + HandleText(owner)) : PROCESS_INFORMATION{};
    if (!pi.hProcess) {
        Print("started=0");
        return 1;
    }
    Search search{L"#32770", L"*"};
    PumpUntil(20000, [&] {
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    });
    HWND box = search.found;
    Print(std::string("found=") + (box ? "1" : "0"));
    if (box) {
        Print(std::string("owned_by_probe=") + (GetWindow(box, GW_OWNER) == owner ? "1" : "0"));
        Print(std::string("owner_enabled_while_open=") + (IsWindowEnabled(owner) ? "1" : "0"));
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    }
    ReportExit(pi, 20000);
    PumpUntil(200, [] { return false; });
    Print(std::string("owner_enabled_after=") + (IsWindowEnabled(owner) ? "1" : "0"));
    return 0;
}

BOOL CALLBACK CountSaverWindow(HWND hwnd, LPARAM param) {
    if (IsWindowVisible(hwnd) && ClassOf(hwnd) == kSaverClass && TextOf(hwnd) == kFullScreenTitle)
        ++*reinterpret_cast<int*>(param);
    return TRUE;
}

int SaverWindows() {
    int count = 0;
    EnumWindows(CountSaverWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

// Starts COUNT full-screen savers at once (made suspended, then all let go together) once
// no saver window is left from before, waits until all but one have ended and a saver
// window shows, then reports the exit codes of those that ended, the number of saver
// windows, and how the last one ends on a key.
int Race(const std::wstring& scr, int count) {
    PumpUntil(10000, [] { return SaverWindows() == 0; });
    std::vector<PROCESS_INFORMATION> savers;
    for (int i = 0; i < count; ++i) {
        PROCESS_INFORMATION pi = StartSaver(scr, L"/s", CREATE_SUSPENDED);
        if (pi.hProcess)
            savers.push_back(pi);
    }
    for (auto& pi : savers)
        ResumeThread(pi.hThread);
    auto ended = [&] {
        return std::count_if(savers.begin(), savers.end(), [](auto& pi) { return HasExited(pi); });
    };
    PumpUntil(30000, [&] { return ended() >= count - 1 && SaverWindows() >= 1; });
    PumpUntil(500, [] { return false; });  // a late second window would show by now
    std::string codes;
    for (auto& pi : savers) {
        DWORD code = 0;
        if (HasExited(pi) && GetExitCodeProcess(pi.hProcess, &code))
            codes.append(codes.empty() ? "" : " ").append(std::to_string(static_cast<int>(code)));
    }
    Print("started=" + std::to_string(savers.size()));
    Print("ended=" + codes);
    Print("saver_windows=" + std::to_string(SaverWindows()));
    if (HWND window = FindWindowW(kSaverClass, kFullScreenTitle))
        PostMessageW(window, WM_KEYDOWN, VK_SPACE, 0);
    for (auto& pi : savers) {
        if (!HasExited(pi)) {
            ReportExit(pi, 20000, "last_exit");
        } else {
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    }
    return 0;
}

// Brings a window of this process to the foreground, which deactivates whichever window had
// it, and keeps it there for a second.
int Activate() {
    HWND hwnd = CreateParent(100, 100);
    BOOL done = hwnd && SetForegroundWindow(hwnd);
    Print(std::string("foreground=") + (done ? "1" : "0"));
    PumpUntil(1000, [] { return false; });
    return done ? 0 : 1;
}

// Waits up to `timeout` ms for the full-screen saver window, then asks about every 20 ms
// whether the system counts it as hung, until the window is gone: whether it was found,
// whether it was ever hung (and when first, how often), how often it was asked and whether
// it went away.
int Hung(DWORD timeout) {
    HWND window = nullptr;
    PumpUntil(timeout, [&] {
        window = FindWindowW(kSaverClass, kFullScreenTitle);
        return window != nullptr;
    });
    Print(std::string("found=") + (window ? "1" : "0"));
    int polls = 0, hungPolls = 0;
    DWORD start = GetTickCount(), firstHung = 0;
    bool gone = PumpUntil(timeout, [&] {
        if (!IsWindow(window))
            return true;
        if (IsHungAppWindow(window) && hungPolls++ == 0)
            firstHung = GetTickCount() - start;
        ++polls;
        return false;
    });
    Print(std::string("hung=") + (hungPolls ? "1" : "0"));
    Print("polls=" + std::to_string(polls));
    if (hungPolls)
        Print("hung_polls=" + std::to_string(hungPolls) + " from " + std::to_string(firstHung) +
              " ms");
    Print(std::string("gone=") + (gone ? "1" : "0"));
    return window ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);  // lines end in \n alone, as the tests read them
    std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"find" && argc == 5) {
        return Find(argv[2], argv[3], _wtoi(argv[4]));
    }
    if (command == L"preview" && (argc == 5 || argc == 6)) {
        return Preview(argv[2], _wtoi(argv[3]), _wtoi(argv[4]), argc == 6 ? _wtoi(argv[5]) : 0);
    }
    if (command == L"owner" && argc == 3) {
        return Owner(argv[2]);
    }
    if (command == L"race" && argc == 4) {
        return Race(argv[2], _wtoi(argv[3]));
    }
    if (command == L"resources" && argc == 3) {
        return probe::Resources(argv[2]);
    }
    if (command == L"activate" && argc == 2) {
        return Activate();
    }
    if (command == L"hung" && argc == 3) {
        return Hung(_wtoi(argv[2]));
    }
    std::fputs("usage: lumissa-probe find|preview|owner|race|resources|activate|hung ...\n",
               stderr);
    return 2;
}

// lumissa-probe: reports the saver's windows and resources as the Win32 API sees them, one
// "key=value" line each, for the Wine tests. A test program: it is not part of the saver.
//   lumissa-probe find CLASS TITLE|* TIMEOUT_MS   a visible top-level window and its controls
//   lumissa-probe preview SCR WIDTH HEIGHT        runs SCR /p in a window of its own
//   lumissa-probe resources SCR                   the dialog and icon resources of SCR
//   lumissa-probe activate                        a window of its own takes the foreground
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr wchar_t kSaverClass[] = L"WindowsScreenSaverClass";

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

// Runs SCR /p with a window of its own as the parent, describes the preview, tries input on
// it, then destroys the parent and reports how the saver process ended.
int Preview(const std::wstring& scr, int width, int height) {
    HWND parent = CreateParent(width, height);
    std::wstring cmd =
        L"\"" + scr + L"\" /p " + std::to_wstring(reinterpret_cast<UINT_PTR>(parent));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!parent || !CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &si, &pi)) {
        Print("started=0");
        return 1;
    }
    HWND child = nullptr;
    PumpUntil(20000, [&] {
        child = FindWindowExW(parent, nullptr, kSaverClass, nullptr);
        return child != nullptr && IsWindowVisible(child);
    });
    Print(std::string("found=") + (child ? "1" : "0"));
    if (child) {
        Describe(child);
        PostCloseInput(child);
        bool closed = PumpUntil(1500, [&] { return !IsWindow(child); });
        Print(std::string("closed_by_input=") + (closed ? "1" : "0"));
    }
    DestroyWindow(parent);
    bool exited =
        PumpUntil(10000, [&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; });
    if (!exited) {
        TerminateProcess(pi.hProcess, 99);
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    Print(std::string("exited=") + (exited ? "1" : "0"));
    Print("exit=" + std::to_string(static_cast<int>(code)));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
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

BOOL CALLBACK CountName(HMODULE, LPCWSTR, LPWSTR, LONG_PTR param) {
    ++*reinterpret_cast<int*>(param);
    return TRUE;
}

// The header and caption of a classic dialog template.
void DescribeTemplate(const BYTE* data) {
    auto word = [&](int offset) { return *reinterpret_cast<const WORD*>(data + offset); };
    if (word(2) == 0xFFFF) {
        Print("dialog=extended");
        return;
    }
    const auto* style = reinterpret_cast<const DWORD*>(data);
    Print("dialog_style=" + Hex(style[0]) + " " + Hex(style[1]));
    Print("dialog_box=" + std::to_string(word(10)) + " " + std::to_string(word(12)) + " " +
          std::to_string(word(14)) + " " + std::to_string(word(16)) + " controls " +
          std::to_string(word(8)));
    const auto* p = reinterpret_cast<const WCHAR*>(data + 18);
    for (int field = 0; field < 2; ++field) {  // menu, then class: none, ordinal or string
        p += *p == 0xFFFF ? 2 : wcslen(p) + 1;
    }
    Print("dialog_caption=" + Utf8(p));
}

int Resources(const std::wstring& scr) {
    HMODULE module = LoadLibraryExW(scr.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        Print("loaded=0");
        return 1;
    }
    const WORD russian = MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT);
    HRSRC dialog = FindResourceExW(module, RT_DIALOG, MAKEINTRESOURCEW(2003), russian);
    HRSRC group = FindResourceExW(module, RT_GROUP_ICON, MAKEINTRESOURCEW(101), russian);
    int groups = 0;
    EnumResourceNamesW(module, RT_GROUP_ICON, CountName, reinterpret_cast<LONG_PTR>(&groups));
    Print(std::string("dialog_russian=") + (dialog ? "1" : "0"));
    Print(std::string("icon_group_russian=") + (group ? "1" : "0"));
    Print("icon_groups=" + std::to_string(groups));
    if (dialog) {
        DescribeTemplate(static_cast<const BYTE*>(LockResource(LoadResource(module, dialog))));
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);  // lines end in \n alone, as the tests read them
    std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"find" && argc == 5) {
        return Find(argv[2], argv[3], _wtoi(argv[4]));
    }
    if (command == L"preview" && argc == 5) {
        return Preview(argv[2], _wtoi(argv[3]), _wtoi(argv[4]));
    }
    if (command == L"resources" && argc == 3) {
        return Resources(argv[2]);
    }
    if (command == L"activate" && argc == 2) {
        return Activate();
    }
    std::fputs("usage: lumissa-probe find|preview|resources|activate ...\n", stderr);
    return 2;
}

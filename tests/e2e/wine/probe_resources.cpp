// lumissa-probe resources SCR: the program file's resources as Windows reads them: dialog
// 2003, the icon group and its images, string 1, the version resource and the manifest's
// settings, loaded the ways the shell and the loader load them.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "probe.h"

namespace probe {

namespace {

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

const BYTE* ResourceData(HMODULE module, HRSRC found, DWORD* size = nullptr) {
    if (size)
        *size = found ? SizeofResource(module, found) : 0;
    return found ? static_cast<const BYTE*>(LockResource(LoadResource(module, found))) : nullptr;
}

// One line per entry of the group, as the shell reads it: side, colours, bits, bytes and
// the icon resource's id, with whether that icon exists at that size.
void DescribeIconGroup(HMODULE module, HRSRC group) {
    const BYTE* dir = ResourceData(module, group);
    WORD count = *reinterpret_cast<const WORD*>(dir + 4);
    std::string sides;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* e = dir + 6 + 14 * i;
        int side = e[0] ? e[0] : 256;
        WORD bits = *reinterpret_cast<const WORD*>(e + 6),
             id = *reinterpret_cast<const WORD*>(e + 12);
        DWORD bytes = *reinterpret_cast<const DWORD*>(e + 8), stored = 0;
        ResourceData(module, FindResourceW(module, MAKEINTRESOURCEW(id), RT_ICON), &stored);
        Print("icon=" + std::to_string(side) + "x" + std::to_string(e[1] ? e[1] : 256) +
              " colours " + std::to_string(e[2]) + " bits " + std::to_string(bits) + " bytes " +
              std::to_string(bytes) + " id " + std::to_string(id) +
              (stored == bytes ? " stored" : " missing"));
        sides.append(sides.empty() ? "" : " ").append(std::to_string(side));
    }
    Print("icon_sides=" + sides);
}

// The image the system picks from the group for each size the shell asks for, made into an
// icon of that size: "side=width x height".
void DescribeIconChoices(HMODULE module, HRSRC group) {
    const BYTE* dir = ResourceData(module, group);
    for (int side : {16, 32, 48, 256}) {
        int id =
            LookupIconIdFromDirectoryEx(const_cast<BYTE*>(dir), TRUE, side, side, LR_DEFAULTCOLOR);
        DWORD size = 0;
        const BYTE* image =
            ResourceData(module, FindResourceW(module, MAKEINTRESOURCEW(id), RT_ICON), &size);
        HICON icon = image ? CreateIconFromResourceEx(const_cast<BYTE*>(image), size, TRUE,
                                                      0x00030000, side, side, LR_DEFAULTCOLOR)
                           : nullptr;
        ICONINFO info{};
        BITMAP bm{};
        if (icon && GetIconInfo(icon, &info)) {
            GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
            DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
        }
        if (icon)
            DestroyIcon(icon);
        Print("icon_for_" + std::to_string(side) + "=id " + std::to_string(id) + " " +
              std::to_string(bm.bmWidth) + "x" + std::to_string(bm.bmHeight));
    }
}

// String 1 as the Screen Saver settings list loads it, and the language it is stored in.
void DescribeName(HMODULE module) {
    wchar_t name[256] = L"";
    int length = LoadStringW(module, 1, name, 256);
    Print("string_1=" + Utf8(std::wstring(name, length > 0 ? length : 0)));
    HRSRC english = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(1),
                                    MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    Print(std::string("string_1_english=") + (english ? "1" : "0"));
}

std::string VersionText(DWORD ms, DWORD ls) {
    return std::to_string(HIWORD(ms)) + "." + std::to_string(LOWORD(ms)) + "." +
           std::to_string(HIWORD(ls)) + "." + std::to_string(LOWORD(ls));
}

// The version resource as Explorer's Details reads it: the fixed numbers, then the strings of
// the first translation listed.
void DescribeVersion(const std::wstring& scr) {
    DWORD ignored = 0, size = GetFileVersionInfoSizeW(scr.c_str(), &ignored);
    std::vector<BYTE> data(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    const WORD* translation = nullptr;
    UINT length = 0;
    if (!size || !GetFileVersionInfoW(scr.c_str(), 0, size, data.data()) ||
        !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
        !VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(const_cast<WORD**>(&translation)), &length)) {
        Print("version=none");
        return;
    }
    Print("version_file=" + VersionText(fixed->dwFileVersionMS, fixed->dwFileVersionLS));
    Print("version_product=" + VersionText(fixed->dwProductVersionMS, fixed->dwProductVersionLS));
    Print("version_type=" + Hex(fixed->dwFileOS) + " " + Hex(fixed->dwFileType));
    wchar_t block[64];
    swprintf(block, 64, L"\\StringFileInfo\\%04X%04X\\", translation[0], translation[1]);
    Print("version_translation=" + Utf8(block));
    for (const wchar_t* key :
         {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName", L"LegalCopyright",
          L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
        wchar_t* value = nullptr;
        std::wstring path = std::wstring(block) + key;
        if (VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
            Print("version_" + Utf8(key) + "=" + Utf8(value));
    }
}

std::string GuidText(const GUID& g) {
    char text[64];
    std::snprintf(text, sizeof text, "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.Data1,
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

// The supported systems that the activation context lists. Its elements are a GUID and a
// type, followed on Windows 10 and in Wine by a 64-bit "maximum version tested" that older
// headers leave out: the element size is read from the size returned.
void DescribeSupportedOs(HANDLE context) {
    BYTE buffer[1024];
    SIZE_T size = 0;
    if (!QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext, buffer,
                      sizeof buffer, &size) ||
        size < sizeof(DWORD)) {
        Print("manifest_os=none");
        return;
    }
    DWORD count = *reinterpret_cast<const DWORD*>(buffer);
    size_t first = 4, stride = 20;
    if (count && size == 8 + 32 * size_t{count})
        first = 8, stride = 32;
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* element = buffer + first + stride * i;
        GUID id;
        std::memcpy(&id, element, sizeof id);
        if (*reinterpret_cast<const DWORD*>(element + 16) == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS)
            Print("manifest_os=" + GuidText(id));
    }
}

// The manifest as the loader reads it: the activation context made from resource 1, its
// DPI settings, its requested run level and its supported systems.
void DescribeManifest(const std::wstring& scr) {
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = scr.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE context = CreateActCtxW(&request);
    if (context == INVALID_HANDLE_VALUE) {
        Print("manifest=none");
        return;
    }
    const std::pair<const wchar_t*, const wchar_t*> kSettings[] = {
        {L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"},
        {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"},
    };
    for (const auto& [space, name] : kSettings) {
        wchar_t value[256] = L"";
        SIZE_T written = 0;
        QueryActCtxSettingsW(0, context, space, name, value, 256, &written);
        Print("manifest_" + Utf8(name) + "=" + Utf8(value));
    }
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level{};
    SIZE_T size = 0;
    if (QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &level,
                     sizeof level, &size)) {
        const char* kLevels[] = {"unspecified", "asInvoker", "highestAvailable",
                                 "requireAdministrator"};
        int n = level.RunLevel;
        Print(std::string("manifest_run_level=") + (n >= 0 && n < 4 ? kLevels[n] : "?") +
              " uiAccess " + std::to_string(level.UiAccess));
    }
    DescribeSupportedOs(context);
    ReleaseActCtx(context);
}

// The processor that the manifest's assembly identity names, read from the resource's text.
void DescribeManifestArchitecture(HMODULE module) {
    DWORD size = 0;
    const BYTE* data =
        ResourceData(module, FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST), &size);
    std::string text(data ? reinterpret_cast<const char*>(data) : "", data ? size : 0);
    const std::string key = "processorArchitecture=\"";
    size_t at = text.find(key);
    size_t end = at == std::string::npos ? at : text.find('"', at + key.size());
    Print("manifest_architecture=" + (end == std::string::npos
                                          ? std::string("none")
                                          : text.substr(at + key.size(), end - at - key.size())));
}

}  // namespace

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
    if (dialog)
        DescribeTemplate(ResourceData(module, dialog));
    if (group) {
        DescribeIconGroup(module, group);
        DescribeIconChoices(module, group);
    }
    DescribeName(module);
    DescribeManifestArchitecture(module);
    FreeLibrary(module);
    DescribeVersion(scr);
    DescribeManifest(scr);
    return 0;
}

}  // namespace probe

#include "cmdline.h"

namespace lumissa::host {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

const char* SkipBlanks(const char* p) {
    while (IsBlank(*p))
        ++p;
    return p;
}

// Reads a decimal handle that must end the command line (trailing blanks allowed).
bool ParseHandle(const char* p, uint64_t& handle) {
    p = SkipBlanks(p);
    if (*p < '0' || *p > '9')
        return false;
    uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        if (value > 0xFFFFFFFFull)
            return false;
    }
    if (*SkipBlanks(p) != '\0')
        return false;
    handle = value;
    return true;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

SaverCommand ParseSaverCommandLine(const char* text) {
    SaverCommand cmd;
    const char* p = text ? text : "";
    while (IsBlank(*p) || *p == '-' || *p == '/')
        ++p;
    switch (Lower(*p)) {
        case '\0': cmd.mode = SaverMode::Configure; break;
        case 's': cmd.mode = SaverMode::FullScreen; break;
        case 'p':
        case 'l':
            if (ParseHandle(p + 1, cmd.handle)) {
                cmd.mode = SaverMode::Preview;
                cmd.hasHandle = true;
            }
            break;
        case 'c':
            // C: without a readable handle is owned by the foreground window, as plain C.
            cmd.mode = SaverMode::Configure;
            cmd.hasHandle = p[1] == ':' && ParseHandle(p + 2, cmd.handle);
            break;
        default:  // 'a' (password change) exists only on the Windows 95 family
            break;
    }
    return cmd;
}

}  // namespace lumissa::host

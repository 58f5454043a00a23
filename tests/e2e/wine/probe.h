// What the commands of lumissa-probe share: printing "key=value" lines.
#ifndef LUMISSA_WINE_PROBE_H
#define LUMISSA_WINE_PROBE_H

#include <windows.h>

#include <string>

namespace probe {

std::string Utf8(const std::wstring& text);
void Print(const std::string& line);
std::string Hex(unsigned long value);

// lumissa-probe resources SCR: the resources of SCR as the Win32 API reads them.
int Resources(const std::wstring& scr);

}  // namespace probe

#endif

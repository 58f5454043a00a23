// The values of lumissa-render's options, read from their text. Bad text raises UsageError
// with a message that names the option.
#ifndef LUMISSA_RENDER_OPTION_VALUES_H
#define LUMISSA_RENDER_OPTION_VALUES_H

#include <windows.h>

#include <string>

namespace lumissa::render {

// WIDTHxHEIGHT, each side 0 to 65536 and the area at most 2^28 pixels.
void ParseSize(const std::string& s, int& width, int& height);
// A finite float.
float ParseFloat(const std::string& s, const char* option);
// A,B,C, three finite floats.
void ParseParams(const std::string& s, float params[3]);
// 0x hex or decimal, up to 0xFFFFFFFF.
COLORREF ParseColour(const std::string& s);
// Digits only, 0 to the limit.
int ParseCount(const std::string& s, const char* option, unsigned long long limit);

}  // namespace lumissa::render

#endif

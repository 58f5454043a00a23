// Fuzzes the screen-saver command line. Beyond not crashing, the parse must be blind to the
// case of letters and to any run of blanks, '-' and '/' put in front, and what it returns
// must be self-consistent: a preview always has a handle, a handle never exceeds 32 bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/cmdline.h"

using lumissa::host::ParseSaverCommandLine;
using lumissa::host::SaverCommand;
using lumissa::host::SaverMode;

namespace {

bool Same(const SaverCommand& a, const SaverCommand& b) {
    return a.mode == b.mode && a.hasHandle == b.hasHandle && a.handle == b.handle;
}

std::string FlipCase(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

void Check(bool ok) {
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The command line is a C string: it ends at the first NUL.
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();
    SaverCommand cmd = ParseSaverCommandLine(text.c_str());

    Check(!cmd.hasHandle || cmd.handle <= 0xFFFFFFFFull);
    Check(cmd.hasHandle || cmd.handle == 0);
    switch (cmd.mode) {
        case SaverMode::Preview: Check(cmd.hasHandle); break;
        case SaverMode::FullScreen:
        case SaverMode::Invalid: Check(!cmd.hasHandle); break;
        case SaverMode::Configure: break;
    }
    Check(Same(ParseSaverCommandLine(FlipCase(text).c_str()), cmd));
    Check(Same(ParseSaverCommandLine((" -/\t" + text).c_str()), cmd));
    return 0;
}

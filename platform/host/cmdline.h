// The screen-saver command line, by the switch table of the screen-saver library: shared by
// every back end of the host, Win32 included, so it uses no platform type.
#ifndef LUMISSA_CMDLINE_H
#define LUMISSA_CMDLINE_H

#include <cstdint>

namespace lumissa::host {

enum class SaverMode {
    FullScreen,  // S
    Preview,     // P or L and a window handle
    Configure,   // C, C:handle, or nothing at all
    Invalid,     // anything else: the process exits with -1
};

struct SaverCommand {
    SaverMode mode = SaverMode::Invalid;
    // The preview's parent, or the configuration's owner when hasHandle is set.
    uint64_t handle = 0;
    bool hasHandle = false;
};

// Parses the command line after the program name. Letters count in either case; blanks, '-'
// and '/' before the switch letter are skipped. A handle is decimal digits, optionally after
// blanks, and nothing but blanks may follow it; a handle above 2^32 - 1 is refused.
SaverCommand ParseSaverCommandLine(const char* text);

// The exit code of a run that ends without the saver or the dialog running.
constexpr int kExitInvalid = -1;

}  // namespace lumissa::host

#endif

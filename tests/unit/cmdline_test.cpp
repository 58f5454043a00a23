// The screen-saver switch table.
#include <gtest/gtest.h>

#include "host/cmdline.h"

using lumissa::host::ParseSaverCommandLine;
using lumissa::host::SaverMode;

// Each row gives a command line and what the parser must make of it. Blanks, slashes and dashes
// before the letter are skipped and case is ignored, so "  //--s" reads as "s". A preview needs a
// decimal handle that fits 32 bits: 4294967295 passes, 4294967296 makes the whole line Invalid.
// Configure takes a handle only after a colon, and "/c:junk" falls back to Configure without one.
TEST(CommandLine, SwitchTable) {
    struct Case {
        const char* text;
        SaverMode mode;
        bool hasHandle;
        uint64_t handle;
    } cases[] = {
        {"/s", SaverMode::FullScreen, false, 0},
        {"-S", SaverMode::FullScreen, false, 0},
        {"  //--s", SaverMode::FullScreen, false, 0},
        {"s", SaverMode::FullScreen, false, 0},
        {"/p 1234", SaverMode::Preview, true, 1234},
        {"/P1234", SaverMode::Preview, true, 1234},
        {"/l 77", SaverMode::Preview, true, 77},
        {"-L   4294967295  ", SaverMode::Preview, true, 4294967295u},
        {"/p 0", SaverMode::Preview, true, 0},
        {"", SaverMode::Configure, false, 0},
        {"   ", SaverMode::Configure, false, 0},
        {"/c", SaverMode::Configure, false, 0},
        {"/C:5678", SaverMode::Configure, true, 5678},
        {"/c:junk", SaverMode::Configure, false, 0},
        {"/c1234", SaverMode::Configure, false, 0},
        {"/c 1234", SaverMode::Configure, false, 0},
        {"/p", SaverMode::Invalid, false, 0},
        {"/p -5", SaverMode::Invalid, false, 0},
        {"/p 4294967296", SaverMode::Invalid, false, 0},
        {"/p 12abc", SaverMode::Invalid, false, 0},
        {"/p 12 34", SaverMode::Invalid, false, 0},
        {"/a 1234", SaverMode::Invalid, false, 0},
        {"/x", SaverMode::Invalid, false, 0},
        {"--root", SaverMode::Invalid, false, 0},
        {"-r", SaverMode::Invalid, false, 0},
        {"?", SaverMode::Invalid, false, 0},
    };
    for (const Case& c : cases) {
        auto cmd = ParseSaverCommandLine(c.text);
        EXPECT_EQ(cmd.mode, c.mode) << '"' << c.text << '"';
        EXPECT_EQ(cmd.hasHandle, c.hasHandle) << '"' << c.text << '"';
        // The handle is compared only where one is expected. In the other rows the 0 just fills
        // the field, while "/p 0" does expect a real handle of zero.
        if (c.hasHandle) {
            EXPECT_EQ(cmd.handle, c.handle) << '"' << c.text << '"';
        }
    }
}

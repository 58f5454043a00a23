// Soak: 100 show cycles at 320 x 240 on the virtual clock, sampling after every cycle the
// GDI objects alive, the resident memory and the open file descriptors. All three must stay
// flat: a show that runs for days may not grow by anything per cycle. The first and last
// samples are printed for the record.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "gdi/gdi.h"
#include "host/headless/headless.h"
#include "saver.h"
#include "scenes.h"

namespace {

constexpr int kCycles = 100;
// Resident memory settles during the first cycles (stack and allocator pages touched for the
// first time); from then on it may move by a few pages, never by a cycle's worth of pens (a
// cycle creates about 50000) or of any per-cycle table.
constexpr int kSettlingCycles = 2;
constexpr long kRssSlackKiB = 64;

struct Sample {
    long objects;
    long rssKiB;
    long fds;
};

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The directory iterator holds one descriptor of its own, the same in every sample.
long OpenDescriptors() {
    long n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

Sample TakeSample() {
    return {lumissa::gdi::CountObjects().live, ResidentKiB(), OpenDescriptors()};
}

void Print(const char* label, int cycle, const Sample& s) {
    std::printf("soak %s: cycle %d, GDI objects %ld, resident %ld KiB, open descriptors %ld\n",
                label, cycle, s.objects, s.rssKiB, s.fds);
}

}  // namespace

TEST(Soak, HundredCyclesStayFlat) {
    lumissa::host::HeadlessSaver saver(320, 240);
    const int ticksPerCycle = TicksPerCycle();
    std::vector<Sample> samples;
    samples.reserve(kCycles);
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        for (int tick = 0; tick < ticksPerCycle; ++tick)
            ASSERT_TRUE(saver.Tick()) << "cycle " << cycle << ", tick " << tick;
        ASSERT_EQ(nScene, 0) << "cycle " << cycle << " did not end with the restart";
        samples.push_back(TakeSample());
    }
    const Sample& first = samples.front();
    const Sample& settled = samples[kSettlingCycles - 1];
    EXPECT_EQ(first.objects, 0) << "a pen outlived its drawing";
    for (size_t i = 1; i < samples.size(); ++i) {
        SCOPED_TRACE("cycle " + std::to_string(i + 1));
        EXPECT_EQ(samples[i].objects, first.objects);
        EXPECT_EQ(samples[i].fds, first.fds);
        if (i >= kSettlingCycles) {
            EXPECT_LE(samples[i].rssKiB, settled.rssKiB + kRssSlackKiB);
        }
    }
    Print("first", 1, first);
    Print("settled", kSettlingCycles, settled);
    Print("last", kCycles, samples.back());
    EXPECT_EQ(saver.Close(), 0);
    EXPECT_EQ(saver.Window().DcBalance(), 0);
}

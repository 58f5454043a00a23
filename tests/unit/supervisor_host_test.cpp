// The parent of the shows on several outputs: which ends of its children end the saver, and
// what reaches standard error. The children are this test program run again by the
// supervisor; started so, it plays a show's process, the one its output names.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "supervisor.h"

namespace lumissa::host {
namespace {

[[noreturn]] void PlayShow(const std::string& part) {
    if (part == "input")  // closed by input
        _exit(0);
    if (part == "says-and-goes") {  // tells of its display, then finds its output gone
        std::fputs("lumissa: the display went away\n", stderr);
        std::fflush(stderr);
        _exit(kExitOutputGone);
    }
    if (part == "fails") {
        std::fputs("lumissa: the show failed\n", stderr);
        std::fflush(stderr);
        _exit(1);
    }
    if (part == "killed")
        raise(SIGKILL);
    for (;;)  // draws until a signal ends it
        pause();
}

const bool kIsChild = [] {
    if (const char* part = ChildOutput())
        PlayShow(part);
    return false;
}();

// The children still to be reaped.
size_t Children(const Supervisor& shows) {
    std::vector<pollfd> fds;
    shows.AddPollFds(fds);
    return fds.size() - 1;  // the pipe of the children's standard error
}

// Waits for ends of children and reaps them until one ends the saver (true, with its code) or
// no child is left (false). Each wait is bounded, so that a fault cannot hang the test.
bool ReapUntilEnd(Supervisor& shows, int& code) {
    while (Children(shows) > 0) {
        std::vector<pollfd> fds;
        shows.AddPollFds(fds);
        if (poll(fds.data(), fds.size(), 10000) <= 0) {
            ADD_FAILURE() << "no child ended within 10 s";
            return false;
        }
        if (shows.Reap(code))
            return true;
    }
    return false;
}

TEST(Supervisor, InputOnOneEndsAll) {
    Supervisor shows;
    ASSERT_TRUE(shows.Start("draws-a"));
    ASSERT_TRUE(shows.Start("draws-b"));
    ASSERT_TRUE(shows.Start("input"));
    int code = -1;
    ASSERT_TRUE(ReapUntilEnd(shows, code));
    EXPECT_EQ(code, 0);
    shows.EndAll();
    EXPECT_EQ(Children(shows), 0u);
    EXPECT_TRUE(shows.Outputs().empty());
}

// An output gone, before its show started or while it ran, takes only its own show.
TEST(Supervisor, OutputsGoneEndNothing) {
    Supervisor shows;
    ASSERT_TRUE(shows.Start("draws-a"));
    ASSERT_TRUE(shows.Start("draws-b"));
    shows.Retire("draws-b");
    EXPECT_EQ(shows.Outputs(), std::vector<std::string>{"draws-a"});
    testing::internal::CaptureStderr();
    ASSERT_TRUE(shows.Start("says-and-goes"));
    ASSERT_TRUE(shows.Start("says-and-goes"));
    int code = -1;
    std::vector<pollfd> fds;
    while (Children(shows) > 1) {
        fds.clear();
        shows.AddPollFds(fds);
        ASSERT_GT(poll(fds.data(), fds.size(), 10000), 0) << "no child ended within 10 s";
        ASSERT_FALSE(shows.Reap(code)) << code;
    }
    EXPECT_EQ(shows.Outputs(), std::vector<std::string>{"draws-a"});
    // The parent saw the same display go: the line is written once in all.
    shows.Say("the display went away");
    shows.EndAll();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "lumissa: the display went away\n");
}

TEST(Supervisor, AFailureOrAKillEndsAllAndIsTold) {
    struct Case {
        const char* part;
        int code;
        std::string said;
    } cases[] = {
        {"fails", 1, "lumissa: the show failed\n"},
        {"killed", 1,
         "lumissa: the show on output killed ended by signal 9 (Killed); ending the "
         "others\n"},
    };
    for (const Case& c : cases) {
        Supervisor shows;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(shows.Start("draws"));
        ASSERT_TRUE(shows.Start(c.part));
        int code = -1;
        bool ends = ReapUntilEnd(shows, code);
        shows.EndAll();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.part;
        EXPECT_TRUE(ends) << c.part;
        EXPECT_EQ(code, c.code) << c.part;
    }
}

}  // namespace
}  // namespace lumissa::host

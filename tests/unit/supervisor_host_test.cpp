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

// A show's end of the focus channel: "focus-leaves" has the focus and loses it, then answers
// that it does not hold it; "focus-takes" answers its first question that it holds it, then
// loses it; others answer that they do not. Without a channel a show ends with 4.
[[noreturn]] void PlayFocus(const std::string& part) {
    FocusChannel channel(ChildFocusChannel());
    if (!channel.Open())
        _exit(4);
    if (part == "focus-leaves") {
        channel.Tell(kFocusEntered);
        channel.Tell(kFocusLeft);
    }
    bool held = part == "focus-takes";
    for (;;) {
        pollfd fd = {channel.Fd(), POLLIN, 0};
        poll(&fd, 1, -1);
        int questions = channel.TakeQuestions();
        if (!channel.Open())
            _exit(0);
        if (questions == 0)
            continue;
        channel.Answer(held, questions);
        if (held)
            channel.Tell(kFocusLeft);
        held = false;
    }
}

[[noreturn]] void PlayShow(const std::string& part) {
    if (part.compare(0, 6, "focus-") == 0)
        PlayFocus(part);
    if (part == "no-channel")  // ends with 0 only if it was given no focus channel
        _exit(ChildFocusChannel() < 0 ? 0 : 5);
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

// The parent's round trip, answered at once; the number asked for.
class RoundTrips : public OutputWatcher {
  public:
    int Fd() const override { return -1; }
    Verdict Handle(Supervisor&, bool) override { return Verdict::Go; }
    void StartSync() override { ++asked; }
    int asked = 0;
};

// Runs the parent's loop on the children's reports until the focus vote closes the saver
// (true) or a child ends it; each wait is bounded.
bool UntilFocusLeft(Supervisor& shows, RoundTrips& trips) {
    for (;;) {
        if (shows.FocusLeft(trips))
            return true;
        std::vector<pollfd> fds;
        shows.AddPollFds(fds);
        if (poll(fds.data(), fds.size(), 10000) <= 0) {
            ADD_FAILURE() << "nothing came from the shows within 10 s";
            return false;
        }
        int code;
        if (shows.Reap(code)) {
            ADD_FAILURE() << "a show ended the saver with " << code;
            return false;
        }
    }
}

// Through the channels handed down to real processes: the focus leaving every show ends the
// saver; a show that loses it after its answer to the first round's question takes a second.
TEST(Supervisor, FocusLeavingEveryShowEndsAll) {
    struct Case {
        std::vector<std::string> shows;
        int roundTrips;
    } cases[] = {
        {{"focus-leaves", "focus-none"}, 1},
        {{"focus-leaves", "focus-takes", "focus-none"}, 2},
    };
    for (const Case& c : cases) {
        Supervisor shows(true);
        for (const std::string& show : c.shows)
            ASSERT_TRUE(shows.Start(show));
        RoundTrips trips;
        EXPECT_TRUE(UntilFocusLeft(shows, trips)) << c.shows.size();
        EXPECT_EQ(trips.asked, c.roundTrips) << c.shows.size();
        shows.EndAll();
    }
}

// Without focus reports (on X), the children get no channel, and the vote closes nothing.
TEST(Supervisor, NoChannelWithoutFocusReports) {
    Supervisor shows;
    ASSERT_TRUE(shows.Start("no-channel"));
    RoundTrips trips;
    EXPECT_FALSE(shows.FocusLeft(trips));
    int code = -1;
    ASSERT_TRUE(ReapUntilEnd(shows, code));
    EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace lumissa::host

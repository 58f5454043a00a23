// The parent's decision on the keyboard focus of the shows on several outputs: from what the
// shows report and answer, whether the focus has left them all.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "focus_vote.h"

namespace lumissa::host {
namespace {

// Plays a script on a vote of three shows, a, b and c: "aE" is a message of show a, "s" the
// round trip coming back, "-a" show a gone. After each step the vote's steps are taken as the
// parent takes them, and written down: S a round trip asked for, ? every show still there
// asked, X the saver closed.
std::string Play(const std::string& script) {
    FocusVote vote;
    std::vector<int> there = {'a', 'b', 'c'};
    std::string trace;
    std::istringstream steps(script);
    for (std::string step; steps >> step;) {
        if (step == "s") {
            vote.Synced();
        } else if (step[0] == '-') {
            std::erase(there, step[1]);
            vote.Gone(step[1]);
        } else {
            vote.Report(step[0], step[1]);
        }
        for (FocusVote::Step next; (next = vote.Next()) != FocusVote::Step::Wait;) {
            if (next == FocusVote::Step::Close)
                return trace + "X";
            trace += next == FocusVote::Step::Sync ? "S" : "?";
            if (next == FocusVote::Step::Ask)
                vote.Asked(there);
        }
    }
    return trace;
}

TEST(FocusVote, ClosesOnlyWhenTheFocusHasLeftEveryShow) {
    struct Case {
        const char* what;
        const char* script;
        const char* trace;
    } cases[] = {
        {"the sibling's enter heard before the leave", "aE bE aL", ""},
        {"the sibling's enter heard after the leave, in its answer", "aE aL s aN cN bY", "S?"},
        {"the sibling's enter heard after the leave, before the answers", "aE aL bE s aN bY cN",
         "S?"},
        {"the focus back on the show that lost it", "aE aL aE s aY bN cN", "S?"},
        {"the focus gone from every show: a lock screen", "aE aL s aN bN cN", "S?X"},
        {"one output", "-b -c aE aL s aN", "S?X"},
        {"no answer before the round trip came back", "aE aL aN bN cN", "S"},
        {"a show gone while asked answers nothing", "aE aL s aN bN -c", "S?X"},
        {"the show holding the focus goes with its output", "aE -a", ""},
        {"a sibling's leave while another holds, then the holder gone", "aE bE aL -b", ""},
        {"a show that never had the focus leaves nothing", "aN bN", ""},
        {"a leave while the answers come: another round trip", "aE aL s bE bL aN bN cN s aN bN cN",
         "S?S?X"},
        {"a holder whose leave comes after its answer: another round trip",
         "aE aL s bY aN cN bL s aN bN cN", "S?S?X"},
        {"focus passed around, then gone", "aE aL bE bL cE s aN bN cY cL s aN bN cN", "S?S?X"},
        {"a show gone after its held answer: it holds nothing, the leave was answered",
         "aE aL s bY aN cN -b", "S?"},
        {"messages of nothing are not heard", "aE aL s aZ bZ cZ", "S?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Play(c.script), c.trace) << c.what << ": " << c.script;
}

// A show's end of the channel, on a socket pair whose other end plays the parent.
TEST(FocusChannel, ReportsAnswersAndClosesWithTheParent) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    FocusChannel show(fds[0]);
    EXPECT_EQ(show.TakeQuestions(), 0);
    show.Tell(kFocusEntered);
    ASSERT_EQ(write(fds[1], "??", 2), 2);
    int questions = show.TakeQuestions();
    EXPECT_EQ(questions, 2);
    show.Answer(true, questions);
    show.Tell(kFocusLeft);
    ASSERT_EQ(write(fds[1], "?", 1), 1);
    show.Answer(false, show.TakeQuestions());
    char got[8] = {};
    EXPECT_EQ(read(fds[1], got, sizeof got), 5);
    EXPECT_STREQ(got, "EYYLN");
    EXPECT_TRUE(show.Open());
    close(fds[1]);
    EXPECT_EQ(show.TakeQuestions(), 0);
    EXPECT_FALSE(show.Open());
    show.Tell(kFocusLeft);  // nothing, and no SIGPIPE
}

}  // namespace
}  // namespace lumissa::host

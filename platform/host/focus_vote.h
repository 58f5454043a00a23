// The keyboard focus of a full screen on several outputs. Each show's surface has the focus or
// not, and the compositor moves it between them at will: it gives a show that maps, or the
// output the user picks, the focus, and the show that had it sees it leave. That leave alone
// says nothing: only the focus leaving every show (to a lock screen, another window) closes
// the saver. So the shows report the focus coming and going to their parent on a channel of
// their own, and the parent decides. A leave with no show holding the focus may be followed by
// an enter on a sibling that the parent has not heard of yet: the compositor sends the leave
// and the enter together, but the sibling reads and reports it in its own time. The parent
// therefore makes a round trip to the compositor on its own connection: when that is answered,
// the compositor has written every enter it sent before it to the siblings' sockets. Then the
// parent asks every show to read what is waiting on its socket, without waiting, and to answer
// whether it holds the focus; when none does, the focus has left the saver. The decision waits
// on answers, never on a time, so it is as prompt as the shows' loops, which answer between
// drawings and every few milliseconds while one is drawn.
#ifndef LUMISSA_HOST_FOCUS_VOTE_H
#define LUMISSA_HOST_FOCUS_VOTE_H

#include <set>
#include <vector>

namespace lumissa::host {

// The messages of the channel, one byte each.
enum FocusMessage : char {
    kFocusEntered = 'E',   // show to parent: the keyboard focus came to its surface
    kFocusLeft = 'L',      // show to parent: it went away, after the show had it
    kFocusHeld = 'Y',      // show to parent, answering a question: it holds the focus
    kFocusNotHeld = 'N',   // show to parent, answering: it does not
    kFocusQuestion = '?',  // parent to show: read what the compositor sent, then answer
};

// The parent's decision, from what the shows (known by an ID each) report and answer.
class FocusVote {
  public:
    enum class Step {
        Wait,   // until a show reports or answers, or the round trip comes back
        Sync,   // ask the compositor for a round trip, and tell Synced when it comes back
        Ask,    // ask every show, and tell Asked which were asked
        Close,  // the focus has left every show: the saver closes, as on losing the focus
    };

    // A message of a show, in the order the show sent them.
    void Report(int show, char message);
    // The show ended or its output went away: it holds nothing and answers nothing. Its end
    // does not close the saver: its focus goes where the compositor puts it.
    void Gone(int show);
    void Synced();
    void Asked(const std::vector<int>& shows);
    // What the parent does now.
    Step Next();

  private:
    enum class Phase { Idle, Syncing, Synced, Asking };

    Phase phase_ = Phase::Idle;
    std::set<int> holders_;
    std::set<int> unanswered_;
    // A show lost the focus since the last round trip was asked for: the answers after an
    // older round trip may miss the enter that went with that leave.
    bool lost_ = false;
};

// A show's end of its channel. The parent's questions are answered by the show's loop.
class FocusChannel {
  public:
    // fd: the channel, or -1 where the show has no parent (the channel is then closed).
    explicit FocusChannel(int fd) : fd_(fd) {}
    ~FocusChannel();
    FocusChannel(const FocusChannel&) = delete;
    FocusChannel& operator=(const FocusChannel&) = delete;

    bool Open() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    void Tell(char message);
    // Reads the questions that came, without waiting; their number. The channel closes when
    // the parent's end has closed.
    int TakeQuestions();
    // One answer to each of that many questions.
    void Answer(bool held, int questions);

  private:
    void Close();

    int fd_;
};

}  // namespace lumissa::host

#endif

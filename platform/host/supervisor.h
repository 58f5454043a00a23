// Full screen on several outputs. The show's state is per process (the scheduler keeps it in
// globals), so each output gets a drawing process of its own: the saver run again
// (/proc/self/exe, the same arguments) with its output named in an environment variable that
// only the saver sets, so that a child is the one-output saver aimed at its output.
// The parent owns the closing rule: a child that closes by itself (input on its output: exit
// status 0) or fails ends all the others, as does a close signal to the parent, which then ends
// by that signal; an output that goes away takes only its own show with it. Children end by
// SIGTERM, which they serve as any close signal, and by the same signal when the parent dies.
// What the children write on standard error comes through the parent, which writes each line
// once: a display lost is told once, not by every process that lost it.
// On a compositor the children report their keyboard focus to the parent, which closes the
// saver when the focus has left them all (see focus_vote.h); on X the parent holds the grabs
// and watches the focus itself.
#ifndef LUMISSA_HOST_SUPERVISOR_H
#define LUMISSA_HOST_SUPERVISOR_H

#include <poll.h>
#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include "focus_vote.h"

namespace lumissa::host {

class OutputWatcher;

// The output a child draws on, as its parent named it; null in a saver the user started.
const char* ChildOutput();
// The child's end of its focus channel, as its parent handed it down; -1 without one.
int ChildFocusChannel();

// The exit status of a child whose output was gone before its show could start: its end ends
// nothing else.
constexpr int kExitOutputGone = 3;

class Supervisor {
  public:
    // With focusReports, each child gets a focus channel.
    explicit Supervisor(bool focusReports = false) : focusReports_(focusReports) {}
    ~Supervisor();
    Supervisor(const Supervisor&) = delete;
    Supervisor& operator=(const Supervisor&) = delete;

    // Starts the show of an output; false, with one line, when no process could be made.
    bool Start(const std::string& output);
    // The output went away: its show is ended, and its end ends nothing else.
    void Retire(const std::string& output);
    // The outputs that have a show.
    std::vector<std::string> Outputs() const;
    // The outputs there are now: a show for each new one, none for those gone. False, with one
    // line, when a show could not be started.
    bool Follow(const std::vector<std::string>& now);

    // Adds the descriptors that become readable when a child has ended or written; false when
    // a child has none (a kernel without pidfd_open), whose end must be looked for in turn.
    bool AddPollFds(std::vector<pollfd>& fds) const;
    // Reaps the children that ended. True when an end ends the saver, with its exit code: 0
    // after input, a child's own code after it failed (it said why), 1 after a signal that
    // this process did not send (said here, in one line).
    bool Reap(int& code);
    // Ends every child and waits for their ends.
    void EndAll();
    // Writes one line on standard error, "lumissa: " first, unless it was written already.
    void Say(const std::string& line);
    // The same after the lines the children have written so far, which may hold it.
    void SayAfterChildren(const std::string& line);
    // The lines written so far.
    const std::set<std::string>& Said() const { return said_; }
    // Reads the children's focus reports and takes the vote's next steps, the round trip
    // through the watcher; true when the focus has left every show.
    bool FocusLeft(OutputWatcher& watcher);

  private:
    // Passes on the complete lines the children have written so far.
    void Forward();

    struct Child {
        std::string output;
        pid_t pid;
        int pidfd;
        int focus;  // the parent's end of the focus channel, or -1
        bool retired;
    };
    bool Ended(const Child& child, int status, int& code);
    static void CloseFds(Child& child);
    void ReadReports();
    void AskAll();

    std::vector<Child> children_;
    bool focusReports_;
    FocusVote vote_;
    bool syncing_ = false;
    int errors_[2] = {-1, -1};  // the pipe that is the children's standard error
    std::string partial_;       // a line not yet complete
    std::set<std::string> said_;
};

// What the parent watches on its display: input (where the parent takes it for the children)
// and outputs coming and going.
class OutputWatcher {
  public:
    enum class Verdict {
        Go,      // nothing ends the saver
        Closed,  // input: every show ends, status 0
        Failed,  // the display failed; the watcher said why in one line
    };
    virtual ~OutputWatcher() = default;
    // The display connection's descriptor.
    virtual int Fd() const = 0;
    // Handles what the display sent (readable: the descriptor has data waiting): starts the
    // shows of new outputs, retires those of outputs gone.
    virtual Verdict Handle(Supervisor& shows, bool readable) = 0;
    // Milliseconds until Handle wants to run again with nothing to read; -1: never.
    virtual int TimeoutMs() { return -1; }
    // A round trip to the display, for the focus vote: asked for, then seen by Handle.
    virtual void StartSync() {}
    virtual bool Synced() { return true; }
};

// The parent's loop: until a child's end, the watcher's verdict or a close signal ends the
// saver; returns the exit code (after a close signal the caller ends by it).
int Supervise(OutputWatcher& watcher, Supervisor& shows);

}  // namespace lumissa::host

#endif

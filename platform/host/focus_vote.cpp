/*
 * Turns focus reports into a decision to close, and carries those reports over a socket. Report,
 * Gone, Synced and Asked only record what happened; Next reads that state and moves the vote from
 * round trip to questions to verdict, so it must run again after each of them.
 */
#include "focus_vote.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace lumissa::host {

void FocusVote::Report(int show, char message) {
    switch (message) {
        case kFocusEntered:
        case kFocusHeld: holders_.insert(show); break;
        case kFocusLeft: lost_ = true; [[fallthrough]];
        case kFocusNotHeld: holders_.erase(show); break;
        default: return;
    }
    // Only an answer settles a question: an enter or leave sent before the question was read
    // leaves the show still owed.
    if (message == kFocusHeld || message == kFocusNotHeld)
        unanswered_.erase(show);
}

void FocusVote::Gone(int show) {
    holders_.erase(show);
    // Otherwise a vote under way would wait forever for this show's answer.
    unanswered_.erase(show);
}

void FocusVote::Synced() {
    if (phase_ == Phase::Syncing)
        phase_ = Phase::Synced;
}

void FocusVote::Asked(const std::vector<int>& shows) {
    unanswered_ = std::set<int>(shows.begin(), shows.end());
    phase_ = Phase::Asking;
}

FocusVote::Step FocusVote::Next() {
    switch (phase_) {
        case Phase::Syncing: return Step::Wait;
        case Phase::Synced: return Step::Ask;
        case Phase::Asking:
            if (!unanswered_.empty())
                return Step::Wait;
            phase_ = Phase::Idle;
            // A leave reported since the round trip began sets lost_ again, so the empty result is
            // not trusted and a new round trip starts below.
            if (holders_.empty() && !lost_)
                return Step::Close;
            break;
        case Phase::Idle: break;
    }
    if (!holders_.empty()) {
        lost_ = false;
        return Step::Wait;
    }
    if (!lost_)
        return Step::Wait;
    lost_ = false;
    phase_ = Phase::Syncing;
    return Step::Sync;
}

FocusChannel::~FocusChannel() {
    Close();
}

void FocusChannel::Close() {
    if (fd_ >= 0)
        close(fd_);
    // With -1 here, later calls to Tell, TakeQuestions and Close do nothing.
    fd_ = -1;
}

// The parent reads its end at once; a message that cannot go is of a parent gone, whose
// children end by its death.
void FocusChannel::Tell(char message) {
    while (fd_ >= 0 && send(fd_, &message, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

int FocusChannel::TakeQuestions() {
    int questions = 0;
    char buffer[64];
    while (fd_ >= 0) {
        ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        // An empty but open channel gives EAGAIN and stays open; 0 means the peer closed.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            Close();
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            questions += buffer[i] == kFocusQuestion;
    }
    return questions;
}

void FocusChannel::Answer(bool held, int questions) {
    for (int i = 0; i < questions; ++i)
        Tell(held ? kFocusHeld : kFocusNotHeld);
}

}  // namespace lumissa::host

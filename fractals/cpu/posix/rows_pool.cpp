// The rows of the escape-time figures on POSIX systems: counted on a crew of threads, one per
// processor the process may use but one, and by the drawing thread, which sets them in order.
//
// Rows are dealt one at a time to whichever thread is free, so the costly rows in the middle
// of a figure are shared out like the others. Counts go into a ring of row buffers, a few per
// thread: a thread that is a whole ring ahead of the drawing waits for its slot, so the memory
// stays a few rows per thread however tall the surface is. The crew has every signal blocked,
// so the close signals are still handled on the drawing thread, and it is joined before the
// drawing returns, also when the drawing is left by an exception from a drawing hook.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "escape_path.h"
#include "row_threads.h"

namespace {

// The shared state of one drawing: which rows are dealt, ready and set.
class RowRing {
  public:
    RowRing(const EscapeRowWork& work, UINT nSlots)
        : work_(work),
          nSlots_(nSlots),
          counts_(new WORD[(size_t)nSlots * work.nWidth]),
          ready_(new std::atomic<UINT>[nSlots]) {
        for (UINT i = 0; i < nSlots; ++i) {
            ready_[i].store(0, std::memory_order_relaxed);
        }
    }

    // A crew thread: counts the next row not yet dealt, into its slot once the drawing has
    // set the row that had it before, until every row is dealt.
    void Count() {
        for (;;) {
            UINT y = next_.fetch_add(1, std::memory_order_relaxed);
            if (y >= work_.nHeight) {
                return;
            }
            UINT nSet = set_.load(std::memory_order_acquire);
            for (int nSpins = 0; nSet < y && y - nSet >= nSlots_; ++nSpins) {
                Wait(set_, nSet, nSpins);
                nSet = set_.load(std::memory_order_acquire);
            }
            CountRow(y);
        }
    }

    // The drawing thread: sets each row once its counts are ready, from the top. While a row
    // is not ready it counts the next row not yet dealt that has a free slot, rather than
    // sleep: a thread woken for every row would spend on waking what a row takes to count.
    void Set() {
        for (UINT y = 0; y < work_.nHeight; ++y) {
            std::atomic<UINT>& ready = ready_[y % nSlots_];
            UINT nReady = ready.load(std::memory_order_acquire);
            for (int nSpins = 0; nReady != y + 1; ++nSpins) {
                if (!CountOneAhead(y)) {
                    Wait(ready, nReady, nSpins);
                }
                nReady = ready.load(std::memory_order_acquire);
            }
            work_.pfnSetRow(work_.pJob, y, Slot(y));
            set_.store(y + 1, std::memory_order_release);
            set_.notify_all();
        }
    }

    // Deals no more rows and frees every slot, so that the crew ends after the row it has.
    void Stop() {
        next_.store(work_.nHeight, std::memory_order_relaxed);
        set_.store(work_.nHeight, std::memory_order_release);
        set_.notify_all();
    }

  private:
    // Counts row y into its slot and tells the drawing thread.
    void CountRow(UINT y) {
        work_.pfnCountRow(work_.pJob, y, Slot(y));
        ready_[y % nSlots_].store(y + 1, std::memory_order_release);
        ready_[y % nSlots_].notify_one();
    }

    // On the drawing thread, which has set the rows above y: counts the next row not yet dealt
    // if its slot is free. Returns whether it counted one.
    bool CountOneAhead(UINT y) {
        UINT nEnd = work_.nHeight - y > nSlots_ ? y + nSlots_ : work_.nHeight;
        UINT r = next_.load(std::memory_order_relaxed);
        while (r < nEnd) {
            if (next_.compare_exchange_weak(r, r + 1, std::memory_order_relaxed)) {
                CountRow(r);
                return true;
            }
        }
        return false;
    }

    // Waits for a change of value from nSeen: a few times by giving way to other threads,
    // since the wait is mostly short, then asleep.
    static void Wait(std::atomic<UINT>& value, UINT nSeen, int nSpins) {
        if (nSpins < 64) {
            std::this_thread::yield();
        } else {
            value.wait(nSeen, std::memory_order_acquire);
        }
    }

    WORD* Slot(UINT y) { return counts_.get() + (size_t)(y % nSlots_) * work_.nWidth; }

    const EscapeRowWork& work_;
    const UINT nSlots_;
    std::unique_ptr<WORD[]> counts_;
    std::unique_ptr<std::atomic<UINT>[]> ready_;
    std::atomic<UINT> next_{0};
    std::atomic<UINT> set_{0};
};

// The crew of one drawing, joined when it goes out of scope.
class Crew {
  public:
    explicit Crew(RowRing& ring) : ring_(ring) {}
    ~Crew() {
        ring_.Stop();
        for (std::thread& t : threads_) {
            t.join();
        }
    }

    // Starts up to nThreads threads with every signal blocked; returns how many started.
    size_t Start(int nThreads) {
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        try {
            threads_.reserve(nThreads);
            for (int i = 0; i < nThreads; ++i) {
                threads_.emplace_back([this] { ring_.Count(); });
            }
        } catch (const std::exception&) {
            // Fewer threads than asked for: those that started do the work.
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return threads_.size();
    }

  private:
    RowRing& ring_;
    std::vector<std::thread> threads_;
};

}  // namespace

BOOL EscapeRowsOnThreads(const EscapeRowWork* pWork) {
    int nThreads = EscapeRowThreads();
    if (nThreads <= 1 || pWork->nHeight < 2) {
        return FALSE;
    }
    if ((UINT)nThreads > pWork->nHeight) {
        nThreads = (int)pWork->nHeight;
    }
    std::unique_ptr<RowRing> ring;
    try {
        ring = std::make_unique<RowRing>(*pWork, 4 * (UINT)nThreads + 4);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    Crew crew(*ring);
    if (crew.Start(nThreads - 1) == 0) {
        return FALSE;
    }
    ring->Set();
    return TRUE;
}

// The rows of the escape-time figures on a crew of threads: how many threads a process takes,
// and that on any number of them the drawing thread makes exactly the calls it makes alone.
#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "escape_path.h"
#include "fractals.h"
#include "gdi/gdi.h"
#include "row_threads.h"
#include "support.h"

using lumissa::test::SameTrace;
using lumissa::test::TraceDrawing;

namespace {

// Sets LUMISSA_THREADS (or unsets it, for nullopt) while it lives.
class ThreadsVariable {
  public:
    explicit ThreadsVariable(std::optional<std::string> value) {
        if (const char* old = std::getenv("LUMISSA_THREADS"))
            old_ = old;
        if (value)
            setenv("LUMISSA_THREADS", value->c_str(), 1);
        else
            unsetenv("LUMISSA_THREADS");
    }
    ~ThreadsVariable() {
        if (old_)
            setenv("LUMISSA_THREADS", old_->c_str(), 1);
        else
            unsetenv("LUMISSA_THREADS");
    }

  private:
    std::optional<std::string> old_;
};

// Notes the thread of every call of the hook; throws at the given call, if any.
class ThreadHook : public lumissa::gdi::DrawHook {
  public:
    explicit ThreadHook(int throwAt = 0) : throwAt_(throwAt) {}
    void OnDrawing() override {
        threads.push_back(std::this_thread::get_id());
        if (static_cast<int>(threads.size()) == throwAt_)
            throw std::runtime_error("closed while drawing");
    }
    std::vector<std::thread::id> threads;

  private:
    int throwAt_;
};

struct Figure {
    const char* name;
    void (*draw)(HWND);
};

void DrawMoire(HWND hwnd) {
    DrawMoireRings(hwnd, 3.0f);
}

void DrawJuliaSse2(HWND hwnd) {
    DrawJuliaSetBy(hwnd, ESCAPE_SSE2);
}

void DrawMandelbrotSse2(HWND hwnd) {
    DrawMandelbrotSetBy(hwnd, ESCAPE_SSE2);
}

const Figure kFigures[] = {
    {"julia", DrawJuliaSet},       {"mandelbrot", DrawMandelbrotSet},
    {"julia SSE2", DrawJuliaSse2}, {"mandelbrot SSE2", DrawMandelbrotSse2},
    {"moire", DrawMoire},
};

}  // namespace

// LUMISSA_THREADS wins where it is a whole number in range; else one thread per processor.
TEST(EscapeThreads, CountFromProcessorsAndVariable) {
    struct Case {
        int cpus;
        const char* variable;
        int threads;
    } cases[] = {
        {8, nullptr, 8},
        {1, nullptr, 1},
        {0, nullptr, 1},
        {-3, nullptr, 1},
        {200, nullptr, ESCAPE_MAX_THREADS},
        {8, "1", 1},
        {1, "4", 4},
        {8, "32", 32},
        {8, "33", 8},
        {8, "0", 8},
        {8, "-2", 8},
        {8, "", 8},
        {8, "3x", 8},
        {8, " 3", 8},
        {8, "99999999999999999999", 8},
        {1, "two", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeThreadCount(c.cpus, c.variable), c.threads)
            << c.cpus << " processors, LUMISSA_THREADS=" << (c.variable ? c.variable : "(unset)");
    }
}

// A process that may run on one processor takes one thread (as under taskset -c 0), and
// LUMISSA_THREADS still sets the count there.
TEST(EscapeThreads, OneProcessorGivesOneThread) {
    cpu_set_t old, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof old, &old), 0);
    int first = 0;
    while (!CPU_ISSET(first, &old))
        ++first;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    int alone, asked;
    {
        ThreadsVariable unset(std::nullopt);
        alone = EscapeRowThreads();
    }
    {
        ThreadsVariable three("3");
        asked = EscapeRowThreads();
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof old, &old), 0);
    EXPECT_EQ(alone, 1);
    EXPECT_EQ(asked, 3);
    ThreadsVariable unset(std::nullopt);
    int cpus = CPU_COUNT(&old);
    EXPECT_EQ(EscapeRowThreads(), cpus < ESCAPE_MAX_THREADS ? cpus : ESCAPE_MAX_THREADS);
}

// A work of rows that notes which threads count and in which order rows are set: each row's
// counts are its number in every column, so a row set from the wrong slot shows.
struct NotedRows {
    static constexpr UINT kWidth = 5;
    std::mutex mutex;
    std::set<std::thread::id> counters;
    std::vector<UINT> set;
    bool allRight = true;

    // Takes a while, as a row of a figure does, so that every thread gets rows to count; row
    // 10 takes long, as the rows through the set do, so that the others fill the ring of rows
    // while the drawing waits for it.
    static void Count(const void* pJob, UINT y, WORD* anCount) {
        auto* self = static_cast<NotedRows*>(const_cast<void*>(pJob));
        std::this_thread::sleep_for(std::chrono::microseconds(y == 10 ? 20000 : 50));
        for (UINT x = 0; x < kWidth; ++x)
            anCount[x] = static_cast<WORD>(y);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->counters.insert(std::this_thread::get_id());
    }
    static void Set(const void* pJob, UINT y, const WORD* anCount) {
        auto* self = static_cast<NotedRows*>(const_cast<void*>(pJob));
        for (UINT x = 0; x < kWidth; ++x)
            self->allRight = self->allRight && anCount[x] == static_cast<WORD>(y);
        self->set.push_back(y);
    }
};

// The rows are counted on as many threads as asked for, this one among them, and set on this
// one from the top, each from its own counts; on one thread the work is left to the caller.
TEST(EscapeThreads, RowsCountedOnTheCrewAndSetInOrder) {
    for (UINT height : {2u, 3u, 17u, 400u}) {
        NotedRows rows;
        EscapeRowWork work = {NotedRows::kWidth, height, NotedRows::Count, NotedRows::Set, &rows};
        ThreadsVariable variable("3");
        ASSERT_TRUE(EscapeRowsOnThreads(&work)) << height;
        std::vector<UINT> expected(height);
        for (UINT y = 0; y < height; ++y)
            expected[y] = y;
        EXPECT_EQ(rows.set, expected);
        EXPECT_TRUE(rows.allRight) << height;
        EXPECT_LE(rows.counters.size(), 3u);
        if (height == 400) {
            EXPECT_GE(rows.counters.size(), 2u);
        }
    }
    NotedRows rows;
    EscapeRowWork work = {NotedRows::kWidth, 100, NotedRows::Count, NotedRows::Set, &rows};
    ThreadsVariable one("1");
    EXPECT_FALSE(EscapeRowsOnThreads(&work));
    EXPECT_TRUE(rows.set.empty());
    EXPECT_TRUE(rows.counters.empty());
}

// Every pixel field at three sizes, one of them taller than the ring of rows of every crew
// here: the same trace on any number of threads as on one, and the drawing hook called on the
// drawing thread alone, as often.
TEST(EscapeThreads, SameTraceOnAnyNumberOfThreads) {
    const std::pair<int, int> sizes[] = {{37, 23}, {300, 200}, {61, 400}};
    for (const Figure& figure : kFigures) {
        for (auto [w, h] : sizes) {
            auto traceOn = [&](const char* threads, ThreadHook& hook) {
                ThreadsVariable variable(threads);
                return TraceDrawing(w, h, [&](HWND hwnd) {
                    lumissa::gdi::Window::FromHandle(hwnd)->Dc().SetHook(&hook);
                    figure.draw(hwnd);
                });
            };
            ThreadHook alone;
            auto one = traceOn("1", alone);
            ASSERT_GT(one.size(), static_cast<size_t>(w * h)) << figure.name;
            for (const char* threads : {"2", "3", "8"}) {
                ThreadHook hook;
                EXPECT_TRUE(SameTrace(traceOn(threads, hook), one))
                    << figure.name << " " << w << "x" << h << " on " << threads << " threads";
                EXPECT_EQ(hook.threads.size(), alone.threads.size()) << figure.name;
                for (std::thread::id id : hook.threads)
                    EXPECT_EQ(id, std::this_thread::get_id()) << figure.name;
            }
        }
    }
}

// A drawing left by an exception from its hook ends its crew on the way out: the next drawing
// on the same window draws the whole figure.
TEST(EscapeThreads, DrawingLeftByAnExceptionEndsItsThreads) {
    ThreadsVariable variable("4");
    auto whole = TraceDrawing(400, 300, DrawJuliaSet);
    lumissa::gdi::Window w(400, 300);
    ThreadHook hook(2);
    w.Dc().SetHook(&hook);
    EXPECT_THROW(DrawJuliaSet(w.Handle()), std::runtime_error);
    w.Dc().SetHook(nullptr);
    lumissa::test::TraceCapture capture;
    DrawJuliaSet(w.Handle());
    EXPECT_TRUE(SameTrace(capture.lines, whole));
}

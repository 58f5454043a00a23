// The moiré quotients: the SSE2 and the scalar pairs give the same quotient for every square
// sum and divisor, in both lanes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <vector>

#include "cpu/moire_scalar.h"
#include "cpu/moire_sse2.h"

namespace {

using PairFn = void (*)(int, int, double, int*);

struct Way {
    const char* name;
    PairFn fn;
};

const Way kWays[] = {
    {"scalar", MoireQuotientPairScalar},
    {"SSE2", MoireQuotientPairSse2},
};

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The quotients of the sums by one way, two at a time as the rows take them; an odd last sum
// goes in the first lane, with 0 in the second.
std::vector<int> Quotients(PairFn fn, const std::vector<int>& sums, float divisor) {
    std::vector<int> q;
    for (size_t i = 0; i < sums.size(); i += 2) {
        int pair[2];
        fn(sums[i], i + 1 < sums.size() ? sums[i + 1] : 0, static_cast<double>(divisor), pair);
        q.push_back(pair[0]);
        if (i + 1 < sums.size())
            q.push_back(pair[1]);
    }
    return q;
}

}  // namespace

// Quotients worked out by hand: truncation toward zero of the double quotient, exact halves,
// the ends of the int range and just past them, divisors whose double value is not the decimal
// one, and INT_MIN for NaN and every quotient outside the int range.
TEST(MoireQuotients, WorkedOutCases) {
    struct Case {
        int sum;
        float divisor;
        int quotient;
    } cases[] = {
        {0, 1.0f, 0},
        {7, 2.0f, 3},
        {-7, 2.0f, -3},
        {-1, 2.0f, 0},
        {5, -2.0f, -2},
        {25, 3.0f, 8},
        {10, 0.1f, 99},
        {3, 0.1f, 29},
        {1, 1e-7f, 9999999},
        {INT_MAX, 1.0f, INT_MAX},
        {INT_MIN, 1.0f, INT_MIN},
        {INT_MAX, 2.0f, (1 << 30) - 1},
        {INT_MIN, 2.0f, -(1 << 30)},
        {INT_MIN + 1, -1.0f, INT_MAX},
        {INT_MIN, -1.0f, INT_MIN},
        {(1 << 30) - 1, 0.5f, INT_MAX - 1},
        {1 << 30, 0.5f, INT_MIN},
        {-(1 << 30), 0.5f, INT_MIN},
        {-(1 << 30) - 1, 0.5f, INT_MIN},
        {INT_MAX, 0.5f, INT_MIN},
        {1610612735, 0.75f, 2147483646},
        {1610612736, 0.75f, INT_MIN},
        {-1610612735, 0.75f, -2147483646},
        {-1610612737, 0.75f, INT_MIN},
        {-2147479015, 1.0f, -2147479015},
        {1, 1e-45f, INT_MIN},
        {-1, 1e-45f, INT_MIN},
        {0, 1e-45f, 0},
        {INT_MAX, 1e-7f, INT_MIN},
        {100, 1e30f, 0},
        {-100, 1e30f, 0},
        {3, kInf, 0},
        {-3, kInf, 0},
        {3, -kInf, 0},
        {0, kNan, INT_MIN},
        {5, kNan, INT_MIN},
    };
    for (const Way& way : kWays) {
        for (const auto& c : cases) {
            // The case alone, then first, second and third of three, so that it takes each
            // lane of a pair.
            for (size_t at = 0; at < 4; ++at) {
                std::vector<int> sums = {c.sum};
                if (at > 0) {
                    sums = {25, 7, 25};
                    sums[at - 1] = c.sum;
                }
                auto q = Quotients(way.fn, sums, c.divisor);
                EXPECT_EQ(q[at > 0 ? at - 1 : 0], c.quotient)
                    << way.name << ": " << c.sum << " / " << c.divisor << " at " << at;
            }
        }
    }
}

// Every way against the scalar one on runs of every length up to nine at every offset of a
// table of sums: the ends of the int range, powers of two and their neighbours, and a spread
// of others, by divisors from tiny to infinite, negative, and NaN.
TEST(MoireQuotients, EveryWayAgreesWithTheScalarOne) {
    std::vector<int> sums = {0, 1, -1, 2, -2, 3, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1};
    for (int k = 1; k < 31; ++k) {
        for (int d = -1; d <= 1; ++d) {
            sums.push_back((1 << k) + d);
            sums.push_back(-(1 << k) + d);
        }
    }
    uint32_t r = 12345;
    for (int i = 0; i < 200; ++i) {
        r = r * 1664525u + 1013904223u;
        sums.push_back(static_cast<int>(r));
    }
    const float divisors[] = {1.0f,  -1.0f, 2.0f,   3.0f,   0.5f,    0.75f,    0.1f,  2.5f,
                              -3.0f, 1e-7f, 1e-30f, 1e-45f, -1e-45f, 1e30f,    3e38f, 1.0e-3f,
                              kInf,  -kInf, kNan,   255.0f, 256.0f,  0.999999f};
    for (float divisor : divisors) {
        for (size_t n = 0; n <= 9; ++n) {
            for (size_t at = 0; at + n <= sums.size(); ++at) {
                std::vector<int> run(sums.begin() + at, sums.begin() + at + n);
                auto scalar = Quotients(MoireQuotientPairScalar, run, divisor);
                for (const Way& way : kWays) {
                    ASSERT_EQ(Quotients(way.fn, run, divisor), scalar)
                        << way.name << ": divisor " << divisor << ", " << n << " from " << at;
                }
            }
        }
    }
}

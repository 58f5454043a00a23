// The quotients of two moiré square sums by the divisor in any C++: each in double precision
// and truncated toward zero by TruncToInt, INT_MIN for a quotient that is not a number or lies
// outside the int range.
#ifndef LUMISSA_MOIRE_SCALAR_H
#define LUMISSA_MOIRE_SCALAR_H

#include "trunc.h"

static inline void MoireQuotientPairScalar(int s0, int s1, double dDivisor, int* pq) {
    pq[0] = TruncToInt(s0 / dDivisor);
    pq[1] = TruncToInt(s1 / dDivisor);
}

#endif

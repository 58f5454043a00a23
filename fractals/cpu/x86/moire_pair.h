// The moiré quotients of x86 builds: SSE2. The header is found through the include path that
// the build sets for its processor code, so the pair is inlined into the rows' loop.
#ifndef LUMISSA_MOIRE_PAIR_H
#define LUMISSA_MOIRE_PAIR_H

#include "../moire_sse2.h"

static inline void MoireQuotientPair(int s0, int s1, double dDivisor, int* pq) {
    MoireQuotientPairSse2(s0, s1, dDivisor, pq);
}

#endif

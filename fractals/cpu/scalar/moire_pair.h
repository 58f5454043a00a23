// The moiré quotients of builds without SSE2, and of WebAssembly, where emscripten's emulation
// of the SSE2 conversion is slower than scalar code. The header is found through the include
// path that the build sets for its processor code, so the pair is inlined into the rows' loop.
#ifndef LUMISSA_MOIRE_PAIR_H
#define LUMISSA_MOIRE_PAIR_H

#include "../moire_scalar.h"

static inline void MoireQuotientPair(int s0, int s1, double dDivisor, int* pq) {
    MoireQuotientPairScalar(s0, s1, dDivisor, pq);
}

#endif

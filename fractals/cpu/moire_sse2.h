// The quotients of two moiré square sums by the divisor in SSE2: each in double precision and
// truncated toward zero by the conversion that gives INT_MIN for a quotient that is not a
// number or lies outside the int range, as TruncToInt does.
#ifndef LUMISSA_MOIRE_SSE2_H
#define LUMISSA_MOIRE_SSE2_H

#include <emmintrin.h>

static inline void MoireQuotientPairSse2(int s0, int s1, double dDivisor, int* pq) {
    __m128d dQuotient = _mm_div_pd(_mm_set_pd((double)s1, (double)s0), _mm_set1_pd(dDivisor));
    __m128i nQuotient = _mm_cvttpd_epi32(dQuotient);
    pq[0] = _mm_cvtsi128_si32(nQuotient);
    pq[1] = _mm_cvtsi128_si32(_mm_srli_si128(nQuotient, 4));
}

#endif

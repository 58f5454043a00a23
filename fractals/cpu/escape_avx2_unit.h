// The unit of the AVX2 escape kernel, four orbits, and its step: the exact step of the plain
// definition, lane by lane, with the float components in one 128-bit vector and their double
// values in one 256-bit vector. Shared by the kernel and the benchmark of its bound, so that the
// two run the same operations.
#ifndef LUMISSA_ESCAPE_AVX2_UNIT_H
#define LUMISSA_ESCAPE_AVX2_UNIT_H

#include <immintrin.h>

#include "complex.h"

#define AVX2 __attribute__((target("avx2")))

// Four orbits: z and c, the lanes whose orbit is still inside the disc and their counts (in
// 64-bit lanes beside the double values), and the group lane of the first orbit.
typedef struct {
    __m128 zRe, zIm, cRe, cIm;
    __m256d inside;
    __m256i count;
    int nFirst;
} Avx2Unit;

// One step of the four orbits; lanes that have left the disc keep their count.
static inline AVX2 void Step(Avx2Unit* p) {
    __m256d re = _mm256_cvtps_pd(p->zRe);
    __m256d im = _mm256_cvtps_pd(p->zIm);
    __m256d rr = _mm256_mul_pd(re, re);
    __m256d ii = _mm256_mul_pd(im, im);
    __m256d in = _mm256_cmp_pd(_mm256_add_pd(rr, ii), _mm256_set1_pd(ESCAPE_BOUND), _CMP_LT_OQ);
    p->inside = _mm256_and_pd(p->inside, in);
    p->count = _mm256_sub_epi64(p->count, _mm256_castpd_si256(p->inside));
    __m128 twoReIm = _mm_mul_ps(_mm_mul_ps(p->zRe, _mm_set1_ps(2.0f)), p->zIm);
    p->zRe = _mm_add_ps(_mm256_cvtpd_ps(_mm256_sub_pd(rr, ii)), p->cRe);
    p->zIm = _mm_add_ps(twoReIm, p->cIm);
}

#endif

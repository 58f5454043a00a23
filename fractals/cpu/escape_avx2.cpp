// Escape counts of a group of orbits in AVX2 vectors: units of four lanes, with the float
// components in one 128-bit vector and their double values in one 256-bit vector, and all
// the units of the group in flight, so that their steps overlap. Each step is the plain one done
// lane by lane: the squares and their sum and difference in double precision from the float
// components, the difference rounded to float, 2*re*im as one float product (2*re is exact, and the
// float product of two floats is their exact product rounded once), and the sums with c in float.
#include <immintrin.h>

#include "escape_path.h"

#define AVX2 __attribute__((target("avx2")))

// Units of a group; the loops over them are unrolled so that each unit stays in registers.
#define AVX2_UNITS (ESCAPE_GROUP / 4)
static_assert(ESCAPE_GROUP % 4 == 0 && AVX2_UNITS <= 8, "a group is up to eight whole units");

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

static inline AVX2 bool AnyInside(const Avx2Unit* p) {
    return _mm256_movemask_pd(p->inside) != 0;
}

static inline AVX2 void Load(Avx2Unit* p, const EscapeLanes* pLanes, int nFirst) {
    p->zRe = _mm_loadu_ps(pLanes->zRe + nFirst);
    p->zIm = _mm_loadu_ps(pLanes->zIm + nFirst);
    p->cRe = _mm_loadu_ps(pLanes->cRe + nFirst);
    p->cIm = _mm_loadu_ps(pLanes->cIm + nFirst);
    p->inside = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    p->count = _mm256_setzero_si256();
    p->nFirst = nFirst;
}

static inline AVX2 void Store(const Avx2Unit* p, EscapeLanes* pLanes) {
    long long nCount[4];
    _mm256_storeu_si256((__m256i*)nCount, p->count);
    for (int i = 0; i < 4; ++i) {
        pLanes->nCount[p->nFirst + i] = (int)nCount[i];
    }
}

// The scheduling that both kernels share, here on these units.
typedef Avx2Unit EscapeUnit;
#include "escape_schedule.h"

// The shared scheduling is built for no particular instruction set; flattened into this
// function, with the operations on the units inside it, it runs in AVX2.
AVX2 __attribute__((flatten)) void EscapeGroupAvx2(EscapeLanes* pLanes) {
    Avx2Unit unit[AVX2_UNITS];
    RunUnits(unit, AVX2_UNITS, pLanes, 0);
}

// Escape counts of a group of orbits in SSE2 vectors: units of four lanes, with the float
// components in one vector and their double values in two, four units in flight. Each
// step is the plain one done lane by lane: the squares and their sum and difference in double
// precision from the float components, the difference rounded to float, 2*re*im as one float
// product (2*re is exact, and the float product of two floats is their exact product rounded
// once), and the sums with c in float.
#include <emmintrin.h>

#include "escape_path.h"

// Units in flight: four fill the sixteen vector registers of x86-64 without many spills.
#define SSE2_UNITS 4
static_assert(ESCAPE_GROUP % (4 * SSE2_UNITS) == 0, "a group is whole runs of units");

// Four orbits: z and c, the lanes whose orbit is still inside the disc and their counts, and
// the group lane of the first orbit.
typedef struct {
    __m128 zRe, zIm, cRe, cIm;
    __m128 inside;
    __m128i count;
    int nFirst;
} Sse2Unit;

// One step of the four orbits; lanes that have left the disc keep their count.
static inline void Step(Sse2Unit* p) {
    const __m128d bound = _mm_set1_pd(ESCAPE_BOUND);
    __m128d reLo = _mm_cvtps_pd(p->zRe);
    __m128d reHi = _mm_cvtps_pd(_mm_movehl_ps(p->zRe, p->zRe));
    __m128d imLo = _mm_cvtps_pd(p->zIm);
    __m128d imHi = _mm_cvtps_pd(_mm_movehl_ps(p->zIm, p->zIm));
    __m128d rrLo = _mm_mul_pd(reLo, reLo), iiLo = _mm_mul_pd(imLo, imLo);
    __m128d rrHi = _mm_mul_pd(reHi, reHi), iiHi = _mm_mul_pd(imHi, imHi);
    __m128d inLo = _mm_cmplt_pd(_mm_add_pd(rrLo, iiLo), bound);
    __m128d inHi = _mm_cmplt_pd(_mm_add_pd(rrHi, iiHi), bound);
    // One 32-bit half of each double mask gives the four lanes' masks in order.
    p->inside =
        _mm_and_ps(p->inside, _mm_shuffle_ps(_mm_castpd_ps(inLo), _mm_castpd_ps(inHi), 0x88));
    p->count = _mm_sub_epi32(p->count, _mm_castps_si128(p->inside));
    __m128 dLo = _mm_cvtpd_ps(_mm_sub_pd(rrLo, iiLo));
    __m128 dHi = _mm_cvtpd_ps(_mm_sub_pd(rrHi, iiHi));
    __m128 twoReIm = _mm_mul_ps(_mm_add_ps(p->zRe, p->zRe), p->zIm);
    p->zRe = _mm_add_ps(_mm_movelh_ps(dLo, dHi), p->cRe);
    p->zIm = _mm_add_ps(twoReIm, p->cIm);
}

static inline bool AnyInside(const Sse2Unit* p) {
    return _mm_movemask_ps(p->inside) != 0;
}

static inline void Load(Sse2Unit* p, const EscapeLanes* pLanes, int nFirst) {
    p->zRe = _mm_loadu_ps(pLanes->zRe + nFirst);
    p->zIm = _mm_loadu_ps(pLanes->zIm + nFirst);
    p->cRe = _mm_loadu_ps(pLanes->cRe + nFirst);
    p->cIm = _mm_loadu_ps(pLanes->cIm + nFirst);
    p->inside = _mm_castsi128_ps(_mm_set1_epi32(-1));
    p->count = _mm_setzero_si128();
    p->nFirst = nFirst;
}

static inline void Store(const Sse2Unit* p, EscapeLanes* pLanes) {
    _mm_storeu_si128((__m128i*)(pLanes->nCount + p->nFirst), p->count);
}

// The scheduling that both kernels share, here on these units.
typedef Sse2Unit EscapeUnit;
#include "escape_schedule.h"

void EscapeGroupSse2(EscapeLanes* pLanes) {
    for (int nFirst = 0; nFirst < ESCAPE_GROUP; nFirst += 4 * SSE2_UNITS) {
        Sse2Unit unit[SSE2_UNITS];
        RunUnits(unit, SSE2_UNITS, pLanes, nFirst);
    }
}

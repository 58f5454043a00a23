// Escape counts of a group of orbits in AVX2 vectors: units of four orbits (escape_avx2_unit.h)
// streamed through the group. A few units are in flight, so that their steps overlap; they run
// four steps at a time with no test of the data in between, and after each four steps a unit
// whose orbits have all left, or have taken the most steps, hands in its counts and takes the
// next four orbits of the group at once. The group's last units run on while the others have
// nothing left to take.
#include "escape_avx2_unit.h"
#include "escape_path.h"

// Units in flight. A step takes about four times as long to finish as the processor needs to
// issue it: the same steps on independent units ran 2.1 times slower on two units than on six,
// 1.2 times on four. With six (the fastest of 4, 6 and 8 here) the orbit points stay in
// registers and part of the masks and counts goes to the stack.
#define AVX2_UNITS 6
// Steps between two looks at the units. Every unit starts at a look and the limit is a whole
// number of runs, so a unit whose orbits are still inside is seen at exactly the limit.
#define AVX2_RUN 4
static_assert(ESCAPE_LIMIT % AVX2_RUN == 0, "the limit is whole runs");
static_assert(ESCAPE_GROUP % 4 == 0 && ESCAPE_GROUP >= 4 * AVX2_UNITS,
              "a group is whole units, enough for all");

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
    __m256i lo = _mm256_permutevar8x32_epi32(p->count, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
    _mm_storeu_si128((__m128i*)(pLanes->nCount + p->nFirst), _mm256_castsi256_si128(lo));
}

// A unit with nothing left to count: no orbit inside, z at 0, so that its steps stay cheap.
static inline AVX2 void Idle(Avx2Unit* p) {
    p->zRe = p->zIm = p->cRe = p->cIm = _mm_setzero_ps();
    p->inside = _mm256_setzero_pd();
    p->nFirst = -1;
}

// Runs the units, refilling each from the group as soon as it is done; a unit that has taken
// the most steps has its orbits taken out of the disc, which leaves their counts as they are.
AVX2 void EscapeGroupAvx2(EscapeLanes* pLanes) {
    Avx2Unit unit[AVX2_UNITS];
    int nSteps[AVX2_UNITS];
    int nNext = 0;
    for (int k = 0; k < AVX2_UNITS; ++k, nNext += 4) {
        Load(&unit[k], pLanes, nNext);
        nSteps[k] = 0;
    }
    int nBusy = AVX2_UNITS;
    while (nBusy > 0) {
#pragma GCC unroll 16
        for (int i = 0; i < AVX2_RUN; ++i) {
#pragma GCC unroll 8
            for (int k = 0; k < AVX2_UNITS; ++k) {
                Step(&unit[k]);
            }
        }
#pragma GCC unroll 8
        for (int k = 0; k < AVX2_UNITS; ++k) {
            nSteps[k] += AVX2_RUN;
            if (nSteps[k] == ESCAPE_LIMIT) {
                unit[k].inside = _mm256_setzero_pd();
            }
            if (unit[k].nFirst < 0 || AnyInside(&unit[k])) {
                continue;
            }
            Store(&unit[k], pLanes);
            nSteps[k] = 0;
            if (nNext < ESCAPE_GROUP) {
                Load(&unit[k], pLanes, nNext);
                nNext += 4;
            } else {
                Idle(&unit[k]);
                --nBusy;
            }
        }
    }
}

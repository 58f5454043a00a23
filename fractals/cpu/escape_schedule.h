// The scheduling of the SSE2 group function: units of four orbits stepped
// together until one unit has no orbit inside, which then leaves, and so on until every unit
// is done. Before it includes this file, a kernel declares its unit type as EscapeUnit and the
// operations on one unit:
//   void Load(EscapeUnit* p, const EscapeLanes* pLanes, int nFirst)  orbits nFirst to nFirst + 3
//   void Step(EscapeUnit* p)                 one step of the four orbits
//   bool AnyInside(const EscapeUnit* p)      whether an orbit of the unit is inside the disc
//   void Store(const EscapeUnit* p, EscapeLanes* pLanes)   its counts into its lanes
// Each kernel includes the file once, so the functions here are the kernel's own, with its
// unit in the vector registers of its instruction set. The loops over units have a count known
// where they are inlined, and are unrolled so that every unit stays in registers.
#include "escape_path.h"

// Steps the first nUnits units together from step nStep, four steps at a time, until one of
// them has no lane inside or the limit is reached; returns the steps taken. A lane outside no
// longer counts, so the steps after its unit has left change nothing.
static inline int RunTogether(EscapeUnit* pUnit, int nUnits, int nStep) {
    for (; nStep < ESCAPE_LIMIT; nStep += 4) {
        bool bAll = true;
#pragma GCC unroll 8
        for (int k = 0; k < nUnits; ++k) {
            bAll = bAll && AnyInside(&pUnit[k]);
        }
        if (!bAll) {
            break;
        }
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
#pragma GCC unroll 8
            for (int k = 0; k < nUnits; ++k) {
                Step(&pUnit[k]);
            }
        }
    }
    return nStep;
}

// Stores the counts of a unit that is done (the last one when the limit was reached) and
// moves the last of the first nUnits units into its place.
static inline void Retire(EscapeUnit* pUnit, int nUnits, EscapeLanes* pLanes) {
    bool bDone = false;
#pragma GCC unroll 8
    for (int k = 0; k < nUnits - 1; ++k) {
        if (!bDone && !AnyInside(&pUnit[k])) {
            Store(&pUnit[k], pLanes);
            pUnit[k] = pUnit[nUnits - 1];
            bDone = true;
        }
    }
    if (!bDone) {
        Store(&pUnit[nUnits - 1], pLanes);
    }
}

// Counts the orbits of lanes nFirst to nFirst + 4 * nUnits - 1 in nUnits units, at most eight,
// held in pUnit: the units run together, and one leaves each time a unit is done.
static inline void RunUnits(EscapeUnit* pUnit, int nUnits, EscapeLanes* pLanes, int nFirst) {
#pragma GCC unroll 8
    for (int k = 0; k < nUnits; ++k) {
        Load(&pUnit[k], pLanes, nFirst + 4 * k);
    }
    int nStep = 0;
#pragma GCC unroll 8
    for (int n = nUnits; n > 0; --n) {
        nStep = RunTogether(pUnit, n, nStep);
        Retire(pUnit, n, pLanes);
    }
}

// The plain definition of the escape counts on a group of orbits, lane by lane.
#include "escape_path.h"

void EscapeGroupPlain(EscapeLanes* pLanes) {
    for (int i = 0; i < ESCAPE_GROUP; ++i) {
        ComplexF z = {pLanes->zRe[i], pLanes->zIm[i]};
        ComplexF c = {pLanes->cRe[i], pLanes->cIm[i]};
        pLanes->nCount[i] = EscapeCount(z, c);
    }
}

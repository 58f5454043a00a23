// The escape path of builds without vector kernels: the plain one. The vector paths count lane
// by lane.
#include "escape_path.h"

EscapePath EscapeFastestPath(void) {
    return ESCAPE_PLAIN;
}

EscapeGroupFn EscapeGroupOf(EscapePath path) {
    switch (path) {
        case ESCAPE_SSE2:
        case ESCAPE_AVX2: return EscapeGroupPlain;
        default: return NULL;
    }
}

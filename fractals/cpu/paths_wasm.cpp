// The escape path of WebAssembly builds: the SSE2 kernel, compiled to WebAssembly SIMD. There
// is no AVX2 kernel: that path counts lane by lane.
#include "escape_path.h"

EscapePath EscapeFastestPath(void) {
    return ESCAPE_SSE2;
}

EscapeGroupFn EscapeGroupOf(EscapePath path) {
    switch (path) {
        case ESCAPE_SSE2: return EscapeGroupSse2;
        case ESCAPE_AVX2: return EscapeGroupPlain;
        default: return NULL;
    }
}

// The escape path of x86 builds: AVX2 or SSE2 kernels, chosen at run time.
#include "escape_path.h"

// The processor check also asks whether the system saves the 256-bit registers.
EscapePath EscapeFastestPath(void) {
    return __builtin_cpu_supports("avx2") ? ESCAPE_AVX2 : ESCAPE_SSE2;
}

EscapeGroupFn EscapeGroupOf(EscapePath path) {
    switch (path) {
        case ESCAPE_SSE2: return EscapeGroupSse2;
        case ESCAPE_AVX2: return EscapeGroupAvx2;
        default: return NULL;
    }
}

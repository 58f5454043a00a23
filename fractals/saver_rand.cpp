#include "fractals.h"

static UINT nRandState = 1;

// One step of the linear congruential generator; unsigned arithmetic wraps modulo 2^32.
int SaverRand(void) {
    nRandState = nRandState * 214013u + 2531011u;
    return (int)((nRandState >> 16) & 0x7FFF);
}

UINT SaverRandState(void) {
    return nRandState;
}

void SetSaverRandState(UINT nState) {
    nRandState = nState;
}

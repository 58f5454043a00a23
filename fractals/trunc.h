// Truncation of a real to a pixel coordinate, toward zero. NaN and values outside the int
// range give INT_MIN, which is what the x86 conversion instruction yields; a raw cast of such
// a value is undefined behaviour in C++.
#ifndef LUMISSA_TRUNC_H
#define LUMISSA_TRUNC_H

#include <limits.h>

static inline int TruncToInt(double d) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) {
        return INT_MIN;
    }
    return (int)d;
}

#endif

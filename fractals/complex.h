// Complex numbers held as two floats, their operations and the escape count of the quadratic
// map z -> z*z + c, shared by the Julia and Mandelbrot sets. Every expression is evaluated in
// double precision from its float operands and rounded to float once, where a component is
// stored; the counts near the boundary of the sets depend on it.
#ifndef LUMISSA_COMPLEX_H
#define LUMISSA_COMPLEX_H

typedef struct {
    float re;
    float im;
} ComplexF;

// The escape bound on the squared magnitude and the most steps an orbit takes.
#define ESCAPE_BOUND 4.0
#define ESCAPE_LIMIT 256

// Componentwise sum. The float sum of two floats is their double sum rounded to float.
static inline ComplexF ComplexAdd(ComplexF a, ComplexF b) {
    ComplexF r;
    r.re = a.re + b.re;
    r.im = a.im + b.im;
    return r;
}

// Each component is one double expression: two exact products, their difference or sum
// rounded to double, then to float.
static inline ComplexF ComplexMul(ComplexF a, ComplexF b) {
    ComplexF r;
    r.re = (float)((double)a.re * b.re - (double)a.im * b.im);
    r.im = (float)((double)a.re * b.im + (double)a.im * b.re);
    return r;
}

// The squared magnitude in double precision, not rounded to float.
static inline double ComplexNormSq(ComplexF z) {
    return (double)z.re * z.re + (double)z.im * z.im;
}

// Steps z = z*z + c while its squared magnitude is below the bound, testing before each step,
// at most ESCAPE_LIMIT times; returns the number of steps taken.
static inline int EscapeCount(ComplexF z, ComplexF c) {
    int nCount = 0;
    while (ComplexNormSq(z) < ESCAPE_BOUND && nCount < ESCAPE_LIMIT) {
        z = ComplexAdd(ComplexMul(z, z), c);
        nCount = nCount + 1;
    }
    return nCount;
}

#endif

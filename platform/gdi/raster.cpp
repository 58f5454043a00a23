// Line and circle pixels of the software device context. Both are clipped to the client area
// analytically, so far-away coordinates cost only what their visible part costs.
#include "gdi.h"

#include <algorithm>
#include <cmath>

namespace lumissa::gdi {

namespace {

__extension__ typedef __int128 i128;

// Smallest integer >= n / d for d > 0.
i128 CeilDiv(i128 n, i128 d) {
    i128 q = n / d;
    if (n % d != 0 && n > 0)
        ++q;
    return q;
}

// The steps i of a line whose minor offset q(i) = floor((2 i dMinor + dMajor - tie) /
// (2 dMajor)) lies within [qLo, qHi], intersected into [lo, hi].
void ClipMinor(i128 qLo, i128 qHi, int64_t dMajor, int64_t dMinor, int tie, i128& lo, i128& hi) {
    if (dMinor == 0) {
        if (qLo > 0 || qHi < 0)
            hi = lo - 1;
        return;
    }
    lo = std::max(lo, CeilDiv((2 * qLo - 1) * dMajor + tie, 2 * dMinor));
    hi = std::min(hi, CeilDiv((2 * qHi + 1) * dMajor + tie, 2 * dMinor) - 1);
}

// Where a line passes exactly between two pixels, GDI steps the minor axis early in the
// octants that run down-left steeply, left, up-left steeply and right-upward (3, 5, 6 and 8,
// counted clockwise from +x with y down) and late in the others. Returns 1 for a late step.
int TieOffset(int64_t dx, int64_t dy) {
    bool early;
    if (dy > 0) {
        early = dx <= 0 && -dx <= dy;
    } else {
        early = dx < 0 || dx > -dy;
    }
    return early ? 0 : 1;
}

// The steps i with 0 <= start + sign * i < size, intersected into [lo, hi].
void ClipMajor(int64_t start, int sign, int64_t size, i128& lo, i128& hi) {
    if (sign > 0) {
        lo = std::max<i128>(lo, -start);
        hi = std::min<i128>(hi, size - 1 - start);
    } else {
        lo = std::max<i128>(lo, start - (size - 1));
        hi = std::min<i128>(hi, start);
    }
}

// Largest b with (2b - 1)^2 <= 4 (r^2 - a^2): the circle's height at offset a, rounded to the
// nearest pixel centre as the midpoint rule does.
int64_t CircleHeight(int64_t r, int64_t a) {
    i128 v = 4 * (static_cast<i128>(r) * r - static_cast<i128>(a) * a);
    if (v < 0)
        return -1;
    auto root = static_cast<i128>(std::sqrt(static_cast<double>(v)));
    while (root * root > v)
        --root;
    while ((root + 1) * (root + 1) <= v)
        ++root;
    return static_cast<int64_t>((root + 1) / 2);
}

}  // namespace

void DeviceContext::PlotLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t colour) {
    int64_t dx = x1 - x0;
    int64_t dy = y1 - y0;
    if (dx == 0 && dy == 0)
        return;
    bool xMajor = std::llabs(dx) > std::llabs(dy);
    int tie = TieOffset(dx, dy);
    int64_t dMajor = xMajor ? std::llabs(dx) : std::llabs(dy);
    int64_t dMinor = xMajor ? std::llabs(dy) : std::llabs(dx);
    int sMajor = (xMajor ? dx : dy) < 0 ? -1 : 1;
    int sMinor = (xMajor ? dy : dx) < 0 ? -1 : 1;
    int64_t major0 = xMajor ? x0 : y0;
    int64_t minor0 = xMajor ? y0 : x0;
    int64_t majorSize = xMajor ? fb_.Width() : fb_.Height();
    int64_t minorSize = xMajor ? fb_.Height() : fb_.Width();

    i128 lo = 0, hi = dMajor - 1;
    // A line between two inside points stays inside: only other lines need clipping.
    bool inside = x0 >= 0 && x0 < fb_.Width() && x1 >= 0 && x1 < fb_.Width() && y0 >= 0 &&
                  y0 < fb_.Height() && y1 >= 0 && y1 < fb_.Height();
    if (!inside) {
        ClipMajor(major0, sMajor, majorSize, lo, hi);
        i128 qLo = sMinor > 0 ? -minor0 : minor0 - (minorSize - 1);
        i128 qHi = sMinor > 0 ? minorSize - 1 - minor0 : minor0;
        ClipMinor(qLo, qHi, dMajor, dMinor, tie, lo, hi);
        if (lo > hi)
            return;
    }

    // Bresenham from step lo: q is the minor offset, rem the error term of 2 dMajor.
    int64_t q = 0, rem = dMajor - tie;
    if (lo != 0) {
        i128 num = 2 * lo * dMinor + dMajor - tie;
        q = static_cast<int64_t>(num / (2 * dMajor));
        rem = static_cast<int64_t>(num % (2 * dMajor));
    }
    auto major = static_cast<int64_t>(major0 + sMajor * lo);
    int64_t minor = minor0 + sMinor * q;
    auto n = static_cast<int64_t>(hi - lo + 1);
    int64_t width = fb_.Width();
    uint32_t* pixels = fb_.RowData(0);
    ptrdiff_t stepMajor = xMajor ? sMajor : sMajor * width;
    ptrdiff_t stepMinor = xMajor ? sMinor * width : sMinor;
    uint32_t* p = pixels + (xMajor ? minor * width + major : major * width + minor);
    int64_t xFirst = xMajor ? major : minor;
    int64_t yFirst = xMajor ? minor : major;
    for (int64_t i = 0; i < n; ++i) {
        *p = colour;
        p += stepMajor;
        rem += 2 * dMinor;
        if (rem >= 2 * dMajor) {
            rem -= 2 * dMajor;
            p += stepMinor;
        }
    }
    // p is one step past the last pixel, and past its minor move too if that step took one,
    // which leaves the error term below 2 dMinor.
    p -= stepMajor + (rem < 2 * dMinor ? stepMinor : 0);
    int64_t yLast = (p - pixels) / width;
    int64_t xLast = (p - pixels) - yLast * width;
    auto top = static_cast<int>(std::min(yFirst, yLast));
    auto bottom = static_cast<int>(std::max(yFirst, yLast)) + 1;
    auto left = static_cast<int>(std::min(xFirst, xLast));
    auto right = static_cast<int>(std::max(xFirst, xLast)) + 1;
    fb_.MarkWritten(top, bottom, left, right);
}

// A circle is the eight mirror images of its octant points (a, b), 0 <= a <= b, with b the
// height at a. A circle of radius 0 draws nothing. A circle inside the client area is drawn without
// per-pixel tests; one that crosses its edge steps only through the offsets that can land on it.
void DeviceContext::PlotCircle(int64_t cx, int64_t cy, uint32_t r, uint32_t colour) {
    int64_t w = fb_.Width(), h = fb_.Height();
    // A circle of radius 0 adds nothing to the line that led to its centre.
    if (r == 0)
        return;
    // An empty client area holds no pixel of it.
    if (w == 0 || h == 0 || cx + r < 0 || cx - r >= w || cy + r < 0 || cy - r >= h)
        return;
    uint32_t* pixels = fb_.RowData(0);
    fb_.MarkWritten(static_cast<int>(std::max<int64_t>(cy - r, 0)),
                    static_cast<int>(std::min<int64_t>(cy + r + 1, h)),
                    static_cast<int>(std::max<int64_t>(cx - r, 0)),
                    static_cast<int>(std::min<int64_t>(cx + r + 1, w)));
    bool inside = cx - r >= 0 && cx + r < w && cy - r >= 0 && cy + r < h;
    if (inside) {
        uint32_t* c = pixels + cy * w + cx;
        int64_t b = r;
        int64_t r4 = 4 * static_cast<int64_t>(r) * r;
        for (int64_t a = 0; a <= b; ++a) {
            while (b >= a && (2 * b - 1) * (2 * b - 1) > r4 - 4 * a * a)
                --b;
            if (a > b)
                break;
            c[a - b * w] = c[-a - b * w] = c[a + b * w] = c[-a + b * w] = colour;
            c[b - a * w] = c[-b - a * w] = c[b + a * w] = c[-b + a * w] = colour;
        }
        return;
    }
    auto plot = [&](int64_t x, int64_t y) {
        if (x >= 0 && x < w && y >= 0 && y < h)
            pixels[y * w + x] = colour;
    };
    if (r <= (1u << 20)) {
        int64_t b = r;
        int64_t r4 = 4 * static_cast<int64_t>(r) * r;
        for (int64_t a = 0; a <= b; ++a) {
            while (b >= a && (2 * b - 1) * (2 * b - 1) > r4 - 4 * a * a)
                --b;
            if (a > b)
                break;
            plot(cx + a, cy - b), plot(cx - a, cy - b), plot(cx + a, cy + b), plot(cx - a, cy + b);
            plot(cx + b, cy - a), plot(cx - b, cy - a), plot(cx + b, cy + a), plot(cx - b, cy + a);
        }
        return;
    }
    // A huge circle: each of the eight images is stepped only where its a-coordinate is inside.
    auto aMax = static_cast<int64_t>(r / std::sqrt(2.0)) + 2;
    while (aMax > 0 && aMax > CircleHeight(r, aMax))
        --aMax;
    for (int sign : {1, -1}) {
        int64_t loX = std::max<int64_t>(0, sign > 0 ? -cx : cx - w + 1);
        int64_t hiX = std::min<int64_t>(aMax, sign > 0 ? w - 1 - cx : cx);
        for (int64_t a = loX; a <= hiX; ++a) {
            int64_t b = CircleHeight(r, a);
            plot(cx + sign * a, cy - b), plot(cx + sign * a, cy + b);
        }
        int64_t loY = std::max<int64_t>(0, sign > 0 ? -cy : cy - h + 1);
        int64_t hiY = std::min<int64_t>(aMax, sign > 0 ? h - 1 - cy : cy);
        for (int64_t a = loY; a <= hiY; ++a) {
            int64_t b = CircleHeight(r, a);
            plot(cx - b, cy + sign * a), plot(cx + b, cy + sign * a);
        }
    }
}

}  // namespace lumissa::gdi

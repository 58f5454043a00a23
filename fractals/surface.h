// What every renderer does before and after it draws: read the extent of the surface it draws
// on, and select a pen of its own and put the old one back.
#ifndef LUMISSA_SURFACE_H
#define LUMISSA_SURFACE_H

#include <windows.h>

// The surface extent of a window, W = right - left + 1 and H = bottom - top + 1. The renderers
// draw over the client rectangle with its right and bottom edges included, one more than the
// client size in each direction: the extent their formulas are written for. The extra column
// and row fall outside the client area and are clipped. Both are unsigned 32-bit values, so
// halving and other scaling of them drop the remainder, and an empty client area gives 1 x 1.
static inline void GetSurfaceExtent(HWND hwnd, UINT* pnWidth, UINT* pnHeight) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    *pnWidth = (UINT)rc.right - (UINT)rc.left + 1u;
    *pnHeight = (UINT)rc.bottom - (UINT)rc.top + 1u;
}

// A renderer's own pen and the pen it displaced from the device context.
typedef struct tagSELECTEDPEN {
    HPEN hpen;
    HGDIOBJ hpenOld;
} SELECTEDPEN;

// Creates a solid pen of width 0, one pixel wide, in the colour and selects it.
static inline SELECTEDPEN SelectNewPen(HDC hdc, COLORREF colour) {
    SELECTEDPEN pen;
    pen.hpen = CreatePen(PS_SOLID, 0, colour);
    pen.hpenOld = SelectObject(hdc, pen.hpen);
    return pen;
}

// Selects the displaced pen again, then deletes the renderer's own, which is no longer selected
// and so may be deleted.
static inline void RestorePen(HDC hdc, SELECTEDPEN pen) {
    SelectObject(hdc, pen.hpenOld);
    DeleteObject(pen.hpen);
}

#endif

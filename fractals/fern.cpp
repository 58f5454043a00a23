#include "fractals.h"
#include "surface.h"
#include "trunc.h"

#define FERN_STEPS 196607 /* 0x2FFFF */
#define FERN_COLOUR 0x0000FF00

// One affine map of the fern: x' = a x + b y + e, y' = c x + d y + f.
typedef struct tagFERNMAP {
    float a, b, c, d, e, f;
} FERNMAP;

// The stem, the successively smaller leaflets, the largest left leaflet, the largest right.
static const FERNMAP aFernMap[4] = {
    {0.0f, 0.0f, 0.0f, 0.16f, 0.0f, 0.0f},
    {0.85f, 0.04f, -0.04f, 0.85f, 0.0f, 1.6f},
    {0.2f, -0.26f, 0.23f, 0.22f, 0.0f, 1.6f},
    {-0.15f, 0.28f, 0.26f, 0.24f, 0.0f, 0.44f},
};

// The random value r selects map k when aBandEdge[k] <= r < aBandEdge[k + 1]: 1 %, 79 %,
// 10 % and 10 % of the range. The top value 32767 lies in no band.
static const double aBandEdge[5] = {0.0, 32767 * 0.01, 32767 * 0.8, 32767 * 0.9, 32767.0};

// Loads the map whose band holds r into *pMap; a value in no band leaves *pMap as it was.
static void SelectFernMap(int r, FERNMAP* pMap) {
    double dR = (double)r;
    for (int k = 0; k < 4; k++) {
        if (aBandEdge[k] <= dR && dR < aBandEdge[k + 1]) {
            *pMap = aFernMap[k];
            return;
        }
    }
}

// Draws a Barnsley fern by the chaos game: 196607 steps, each choosing its map with one value
// of SaverRand and setting one green pixel. The fern stands on row H, centred horizontally,
// ten units tall scaled to H / 10 pixels per unit. The first step starts from the stem map, so
// a first value in no band leaves the point at the origin, as the stem map does.
void DrawBarnsleyFern(HWND hwnd) {
    HDC hdc = GetDC(hwnd);
    UINT nWidth, nHeight;
    GetSurfaceExtent(hwnd, &nWidth, &nHeight);
    float fHalfWidth = (float)(nWidth >> 1);
    float fScale = (float)(nHeight / 10);
    float fHeight = (float)nHeight;

    FERNMAP map = aFernMap[0];
    float x = 0.0f;
    float y = 0.0f;
    for (int i = 0; i < FERN_STEPS; i++) {
        SelectFernMap(SaverRand(), &map);
        double dx = ((double)map.b * y + (double)map.a * x) + map.e;
        double dy = ((double)map.d * y + (double)map.c * x) + map.f;
        float xf = (float)dx;
        int nCol = TruncToInt((double)fScale * xf + fHalfWidth);
        int nRow = TruncToInt((double)fHeight - (double)fScale * dy);
        SetPixel(hdc, nCol, nRow, FERN_COLOUR);
        x = xf;
        y = (float)dy;
    }
    ReleaseDC(hwnd, hdc);
}

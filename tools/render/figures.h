// The figures lumissa-render draws, with the levels and colours the show uses for them.
#ifndef LUMISSA_RENDER_FIGURES_H
#define LUMISSA_RENDER_FIGURES_H

#include <windows.h>

namespace lumissa::render {

struct Options;

struct Figure {
    const char* name;
    bool hasLevel;
    int minLevel;  // also the default: the lowest level the show draws
    int maxLevel;
    bool hasColour;
    COLORREF colour;  // the show's pen colour
    void (*draw)(HWND hwnd, const Figure& figure, const Options& options);
};

const Figure* FindFigure(const char* name);
// The names, separated by " | ", for messages.
const char* FigureNames();

}  // namespace lumissa::render

#endif

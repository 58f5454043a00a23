// The figures lumissa-render draws alone: one for every scene of the show that calls a
// renderer, with that scene's name, levels and arguments as its defaults.
#ifndef LUMISSA_RENDER_FIGURES_H
#define LUMISSA_RENDER_FIGURES_H

#include <windows.h>

#include <string>
#include <vector>

#include "scenes.h"

namespace lumissa::render {

struct Options;

struct Figure {
    const char* name;
    const SCENE* scene;  // the show's scene that draws it
    bool hasLevel;
    int minLevel;  // also the default: the lowest level the show draws
    int maxLevel;
    bool hasColour;
    COLORREF colour;  // the show's pen colour
    bool hasDivisor;
    bool hasParams;
};

// In show order.
const std::vector<Figure>& Figures();
const Figure* FindFigure(const char* name);
// The names, separated by " | ", for messages.
std::string FigureNames();
// Draws options.figure with the options' level, colour, divisor or parameters.
void DrawFigure(HWND hwnd, const Options& options);

}  // namespace lumissa::render

#endif

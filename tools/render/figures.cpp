/*
 * Builds a list of figures from the show's scene table at first use, then looks up, names and
 * draws from that list. Scenes without a figure name are left out. A Figure borrows its name and
 * scene from the table, and DrawFigure goes back through that scene to find the renderer.
 */
#include "figures.h"

#include <cstring>

#include "options.h"

namespace lumissa::render {

namespace {

std::vector<Figure> FiguresOfTheShow() {
    std::vector<Figure> figures;
    for (int i = 0; i < cScenes; ++i) {
        const SCENE& s = aScenes[i];
        if (s.pszFigure == nullptr)
            continue;
        // A level renderer takes a pen colour too, so this one flag fills both hasLevel and
        // hasColour.
        bool level = s.pfnLevel != nullptr;
        figures.push_back({s.pszFigure, &s, level, s.nFirstLevel, s.nLastLevel, level, s.colour,
                           s.pfnDivisor != nullptr, s.pfnParams != nullptr});
    }
    return figures;
}

}  // namespace

const std::vector<Figure>& Figures() {
    static const std::vector<Figure> figures = FiguresOfTheShow();
    return figures;
}

const Figure* FindFigure(const char* name) {
    for (const Figure& f : Figures()) {
        if (std::strcmp(f.name, name) == 0)
            return &f;
    }
    return nullptr;
}

std::string FigureNames() {
    std::string names;
    for (const Figure& f : Figures())
        names += (names.empty() ? "" : " | ") + std::string(f.name);
    return names;
}

// Needs o.figure set, and for a level renderer also level and colour, since value() throws on an
// empty one; ResolveLevel and ResolveColour fill them in.
void DrawFigure(HWND hwnd, const Options& o) {
    const SCENE& s = *o.figure->scene;
    if (s.pfnLevel != nullptr)
        s.pfnLevel(hwnd, o.level.value(), o.colour.value());
    else if (s.pfnDivisor != nullptr)
        s.pfnDivisor(hwnd, o.divisor);
    else if (s.pfnParams != nullptr)
        s.pfnParams(hwnd, o.params[0], o.params[1], o.params[2]);
    else
        s.pfnPicture(hwnd);
}

}  // namespace lumissa::render

// Text for the dialog manager: a face found with fontconfig, rasterised with FreeType at
// the pixel size GDI gives a point size on a 96 dpi display.
#ifndef LUMISSA_DIALOG_FONT_H
#define LUMISSA_DIALOG_FONT_H

#include <windows.h>

#include <memory>
#include <string>

#include "gdi/gdi.h"

namespace lumissa::dialog {

class Font {
  public:
    // Opens the font fontconfig chooses for the family (with the faces that share its
    // metrics as fallbacks, and a preference for Russian coverage); throws
    // std::runtime_error when no font file can be found or loaded.
    static std::unique_ptr<Font> Open(const std::string& family, int pointSize, bool bold);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& File() const { return file_; }
    int Ascent() const { return ascent_; }
    int Height() const { return ascent_ + descent_; }
    // The average character width by which GDI scales dialog units: half the mean advance of
    // the 52 Latin letters, rounded.
    int AverageWidth() const { return averageWidth_; }
    // Whether the face has a glyph for the code point.
    bool HasGlyph(char32_t cp) const;
    int TextWidth(const std::u32string& text) const;
    // Draws anti-aliased text with its top at y, clipped to the rectangle.
    void Draw(gdi::DeviceContext& dc, int x, int y, const std::u32string& text, COLORREF colour,
              const RECT& clip) const;

  private:
    Font() = default;
    int Advance(char32_t cp) const;

    struct Handles;
    std::unique_ptr<Handles> h_;
    std::string file_;
    int ascent_ = 0;
    int descent_ = 0;
    int averageWidth_ = 0;
};

// Pixels for a point size at 96 dpi, rounded as GDI's MulDiv rounds.
int PointsToPixels(int pointSize);

}  // namespace lumissa::dialog

#endif

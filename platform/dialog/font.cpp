/*
 * Finds a font file through fontconfig, loads it with FreeType, and measures and draws text with
 * it. Font::Open sets the pixel size before anything is measured, because the metrics and the
 * average width are read from the sized face. Measuring and drawing walk the text one code point
 * at a time, without kerning, and round each advance the same way, so TextWidth matches the
 * distance Draw moves. Both load into the face's single glyph slot, so a loaded glyph lasts only
 * until the next load.
 */
#include "dialog/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace lumissa::dialog {

// Owns the FreeType objects. The face goes first, because FT_Done_FreeType also destroys the
// library's faces and would leave this pointer dangling. The null checks let a half-opened font be
// destroyed when Open throws.
struct Font::Handles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Handles() {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

namespace {

// The file and face index fontconfig picks for the family; the Windows faces that share
// the metrics of the dialog font follow it, then whatever sans face fontconfig prefers.
std::pair<std::string, int> MatchFont(const std::string& family, bool bold) {
    // A configuration of its own, destroyed after the match: fontconfig's default one is
    // never released.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        throw std::runtime_error("fontconfig cannot be initialised");
    FcPattern* pattern = FcPatternCreate();
    // Values are appended, so an earlier name is the stronger preference.
    for (const char* name : {family.c_str(), "Microsoft Sans Serif", "Arial", "sans-serif"}) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
    }
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ru"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must precede FcFontMatch, which expects a pattern completed with the
    // configured rules and defaults.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* file = nullptr;
    int index = 0;
    std::string path;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        // The string belongs to the match, so it is copied before the match is destroyed.
        path = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
    }
    if (match)
        FcPatternDestroy(match);
    FcConfigDestroy(config);
    // Thrown only here, once the pattern, match and configuration have been released.
    if (path.empty())
        throw std::runtime_error("no font found for \"" + family + "\"");
    return {path, index};
}

// Ascent and descent as GDI takes them for a TrueType face: the Windows metrics of the OS/2
// table, else the face's own.
void VerticalMetrics(FT_Face face, int pixels, int& ascent, int& descent) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    double units = face->units_per_EM ? face->units_per_EM : 2048;
    // FreeType marks an absent OS/2 table with version 0xFFFF.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        // Scales font units to pixels and rounds up, so no part of a row is lost: 1854 units of
        // 2048 at 11 pixels are 9.96, giving 10.
        ascent = static_cast<int>(std::ceil(os2->usWinAscent * pixels / units));
        descent = static_cast<int>(std::ceil(os2->usWinDescent * pixels / units));
    } else {
        // Size metrics are in 1/64 pixel, and adding 63 before the shift rounds up: 608 (9.5
        // pixels) gives 10. The descender is negative below the baseline, hence the sign change.
        ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
        descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    }
}

}  // namespace

int PointsToPixels(int pointSize) {
    // Adding half the divisor rounds to nearest: 8 points give 804 / 72 = 11.
    return (pointSize * 96 + 36) / 72;
}

std::unique_ptr<Font> Font::Open(const std::string& family, int pointSize, bool bold) {
    auto [path, index] = MatchFont(family, bold);
    std::unique_ptr<Font> font(new Font());
    // The holder exists before the first FreeType call, so each throw below releases whatever was
    // already opened.
    font->h_ = std::make_unique<Handles>();
    font->file_ = path;
    if (FT_Init_FreeType(&font->h_->library) != 0) {
        throw std::runtime_error("FreeType cannot be initialised");
    }
    if (FT_New_Face(font->h_->library, path.c_str(), index, &font->h_->face) != 0) {
        throw std::runtime_error("cannot load the font " + path);
    }
    int pixels = PointsToPixels(pointSize);
    if (FT_Set_Pixel_Sizes(font->h_->face, 0, static_cast<FT_UInt>(pixels)) != 0) {
        throw std::runtime_error("the font " + path + " has no size " + std::to_string(pixels));
    }
    VerticalMetrics(font->h_->face, pixels, font->ascent_, font->descent_);
    int total = 0;
    for (char c = 'A'; c <= 'Z'; ++c)
        total += font->Advance(c) + font->Advance(c - 'A' + 'a');
    // total / 26 is twice the mean of the 52 advances, and the rest halves it with rounding: a
    // total of 300 gives 11, then 6.
    font->averageWidth_ = (total / 26 + 1) / 2;
    return font;
}

// Defined here because destroying h_ needs the complete Handles type.
Font::~Font() = default;

bool Font::HasGlyph(char32_t cp) const {
    // Index 0 is the missing-glyph slot.
    return FT_Get_Char_Index(h_->face, cp) != 0;
}

int Font::Advance(char32_t cp) const {
    // A glyph that fails to load counts as zero width, just as Draw skips it without moving.
    if (FT_Load_Char(h_->face, cp, FT_LOAD_DEFAULT) != 0)
        return 0;
    return static_cast<int>((h_->face->glyph->advance.x + 32) >> 6);
}

int Font::TextWidth(const std::u32string& text) const {
    int width = 0;
    for (char32_t cp : text)
        width += Advance(cp);
    return width;
}

namespace {

uint32_t Blend(uint32_t back, uint32_t fore, unsigned alpha) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        unsigned b = (back >> shift) & 0xFF, f = (fore >> shift) & 0xFF;
        // Weighted mean per channel, rounded to nearest: back 200, fore 0, alpha 64 gives 38327 /
        // 255 = 150. Alpha 255 gives exactly the fore value. The top byte of the result stays 0.
        out |= ((b * (255 - alpha) + f * alpha + 127) / 255) << shift;
    }
    return out;
}

// Copies one rendered glyph onto the framebuffer, blending by its coverage.
void PutGlyph(gdi::Framebuffer& fb, const FT_Bitmap& bm, int left, int top, uint32_t colour,
              const RECT& clip) {
    // The loops cover the intersection of glyph, clip rectangle and framebuffer. Source indices
    // are still taken from the unclipped left and top, so a cut glyph keeps its position.
    int x0 = std::max<int>({left, clip.left, 0});
    int y0 = std::max<int>({top, clip.top, 0});
    int x1 = std::min<int>({left + static_cast<int>(bm.width), clip.right, fb.Width()});
    int y1 = std::min<int>({top + static_cast<int>(bm.rows), clip.bottom, fb.Height()});
    for (int y = y0; y < y1; ++y) {
        const unsigned char* src = bm.buffer + (y - top) * bm.pitch;
        uint32_t* row = fb.Row(y);
        for (int x = x0; x < x1; ++x) {
            unsigned alpha = src[x - left];
            if (alpha)
                row[x] = Blend(row[x], colour, alpha);
        }
    }
    if (y0 < y1)
        fb.MarkDirty(y0, y1);
}

}  // namespace

void Font::Draw(gdi::DeviceContext& dc, int x, int y, const std::u32string& text, COLORREF colour,
                const RECT& clip) const {
    uint32_t shown = gdi::DisplayColour(colour);
    // bitmap_top counts upward from the baseline, so y, the top of the text, is first moved down
    // by the ascent.
    int baseline = y + ascent_;
    for (char32_t cp : text) {
        if (FT_Load_Char(h_->face, cp, FT_LOAD_RENDER) != 0)
            continue;
        FT_GlyphSlot slot = h_->face->glyph;
        // PutGlyph reads one coverage byte per pixel, so other bitmap formats are not drawn,
        // though the pen still advances.
        if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            PutGlyph(dc.Fb(), slot->bitmap, x + slot->bitmap_left, baseline - slot->bitmap_top,
                     shown, clip);
        }
        x += static_cast<int>((slot->advance.x + 32) >> 6);
    }
}

}  // namespace lumissa::dialog

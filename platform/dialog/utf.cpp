// UTF-8 decoding and encoding for template strings and drawn text.
#include "dialog/template.h"

namespace lumissa::dialog {

namespace {

// Decodes one code point at text[i], advancing i; rejects overlong forms, surrogates and
// values past U+10FFFF.
char32_t DecodeOne(const std::string& text, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    // Counts the continuation bytes that the lead byte announces; a continuation byte in lead
    // position, or 0xF8 and above, gives -1.
    int extra = lead < 0x80           ? 0
                : (lead >> 5) == 0x6  ? 1
                : (lead >> 4) == 0xE  ? 2
                : (lead >> 3) == 0x1E ? 3
                                      : -1;
    // The whole sequence takes extra + 1 bytes, so having just extra bytes left is one too few.
    if (extra < 0 || text.size() - i <= static_cast<size_t>(extra)) {
        throw TemplateError("invalid UTF-8 text");
    }
    // The mask keeps the lead byte's payload of 5, 4 or 3 bits for one, two or three continuation
    // bytes. E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char c = byte(i + k);
        if ((c & 0xC0) != 0x80)
            throw TemplateError("invalid UTF-8 text");
        cp = (cp << 6) | (c & 0x3F);
    }
    // The smallest value that needs each length: C0 80 decodes to 0, below 0x80, and is refused as
    // overlong.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        throw TemplateError("invalid UTF-8 text");
    }
    i += extra + 1;
    return cp;
}

// Expects a code point up to 0x10FFFF that is no surrogate, as Utf16ToUtf8 ensures; it checks
// nothing itself.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::u32string Utf8ToUtf32(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();)
        out.push_back(DecodeOne(text, i));
    return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    for (char32_t cp : Utf8ToUtf32(text)) {
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            // The remaining 20 bits split into two halves of ten: U+1F600 leaves 0xF600, giving
            // 0xD83D and 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A high surrogate counts only with a low one right after it: 0xD83D 0xDE00 joins to
        // 0x1F600. A half on its own, also at the end of the text, reaches the throw below.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            throw TemplateError("invalid UTF-16 text");
        }
        AppendUtf8(out, cp);
    }
    return out;
}

}  // namespace lumissa::dialog

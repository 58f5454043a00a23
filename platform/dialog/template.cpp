/*
 * Converts classic dialog templates between their binary form and DialogTemplate values. Both
 * directions walk the same field order: header, menu, class, caption, the font if DS_SETFONT is
 * set, then the items. Reader keeps a position in the caller's bytes and throws TemplateError on a
 * short read, while Writer appends to a growing buffer. A change to a field's order or width on
 * one side must be made on the other too, or written templates no longer read back.
 */
#include "dialog/template.h"

namespace lumissa::dialog {

namespace {

constexpr uint16_t kExtendedSignature = 0xFFFF;

// Reads little-endian words from a template, failing on a read past its end.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    WORD Word() {
        Need(2);
        WORD w = static_cast<WORD>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return w;
    }
    DWORD Dword() {
        // The low word is read in its own statement because the operands of | have no fixed
        // evaluation order, which could swap the halves.
        DWORD lo = Word();
        return lo | (static_cast<DWORD>(Word()) << 16);
    }
    int16_t Short() { return static_cast<int16_t>(Word()); }
    std::string String() {
        std::u16string text;
        for (WORD w = Word(); w != 0; w = Word())
            text.push_back(static_cast<char16_t>(w));
        return Utf16ToUtf8(text);
    }
    NameOrId NameOrOrdinal() {
        WORD first = Word();
        if (first == 0xFFFF)
            return NameOrId::Id(Word());
        if (first == 0)
            return {};
        std::u16string text(1, static_cast<char16_t>(first));
        for (WORD w = Word(); w != 0; w = Word())
            text.push_back(static_cast<char16_t>(w));
        return NameOrId::Name(Utf16ToUtf8(text));
    }
    std::vector<uint8_t> Bytes(size_t n) {
        Need(n);
        std::vector<uint8_t> out(bytes_.begin() + pos_, bytes_.begin() + pos_ + n);
        pos_ += n;
        return out;
    }
    // Rounds up to a multiple of four from the start of the template, not of a memory address: 5
    // becomes 8, and 8 stays 8. This can move the position past the end.
    void AlignDword() { pos_ = (pos_ + 3) & ~size_t{3}; }

  private:
    void Need(size_t n) const {
        // The position is tested first because the unsigned subtraction would wrap once alignment
        // has moved it past the end.
        if (pos_ > bytes_.size() || bytes_.size() - pos_ < n) {
            throw TemplateError("dialog template is cut short");
        }
    }
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

class Writer {
  public:
    void Word(WORD w) {
        out.push_back(static_cast<uint8_t>(w & 0xFF));
        out.push_back(static_cast<uint8_t>(w >> 8));
    }
    void Dword(DWORD d) {
        Word(static_cast<WORD>(d & 0xFFFF));
        Word(static_cast<WORD>(d >> 16));
    }
    void Short(int16_t v) { Word(static_cast<WORD>(v)); }
    void String(const std::string& text) {
        for (char16_t c : Utf8ToUtf16(text))
            Word(c);
        Word(0);
    }
    void NameOrOrdinal(const NameOrId& n) {
        if (n.isId) {
            Word(0xFFFF);
            Word(n.id);
        } else {
            // An empty name comes out as a single zero word, which reads back as none.
            String(n.name);
        }
    }
    void AlignDword() {
        while (out.size() % 4 != 0)
            out.push_back(0);
    }
    std::vector<uint8_t> out;
};

DialogItem ReadItem(Reader& r) {
    r.AlignDword();
    DialogItem item;
    item.style = r.Dword();
    item.exStyle = r.Dword();
    item.x = r.Short();
    item.y = r.Short();
    item.cx = r.Short();
    item.cy = r.Short();
    item.id = r.Word();
    item.windowClass = r.NameOrOrdinal();
    item.text = r.NameOrOrdinal();
    WORD extra = r.Word();
    item.creationData = r.Bytes(extra);
    return item;
}

}  // namespace

DialogTemplate ParseDialogTemplate(std::span<const uint8_t> bytes) {
    Reader r(bytes);
    DialogTemplate dlg;
    dlg.style = r.Dword();
    // An extended template starts with a version word and then the signature, which lands in the
    // upper half here: the words 1 and 0xFFFF read as 0xFFFF0001.
    if ((dlg.style >> 16) == kExtendedSignature) {
        throw TemplateError("extended dialog templates are not supported");
    }
    dlg.exStyle = r.Dword();
    WORD count = r.Word();
    dlg.x = r.Short();
    dlg.y = r.Short();
    dlg.cx = r.Short();
    dlg.cy = r.Short();
    dlg.menu = r.NameOrOrdinal();
    dlg.windowClass = r.NameOrOrdinal();
    dlg.caption = r.String();
    // Without the flag no font fields are stored, and the next bytes already belong to the items.
    if (dlg.style & DS_SETFONT) {
        dlg.pointSize = r.Word();
        dlg.face = r.String();
    }
    for (WORD i = 0; i < count; ++i)
        dlg.items.push_back(ReadItem(r));
    return dlg;
}

std::vector<uint8_t> WriteDialogTemplate(const DialogTemplate& dlg) {
    // The count is stored in 16 bits; 65536 items would be written as 0.
    if (dlg.items.size() > 0xFFFF)
        throw TemplateError("too many dialog items");
    Writer w;
    w.Dword(dlg.style);
    w.Dword(dlg.exStyle);
    w.Word(static_cast<WORD>(dlg.items.size()));
    for (int16_t v : {dlg.x, dlg.y, dlg.cx, dlg.cy})
        w.Short(v);
    w.NameOrOrdinal(dlg.menu);
    w.NameOrOrdinal(dlg.windowClass);
    w.String(dlg.caption);
    if (dlg.style & DS_SETFONT) {
        w.Word(dlg.pointSize);
        w.String(dlg.face);
    }
    for (const DialogItem& item : dlg.items) {
        // Padding goes before an item, so none follows the last one.
        w.AlignDword();
        w.Dword(item.style);
        w.Dword(item.exStyle);
        for (int16_t v : {item.x, item.y, item.cx, item.cy})
            w.Short(v);
        w.Word(item.id);
        w.NameOrOrdinal(item.windowClass);
        w.NameOrOrdinal(item.text);
        if (item.creationData.size() > 0xFFFF)
            throw TemplateError("creation data too long");
        w.Word(static_cast<WORD>(item.creationData.size()));
        w.out.insert(w.out.end(), item.creationData.begin(), item.creationData.end());
    }
    return w.out;
}

}  // namespace lumissa::dialog

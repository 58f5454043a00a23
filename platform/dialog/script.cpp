/*
 * Turns the text of a resource script into records of its dialogs, icons, strings and Windows-only
 * resources, and packs strings into the sixteen-entry blocks of compiled string tables. The parser
 * pulls tokens from the lexer one at a time and looks one token ahead: a statement function reads
 * what belongs to it and leaves the token after it in tok_ for its caller. Packing is a second
 * step that takes the string records parsing produced. Both steps report errors by throwing
 * TemplateError, so a caller never gets a partial result.
 */
#include "dialog/script.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <map>
#include <utility>

namespace lumissa::dialog {

namespace {

// For a string, text holds the content with quotes and escapes resolved; for a word, number or
// punctuation mark it is the source spelling, which error messages quote. value is meaningful for
// numbers alone.
struct Token {
    enum class Kind { Word, Number, String, Punct, End };
    Kind kind;
    std::string text;
    long value = 0;
    int line = 0;
};

// Being noreturn, it lets callers carry on after a failed check without a return or an else.
[[noreturn]] void Fail(int line, const std::string& what) {
    throw TemplateError("line " + std::to_string(line) + ": " + what);
}

// Splits the script into words, numbers, strings and punctuation, dropping comments and
// preprocessor lines.
class Lexer {
  public:
    // Keeps a reference, so the script text must outlive the lexer.
    explicit Lexer(const std::string& text) : s_(text) {}
    Token Next();

  private:
    void SkipBlanks();
    Token ReadString();
    const std::string& s_;
    size_t i_ = 0;
    int line_ = 1;
    bool lineStart_ = true;
};

// lineStart_ survives spaces and tabs, so an indented # still counts as opening a line; Next
// clears it once a token begins.
void Lexer::SkipBlanks() {
    while (i_ < s_.size()) {
        char c = s_[i_];
        if (c == '\n') {
            ++line_;
            lineStart_ = true;
            ++i_;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i_;
        } else if (s_.compare(i_, 2, "//") == 0 || (lineStart_ && c == '#')) {
            // Dropping an include loses nothing here, because the names a script may use come from
            // Constants; any other directive could change the meaning of what follows, so it is an
            // error.
            if (c == '#' && s_.compare(i_, 8, "#include") != 0)
                Fail(line_, "unsupported directive");
            // Stops on the newline instead of passing it, so that the branch above counts the line
            // and marks the next line's start.
            while (i_ < s_.size() && s_[i_] != '\n')
                ++i_;
        } else if (s_.compare(i_, 2, "/*") == 0) {
            size_t end = s_.find("*/", i_ + 2);
            if (end == std::string::npos)
                Fail(line_, "unterminated comment");
            // Walks the comment character by character to count its newlines; jumping to its end
            // would put later error messages on the wrong line.
            for (; i_ < end + 2; ++i_)
                line_ += s_[i_] == '\n';
        } else {
            return;
        }
    }
}

// Expects i_ on the opening quote and leaves it just past the closing one. A doubled quote stands
// for one, so "a""b" yields a"b, and a string may not run over a line end.
Token Lexer::ReadString() {
    Token t{Token::Kind::String, {}, 0, line_};
    for (++i_;; ++i_) {
        if (i_ >= s_.size() || s_[i_] == '\n')
            Fail(t.line, "unterminated string");
        char c = s_[i_];
        if (c == '"') {
            if (i_ + 1 < s_.size() && s_[i_ + 1] == '"') {
                t.text.push_back('"');
                ++i_;
                continue;
            }
            ++i_;
            return t;
        }
        if (c == '\\') {
            static const std::map<char, char> kEscapes = {
                {'n', '\n'}, {'t', '\t'}, {'\\', '\\'}, {'"', '"'}};
            // A backslash as the last character of the script has nothing after it to look up, and
            // is treated like an unknown escape.
            auto e = i_ + 1 < s_.size() ? kEscapes.find(s_[i_ + 1]) : kEscapes.end();
            if (e == kEscapes.end())
                Fail(t.line, "unsupported escape in string");
            t.text.push_back(e->second);
            ++i_;
            continue;
        }
        t.text.push_back(c);
    }
}

Token Lexer::Next() {
    SkipBlanks();
    lineStart_ = false;
    if (i_ >= s_.size())
        return {Token::Kind::End, {}, 0, line_};
    unsigned char c = static_cast<unsigned char>(s_[i_]);
    if (c == '"')
        return ReadString();
    size_t start = i_;
    if (std::isdigit(c)) {
        // Takes the whole run of letters and digits, so that 12ab is reported as one bad number
        // and not split into a number and a word.
        while (i_ < s_.size() && std::isalnum(static_cast<unsigned char>(s_[i_])))
            ++i_;
        std::string text = s_.substr(start, i_ - start);
        std::string digits = text;
        // The L suffix has to go before strtol, whose end pointer must then reach the end of the
        // digits.
        while (!digits.empty() && (digits.back() == 'L' || digits.back() == 'l'))
            digits.pop_back();
        char* end = nullptr;
        // Base 0 follows the C prefixes: 0x10L gives 16, 010 gives 8 and 10 gives 10.
        long value = std::strtol(digits.c_str(), &end, 0);
        if (digits.empty() || *end != '\0' || value > 0xFFFFFFFFL)
            Fail(line_, "bad number " + text);
        return {Token::Kind::Number, text, value, line_};
    }
    if (std::isalpha(c) || c == '_') {
        while (i_ < s_.size() &&
               (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) {
            ++i_;
        }
        return {Token::Kind::Word, s_.substr(start, i_ - start), 0, line_};
    }
    // Any other character becomes a token of its own; whether it fits is left to the parser.
    ++i_;
    return {Token::Kind::Punct, std::string(1, static_cast<char>(c)), 0, line_};
}

// The constants of <windows.h> that a script may name.
const std::map<std::string, long>& Constants() {
    static const std::map<std::string, long> kConstants = {
        {"WS_POPUP", WS_POPUP},
        {"WS_CHILD", WS_CHILD},
        {"WS_VISIBLE", WS_VISIBLE},
        {"WS_DISABLED", WS_DISABLED},
        {"WS_CAPTION", WS_CAPTION},
        {"WS_BORDER", WS_BORDER},
        {"WS_DLGFRAME", WS_DLGFRAME},
        {"WS_SYSMENU", WS_SYSMENU},
        {"WS_GROUP", WS_GROUP},
        {"WS_TABSTOP", WS_TABSTOP},
        {"DS_SETFONT", DS_SETFONT},
        {"DS_MODALFRAME", DS_MODALFRAME},
        {"BS_PUSHBUTTON", BS_PUSHBUTTON},
        {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
        {"SS_LEFT", SS_LEFT},
        {"SS_CENTER", SS_CENTER},
        {"SS_RIGHT", SS_RIGHT},
        {"IDOK", IDOK},
        {"IDCANCEL", IDCANCEL},
        {"LANG_NEUTRAL", LANG_NEUTRAL},
        {"LANG_ENGLISH", LANG_ENGLISH},
        {"LANG_RUSSIAN", LANG_RUSSIAN},
        {"SUBLANG_NEUTRAL", SUBLANG_NEUTRAL},
        {"SUBLANG_DEFAULT", SUBLANG_DEFAULT},
    };
    return kConstants;
}

// Compares without regard to case, so word must be given in capitals. A quoted "END" is a String
// token and never matches.
bool IsKeyword(const Token& t, const char* word) {
    if (t.kind != Token::Kind::Word)
        return false;
    std::string upper;
    for (char c : t.text)
        upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return upper == word;
}

}  // namespace

namespace {

// A control statement's style: the default when the statement gives none, else the base
// combined with the one given; both with WS_CHILD | WS_VISIBLE. Static texts lose their
// WS_GROUP once a style is given, buttons keep WS_TABSTOP.
struct ControlKind {
    const char* keyword;
    WORD windowClass;
    DWORD defaultStyle;
    DWORD baseStyle;
};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr ControlKind kControlKinds[] = {
    {"DEFPUSHBUTTON", kButtonClass, WS_TABSTOP | BS_DEFPUSHBUTTON, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"PUSHBUTTON", kButtonClass, WS_TABSTOP | BS_PUSHBUTTON, WS_TABSTOP | BS_PUSHBUTTON},
    {"LTEXT", kStaticClass, WS_GROUP | SS_LEFT, SS_LEFT},
    {"CTEXT", kStaticClass, WS_GROUP | SS_CENTER, SS_CENTER},
    {"RTEXT", kStaticClass, WS_GROUP | SS_RIGHT, SS_RIGHT},
};

// Resources before any LANGUAGE statement are English (United States), as the resource
// compiler takes them.
constexpr WORD kDefaultLanguage = MAKELANGID(LANG_ENGLISH, 0x01);

// Recursive descent over the token stream, one function per statement.
class Parser {
  public:
    // Reads the first token at once, since tok_ has no kind until then and every parsing function
    // looks at it first. A script that starts badly therefore throws from the constructor.
    explicit Parser(const std::string& text) : lex_(text) { Advance(); }
    ResourceScript Script();

  private:
    void Advance() { tok_ = lex_.Next(); }
    bool AtPunct(char c) const { return tok_.kind == Token::Kind::Punct && tok_.text[0] == c; }
    void Expect(char c) {
        if (!AtPunct(c))
            Fail(tok_.line, std::string("expected '") + c + "'");
        Advance();
    }
    std::string String() {
        if (tok_.kind != Token::Kind::String)
            Fail(tok_.line, "expected a string");
        // Copied before Advance overwrites tok_.
        std::string s = tok_.text;
        Advance();
        return s;
    }
    long Term();
    long Expr();
    int16_t Coordinate();
    WORD Language();
    void SkipMemoryFlags();
    void Dialog(WORD id, ResourceScript& out);
    void StringTable(ResourceScript& out);
    void SkipVersionInfo(int line);
    void Resource(ResourceScript& out);
    void DialogOption(DialogTemplate& dlg, DWORD& implied, WORD& language);
    DialogItem Control();

    Lexer lex_;
    Token tok_;
    // The language of the resources that follow, changed by a LANGUAGE statement between
    // resources. Dialogs and string tables start from it and may override it for themselves alone.
    WORD language_ = kDefaultLanguage;
};

// A minus applies to the single term after it, so -1 | 2 is (-1) | 2. Constant names, unlike
// keywords, must match in case.
long Parser::Term() {
    if (AtPunct('-')) {
        Advance();
        return -Term();
    }
    if (AtPunct('(')) {
        Advance();
        long v = Expr();
        Expect(')');
        return v;
    }
    long v = 0;
    if (tok_.kind == Token::Kind::Number) {
        v = tok_.value;
    } else if (tok_.kind == Token::Kind::Word && Constants().count(tok_.text)) {
        v = Constants().at(tok_.text);
    } else {
        Fail(tok_.line, "expected a number or a known constant, got '" + tok_.text + "'");
    }
    Advance();
    return v;
}

// Both operators have the same rank and group from the left: 1 | 1 + 1 is (1 | 1) + 1 = 2, not 3
// as in C. A minus between two terms is not an operator and ends the expression.
long Parser::Expr() {
    long v = Term();
    while (AtPunct('|') || AtPunct('+')) {
        bool isOr = AtPunct('|');
        Advance();
        long rhs = Term();
        v = isOr
                ? static_cast<long>(static_cast<unsigned long>(v) | static_cast<unsigned long>(rhs))
                : v + rhs;
    }
    return v;
}

int16_t Parser::Coordinate() {
    // Taken before Expr, which may move tok_ on to a later line.
    int line = tok_.line;
    long v = Expr();
    // Checked before narrowing, where 32768 would turn into -32768.
    if (v < -32768 || v > 32767)
        Fail(line, "coordinate out of range");
    return static_cast<int16_t>(v);
}

WORD Parser::Language() {
    long primary = Expr();
    Expect(',');
    long sub = Expr();
    // The primary language fills the low ten bits and the sublanguage the six above: 9, 1 gives 1
    // << 10 | 9 = 0x0409. The masks keep an oversized primary value out of the sublanguage bits.
    return static_cast<WORD>(MAKELANGID(primary & 0x3FF, sub & 0x3F));
}

// Reads KEYWORD "text", id, x, y, cx, cy [, style [, exstyle]], where an extended style can follow
// only a given style.
DialogItem Parser::Control() {
    const ControlKind* kind = nullptr;
    for (const ControlKind& k : kControlKinds) {
        if (IsKeyword(tok_, k.keyword))
            kind = &k;
    }
    if (!kind)
        Fail(tok_.line, "unsupported control '" + tok_.text + "'");
    Advance();
    DialogItem item;
    item.windowClass = NameOrId::Id(kind->windowClass);
    item.text = NameOrId::Name(String());
    Expect(',');
    item.id = static_cast<WORD>(Expr());
    for (int16_t* v : {&item.x, &item.y, &item.cx, &item.cy}) {
        Expect(',');
        *v = Coordinate();
    }
    item.style = kChild | kind->defaultStyle;
    if (AtPunct(',')) {
        Advance();
        // The given style can add bits but not remove those of the base, so a control is visible
        // whatever it says. Even a given style of 0 counts as given: LTEXT then goes without
        // WS_GROUP.
        item.style = kChild | kind->baseStyle | static_cast<DWORD>(Expr());
        if (AtPunct(',')) {
            Advance();
            item.exStyle = static_cast<DWORD>(Expr());
        }
    }
    return item;
}

// STYLE replaces the default style but keeps what CAPTION and FONT have added so far;
// CAPTION and FONT add the styles they imply wherever they stand.
void Parser::DialogOption(DialogTemplate& dlg, DWORD& implied, WORD& language) {
    // Kept because Advance replaces tok_, while the branches and the error message still need the
    // statement's first word.
    Token head = tok_;
    Advance();
    if (IsKeyword(head, "STYLE")) {
        // CAPTION followed by STYLE WS_POPUP gives WS_POPUP | WS_CAPTION; the line at the end of
        // the function gives the same for the opposite order. The default style's other bits, such
        // as WS_SYSMENU, are gone unless named again.
        dlg.style = implied | static_cast<DWORD>(Expr());
    } else if (IsKeyword(head, "EXSTYLE")) {
        dlg.exStyle = static_cast<DWORD>(Expr());
    } else if (IsKeyword(head, "CAPTION")) {
        dlg.caption = String();
        implied |= WS_CAPTION;
    } else if (IsKeyword(head, "FONT")) {
        dlg.pointSize = static_cast<WORD>(Expr());
        Expect(',');
        dlg.face = String();
        implied |= DS_SETFONT;
    } else if (IsKeyword(head, "LANGUAGE")) {
        // Sets the caller's local language, so the resources after this dialog are not affected.
        language = Language();
    } else {
        Fail(head.line, "unsupported dialog statement '" + head.text + "'");
    }
    dlg.style |= implied;
}

// Memory flags are accepted and, as on every Windows since the 16-bit ones, have no effect.
void Parser::SkipMemoryFlags() {
    static const char* kMemoryFlags[] = {"DISCARDABLE", "MOVEABLE",   "PURE", "IMPURE",
                                         "PRELOAD",     "LOADONCALL", "FIXED"};
    // Flags may come in any order, so passes repeat until one finds nothing. PURE DISCARDABLE
    // takes three: PURE, then DISCARDABLE, which stands earlier in the list, then an empty pass.
    for (bool skipped = true; skipped;) {
        skipped = false;
        for (const char* flag : kMemoryFlags) {
            if (IsKeyword(tok_, flag)) {
                Advance();
                skipped = true;
            }
        }
    }
}

void Parser::Dialog(WORD id, ResourceScript& out) {
    SkipMemoryFlags();
    DialogTemplate dlg;
    // The style of a dialog without a STYLE statement.
    dlg.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    dlg.x = Coordinate();
    for (int16_t* v : {&dlg.y, &dlg.cx, &dlg.cy}) {
        Expect(',');
        *v = Coordinate();
    }
    WORD language = language_;
    DWORD implied = 0;
    while (!IsKeyword(tok_, "BEGIN") && !AtPunct('{')) {
        // Without this check the end of the script would be reported as an unsupported statement
        // with an empty name.
        if (tok_.kind == Token::Kind::End)
            Fail(tok_.line, "dialog without BEGIN");
        DialogOption(dlg, implied, language);
    }
    Advance();
    while (!IsKeyword(tok_, "END") && !AtPunct('}')) {
        if (tok_.kind == Token::Kind::End)
            Fail(tok_.line, "dialog without END");
        dlg.items.push_back(Control());
    }
    Advance();
    out.dialogs.push_back({id, language, std::move(dlg)});
}

// STRINGTABLE [flags] [LANGUAGE l, s] BEGIN id [,] "text" ... END; a string id once per
// language.
void Parser::StringTable(ResourceScript& out) {
    // A missing END is reported at the table's start, which tells more than the script's last
    // line.
    int line = tok_.line;
    Advance();
    SkipMemoryFlags();
    WORD language = language_;
    if (IsKeyword(tok_, "LANGUAGE")) {
        Advance();
        language = Language();
    }
    if (!IsKeyword(tok_, "BEGIN") && !AtPunct('{'))
        Fail(tok_.line, "expected BEGIN");
    Advance();
    while (!IsKeyword(tok_, "END") && !AtPunct('}')) {
        if (tok_.kind == Token::Kind::End)
            Fail(line, "string table without END");
        int at = tok_.line;
        long id = Expr();
        // Must precede the cast to WORD, which would turn 65536 into 0.
        if (id < 0 || id > 0xFFFF)
            Fail(at, "string id out of range");
        if (AtPunct(','))
            Advance();
        // Searches the strings of all tables read so far, so a repeated id is caught across tables
        // as well; the same id in another language is accepted.
        for (const ScriptString& s : out.strings) {
            if (s.id == id && s.language == language)
                Fail(at, "string " + std::to_string(id) + " defined twice");
        }
        out.strings.push_back({static_cast<WORD>(id), language, String()});
    }
    Advance();
}

// VERSIONINFO: its fixed part up to BEGIN, then nested BEGIN ... END blocks, passed over
// whole. Its values may name what only the Windows build defines.
void Parser::SkipVersionInfo(int line) {
    while (!IsKeyword(tok_, "BEGIN") && !AtPunct('{')) {
        if (tok_.kind == Token::Kind::End)
            Fail(line, "version information without BEGIN");
        Advance();
    }
    // The current token is the outer BEGIN, so depth is 1 after the first round and cannot end the
    // loop too soon. BEGIN BEGIN END END counts 1, 2, 1, 0, and tok_ is then just past the last
    // END.
    for (int depth = 0;;) {
        if (tok_.kind == Token::Kind::End)
            Fail(line, "version information without END");
        depth += IsKeyword(tok_, "BEGIN") || AtPunct('{');
        depth -= IsKeyword(tok_, "END") || AtPunct('}');
        Advance();
        if (depth == 0)
            return;
    }
}

// NUMBER TYPE ...: a dialog, an icon, the manifest or the version information.
void Parser::Resource(ResourceScript& out) {
    if (tok_.kind != Token::Kind::Number || tok_.value > 0xFFFF)
        Fail(tok_.line, "expected a numeric resource name, got '" + tok_.text + "'");
    WORD id = static_cast<WORD>(tok_.value);
    Advance();
    Token type = tok_;
    // Moves past the type before it is examined, so each branch starts on the token after it.
    Advance();
    if (IsKeyword(type, "DIALOG")) {
        Dialog(id, out);
    } else if (IsKeyword(type, "ICON")) {
        out.icons.push_back({id, language_, String()});
    } else if (IsKeyword(type, "RT_MANIFEST") ||
               (type.kind == Token::Kind::Number && type.value == kManifestResource)) {
        // The manifest's file name must be there but is not kept; what is recorded is that the
        // script names such a resource.
        String();
        out.windowsOnly.push_back({kManifestResource, id, language_});
    } else if (IsKeyword(type, "VERSIONINFO")) {
        SkipVersionInfo(type.line);
        out.windowsOnly.push_back({kVersionResource, id, language_});
    } else {
        Fail(type.line, "unsupported resource type '" + type.text + "'");
    }
}

ResourceScript Parser::Script() {
    ResourceScript out;
    while (tok_.kind != Token::Kind::End) {
        if (IsKeyword(tok_, "LANGUAGE")) {
            Advance();
            language_ = Language();
        } else if (IsKeyword(tok_, "STRINGTABLE")) {
            StringTable(out);
        } else {
            Resource(out);
        }
    }
    return out;
}

}  // namespace

// The parser is a temporary that lives until Script has returned, and text outlives it, which the
// lexer's reference needs.
ResourceScript ParseResourceScript(const std::string& text) {
    return Parser(text).Script();
}

std::vector<StringBlock> WriteStringBlocks(const std::vector<ScriptString>& strings) {
    // (language, block) -> the block's sixteen strings in UTF-16
    std::map<std::pair<WORD, WORD>, std::array<std::u16string, 16>> blocks;
    // Id 17 goes to slot 1 of block 17 / 16 + 1 = 2. Naming a block creates all sixteen slots
    // empty, and blocks without a string never arise. The map orders the output by language, then
    // by block.
    for (const ScriptString& s : strings)
        blocks[{s.language, static_cast<WORD>(s.id / 16 + 1)}][s.id % 16] = Utf8ToUtf16(s.text);
    std::vector<StringBlock> out;
    for (const auto& [key, texts] : blocks) {
        StringBlock block{key.second, key.first, {}};
        for (const std::u16string& text : texts) {
            // The length has to fit the single 16-bit unit that precedes the text.
            if (text.size() > 0xFFFF)
                throw TemplateError("string longer than 65535 units");
            // Puts the length in front as one more unit, then writes each unit low byte first:
            // "Hi" becomes 02 00 48 00 69 00. An empty slot still writes its zero length, since
            // readers find an entry by stepping over those before it.
            for (char16_t unit : std::u16string(1, static_cast<char16_t>(text.size())) + text) {
                block.bytes.push_back(static_cast<uint8_t>(unit));
                block.bytes.push_back(static_cast<uint8_t>(unit >> 8));
            }
        }
        out.push_back(std::move(block));
    }
    return out;
}

}  // namespace lumissa::dialog

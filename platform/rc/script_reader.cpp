/*
 * Turns the text of a resource script into an rc::ResourceScript, or throws ScriptError at the
 * first fault. ReadScript builds one Parser, which pulls tokens one by one from a Lexer and keeps
 * a single token of look-ahead. Parse chooses a reading method by the statement's leading words,
 * and that method consumes the statement to its end. Two things outlast a statement: the language,
 * which is stamped on the menus, dialogs and strings after it, and the icon references, which can
 * be resolved only when the whole script is known.
 */
#include "platform/rc/script_reader.h"

#include "platform/dos/sjis.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>

namespace rc {

// The line travels beside the message and not in it, so that the caller can put the script's name
// and the line in front.
ScriptError::ScriptError(int line, const std::string& message) : std::runtime_error(message), line_(line) {}

namespace {

// Keywords have no kind of their own: BEGIN, NOT and MENU all arrive as Name, and the parser
// compares their text. The minus is a separate token, so a Number is never negative.
enum class TokenKind {
    Name,
    Number,
    String,
    Comma,
    Bar,
    Minus,
    OpenBrace,
    CloseBrace,
    EndOfFile,
};

struct Token {
    // The default is what Next returns at the end of the text.
    TokenKind kind = TokenKind::EndOfFile;
    // A name as written, or a string's bytes with its escapes resolved.
    std::string text;
    // At most 0xFFFFFFFF, which ReadNumber sees to. The 64 bits leave room for the sign that
    // ExpectInteger applies.
    std::int64_t number = 0;
    int line = 1;
};

// Splits the script into tokens, skipping blanks and both kinds of comment.
class Lexer {
public:
    // Keeps only a view, so the text must outlive the lexer.
    explicit Lexer(std::string_view text) : text_(text) {}

    // Reads one whole token. At the end of the text it returns EndOfFile however often it is
    // called. A character that can start no token, such as '#' or '(', is an error, so
    // preprocessor lines are refused.
    Token Next()
    {
        SkipBlanksAndComments();
        Token token;
        token.line = line_;
        if (AtEnd()) {
            return token;
        }
        const char c = text_[pos_];
        // A name may hold digits but not start with one: VK_F6 is one Name, while 6F goes to
        // ReadNumber and is malformed there.
        if (IsNameStart(c)) {
            token.kind = TokenKind::Name;
            while (!AtEnd() && IsNameChar(text_[pos_])) {
                token.text += text_[pos_++];
            }
        } else if (IsDigit(c)) {
            token.kind = TokenKind::Number;
            token.number = ReadNumber();
        } else if (c == '"') {
            // ReadString expects to start behind the opening quote.
            ++pos_;
            token.kind = TokenKind::String;
            token.text = ReadString();
        } else {
            ++pos_;
            switch (c) {
            case ',':
                token.kind = TokenKind::Comma;
                break;
            case '|':
                token.kind = TokenKind::Bar;
                break;
            case '-':
                token.kind = TokenKind::Minus;
                break;
            case '{':
                token.kind = TokenKind::OpenBrace;
                break;
            case '}':
                token.kind = TokenKind::CloseBrace;
                break;
            default:
                throw ScriptError(line_, "unexpected character " + Describe(c));
            }
        }
        return token;
    }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    static bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }
    // Gives -1 for a character that is no hex digit; ReadNumber takes that as an error, ReadEscape
    // as the end of the escape.
    static int HexValue(char c)
    {
        if (IsDigit(c)) {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }
    // The two ranges of second bytes in Shift_JIS, with 0x7F left out between them. The backslash,
    // 0x5C, lies inside them; the quote, 0x22, does not.
    static bool IsTrailByte(unsigned char byte)
    {
        return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
    }

    static std::string Describe(char c)
    {
        // Made unsigned first: where char is signed, a byte from 0x80 up would be negative, and
        // the shift below would index in front of digits. The byte 0x8A is shown as 0x8A, not as
        // half a character.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            return std::string("'") + c + "'";
        }
        static constexpr char digits[] = "0123456789ABCDEF";
        return std::string("0x") + digits[byte >> 4] + digits[byte & 0xF];
    }

    bool AtEnd() const { return pos_ >= text_.size(); }

    // Stops at the first character that is neither blank nor comment. Line feeds alone count lines
    // and a carriage return is a plain blank, so both kinds of line ending give the same numbers.
    void SkipBlanksAndComments()
    {
        while (!AtEnd()) {
            const char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else if (text_.substr(pos_, 2) == "//") {
                // Stops in front of the line break, so that the next round of the outer loop
                // counts it.
                while (!AtEnd() && text_[pos_] != '\n') {
                    ++pos_;
                }
            } else if (text_.substr(pos_, 2) == "/*") {
                // No trail byte of a double-byte character is '*', '/' or a line break, so a
                // comment needs no look at the code page.
                const int startLine = line_;
                const auto end = text_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) {
                    throw ScriptError(startLine, "unterminated comment");
                }
                // The jump below skips the line breaks inside the comment, so they are counted
                // here; otherwise every error after it would name too early a line.
                line_ += static_cast<int>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                                     text_.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
                pos_ = end + 2;
            } else {
                return;
            }
        }
    }

    // Reads decimal digits, or hex digits after 0x. A leading zero does not mean octal: 010 is
    // ten. The loop takes in every name character, so 12AB and a number with the suffix L are
    // malformed numbers, not a number followed by a name.
    std::int64_t ReadNumber()
    {
        int base = 10;
        if (text_.substr(pos_, 2) == "0x" || text_.substr(pos_, 2) == "0X") {
            base = 16;
            pos_ += 2;
        }
        std::int64_t value = 0;
        int digits = 0;
        while (!AtEnd() && IsNameChar(text_[pos_])) {
            const int digit = HexValue(text_[pos_]);
            if (digit < 0 || digit >= base) {
                throw ScriptError(line_, "malformed number");
            }
            value = value * base + digit;
            // Tested after each digit, so value never grows beyond 16 times the limit plus 15 and
            // cannot overflow its 64 bits, however many digits follow.
            if (value > std::numeric_limits<std::uint32_t>::max()) {
                throw ScriptError(line_, "number out of range");
            }
            ++digits;
            ++pos_;
        }
        // Reached with no digits by a bare 0x.
        if (digits == 0) {
            throw ScriptError(line_, "malformed number");
        }
        return value;
    }

    // Reads the rest of a string after its opening quote. Double-byte characters are taken whole:
    // their trail byte may be 0x5C, which is not an escape there.
    std::string ReadString()
    {
        std::string bytes;
        while (true) {
            // A string has to end on the line it starts on, which keeps a forgotten quote from
            // swallowing the rest of the script.
            if (AtEnd() || text_[pos_] == '\n') {
                throw ScriptError(line_, "unterminated string");
            }
            const char c = text_[pos_++];
            if (c == '"') {
                return bytes;
            }
            if (dos::IsLeadByte(static_cast<unsigned char>(c))) {
                // Neither a quote nor a line break is a valid trail byte, so a character cut in
                // half is reported here instead of taking the closing quote with it.
                if (AtEnd() || !IsTrailByte(static_cast<unsigned char>(text_[pos_]))) {
                    throw ScriptError(line_, "broken double-byte character in string");
                }
                bytes += c;
                bytes += text_[pos_++];
            } else if (c == '\\') {
                bytes += ReadEscape();
            } else {
                bytes += c;
            }
        }
    }

    // Starts behind the backslash and yields exactly one byte. A quote inside a text has to be
    // written as \", because a doubled quote ends the string and starts another one.
    char ReadEscape()
    {
        if (AtEnd()) {
            throw ScriptError(line_, "unterminated string");
        }
        const char c = text_[pos_++];
        switch (c) {
        case 'n':
            return '\n';
        case 't':
            return '\t';
        case '\\':
            return '\\';
        case '"':
            return '"';
        case 'x': {
            // At most two hex digits, so "\x1eF" is 0x1E followed by 'F'.
            int value = 0;
            int digits = 0;
            while (digits < 2 && !AtEnd() && HexValue(text_[pos_]) >= 0) {
                value = value * 16 + HexValue(text_[pos_++]);
                ++digits;
            }
            if (digits == 0) {
                throw ScriptError(line_, "\\x needs a hex digit");
            }
            return static_cast<char>(value);
        }
        default:
            if (c >= '0' && c <= '7') {
                int value = c - '0';
                // The first digit is already taken, so at most two more follow. "\101" goes 1, 8,
                // 65, which is the letter A.
                for (int digits = 1; digits < 3 && !AtEnd() && text_[pos_] >= '0' && text_[pos_] <= '7'; ++digits) {
                    value = value * 8 + (text_[pos_++] - '0');
                }
                // Three octal digits can reach 511, but one byte holds no more than \377, which is
                // 255.
                if (value > 0xFF) {
                    throw ScriptError(line_, "octal escape out of range");
                }
                return static_cast<char>(value);
            }
            throw ScriptError(line_, "unknown escape \\" + std::string(1, c));
        }
    }

    std::string_view text_;
    // The index of the next unread byte; line_ is the line that byte stands on, so whatever moves
    // pos_ over a line break must raise line_ too.
    std::size_t pos_ = 0;
    int line_ = 1;
};

// One row of the tables that FindName searches.
struct NamedValue {
    std::string_view name;
    std::uint32_t value;
};

// Names match exactly, upper case included. ParseStyle refuses a name that is not listed here, but
// the same bits can still be written as a number.
constexpr NamedValue kStyleNames[] = {
    {"WS_POPUP", ui::WS_POPUP},
    {"WS_CHILD", ui::WS_CHILD},
    {"WS_VISIBLE", ui::WS_VISIBLE},
    {"WS_DISABLED", ui::WS_DISABLED},
    {"WS_CAPTION", ui::WS_CAPTION},
    {"WS_BORDER", ui::WS_BORDER},
    {"WS_VSCROLL", ui::WS_VSCROLL},
    {"WS_HSCROLL", ui::WS_HSCROLL},
    {"WS_SYSMENU", ui::WS_SYSMENU},
    {"WS_THICKFRAME", ui::WS_THICKFRAME},
    {"WS_GROUP", ui::WS_GROUP},
    {"WS_TABSTOP", ui::WS_TABSTOP},
    {"WS_MINIMIZEBOX", ui::WS_MINIMIZEBOX},
    {"WS_MAXIMIZEBOX", ui::WS_MAXIMIZEBOX},
    {"DS_SETFONT", ui::DS_SETFONT},
    {"DS_MODALFRAME", ui::DS_MODALFRAME},
    {"BS_PUSHBUTTON", ui::BS_PUSHBUTTON},
    {"BS_DEFPUSHBUTTON", ui::BS_DEFPUSHBUTTON},
    {"BS_CHECKBOX", ui::BS_CHECKBOX},
    {"BS_AUTOCHECKBOX", ui::BS_AUTOCHECKBOX},
    {"SS_LEFT", ui::SS_LEFT},
    {"SS_ICON", ui::SS_ICON},
    {"SS_NOPREFIX", ui::SS_NOPREFIX},
    {"ES_AUTOHSCROLL", ui::ES_AUTOHSCROLL},
    {"LBS_NOTIFY", ui::LBS_NOTIFY},
    {"LBS_SORT", ui::LBS_SORT},
    {"LBS_OWNERDRAWFIXED", ui::LBS_OWNERDRAWFIXED},
    {"LBS_HASSTRINGS", ui::LBS_HASSTRINGS},
    {"CBS_DROPDOWN", ui::CBS_DROPDOWN},
    {"CBS_DROPDOWNLIST", ui::CBS_DROPDOWNLIST},
    {"CBS_OWNERDRAWFIXED", ui::CBS_OWNERDRAWFIXED},
    {"CBS_SORT", ui::CBS_SORT},
    {"CBS_HASSTRINGS", ui::CBS_HASSTRINGS},
};

// The keys an accelerator can give by name. Any other key can be written as a number.
constexpr NamedValue kVirtualKeyNames[] = {
    {"VK_BACK", ui::VK_BACK},
    {"VK_INSERT", ui::VK_INSERT},
    {"VK_DELETE", ui::VK_DELETE},
    {"VK_F6", ui::VK_F6},
};

// ASCII carries no bit: it is accepted so that a script can spell out what the absence of VIRTKEY
// already says.
constexpr NamedValue kAcceleratorFlagNames[] = {
    {"VIRTKEY", ui::FVIRTKEY}, {"ASCII", 0}, {"SHIFT", ui::FSHIFT}, {"CONTROL", ui::FCONTROL}, {"ALT", ui::FALT},
};

// The LANGUAGE statement's primary languages and sublanguages that the program's script uses.
constexpr NamedValue kPrimaryLanguageNames[] = {
    {"LANG_NEUTRAL", 0x00},
    {"LANG_ENGLISH", 0x09},
    {"LANG_JAPANESE", 0x11},
};

// Sublanguages are numbered within their primary language, which is why two names can share a
// value.
constexpr NamedValue kSublanguageNames[] = {
    {"SUBLANG_NEUTRAL", 0x00},
    {"SUBLANG_DEFAULT", 0x01},
    {"SUBLANG_ENGLISH_US", 0x01},
};

// Returns null for an unknown name, which each caller turns into an error of its own. The result
// points into the table, so it stays valid because the tables passed in are constants with static
// storage.
const NamedValue* FindName(std::span<const NamedValue> table, std::string_view name)
{
    const auto found =
        std::find_if(table.begin(), table.end(), [name](const NamedValue& entry) { return entry.name == name; });
    return found == table.end() ? nullptr : &*found;
}

// What every control statement adds to the style written in the script.
constexpr std::uint32_t kChildVisible = ui::WS_CHILD | ui::WS_VISIBLE;
// The simple combo-box kind, which a resource compiler gives COMBOBOX unless the script picks
// another kind.
constexpr std::uint32_t kComboBoxSimple = 0x1;
// A dialog without a STYLE statement.
constexpr std::uint32_t kDefaultDialogStyle = ui::WS_POPUP | ui::WS_BORDER | ui::WS_SYSMENU;

// The shape of a control statement: which class it makes, the style it starts from, and whether
// it begins with a text.
struct ControlStatement {
    std::string_view keyword;
    ui::ControlClass controlClass;
    // A style in the script changes this value and does not replace it: an LTEXT with the style
    // NOT WS_GROUP loses that one bit and keeps the rest.
    std::uint32_t defaultStyle;
    // False where the statement goes straight from its keyword to the control id, as EDITTEXT
    // does.
    bool hasText;
};

// ICON and CONTROL are not listed, since their operands come in a different order; ParseControl
// deals with both before it searches this table.
constexpr ControlStatement kControlStatements[] = {
    {"LTEXT", ui::ControlClass::Static, ui::SS_LEFT | ui::WS_GROUP | kChildVisible, true},
    {"PUSHBUTTON", ui::ControlClass::Button, ui::BS_PUSHBUTTON | ui::WS_TABSTOP | kChildVisible, true},
    {"DEFPUSHBUTTON", ui::ControlClass::Button, ui::BS_DEFPUSHBUTTON | ui::WS_TABSTOP | kChildVisible, true},
    {"CHECKBOX", ui::ControlClass::Button, ui::BS_CHECKBOX | ui::WS_TABSTOP | kChildVisible, true},
    {"AUTOCHECKBOX", ui::ControlClass::Button, ui::BS_AUTOCHECKBOX | ui::WS_TABSTOP | kChildVisible, true},
    {"EDITTEXT", ui::ControlClass::Edit, ui::WS_BORDER | ui::WS_TABSTOP | kChildVisible, false},
    {"COMBOBOX", ui::ControlClass::ComboBox, kComboBoxSimple | ui::WS_TABSTOP | kChildVisible, false},
    {"LISTBOX", ui::ControlClass::ListBox, ui::LBS_NOTIFY | ui::WS_BORDER | kChildVisible, false},
};

struct ClassName {
    std::string_view name;
    ui::ControlClass controlClass;
};

// The classes that the general CONTROL statement can name. They are in upper case because
// ParseControl raises the script's spelling before it compares.
constexpr ClassName kClassNames[] = {
    {"BUTTON", ui::ControlClass::Button},   {"STATIC", ui::ControlClass::Static},     {"EDIT", ui::ControlClass::Edit},
    {"LISTBOX", ui::ControlClass::ListBox}, {"COMBOBOX", ui::ControlClass::ComboBox},
};

// Works byte by byte without regard to double-byte characters, which is enough here: its results
// are only compared with ASCII words or shown in an error.
std::string UpperAscii(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), dos::ToUpperAscii);
    return upper;
}

// Levels of a menu, pop-ups included: a limit far beyond any usable menu, so that a script
// cannot exhaust the stack of the recursive reader.
constexpr int kMaxMenuDepth = 16;

// Bytes of an icon file, at most.
constexpr std::size_t kMaxIconBytes = 1 << 20;

// An ICON control's reference to an icon resource, checked once the whole script is read.
struct IconReference {
    int iconId;
    // Kept because the error, if there is one, is raised long after the parser has moved past the
    // control.
    int line;
};

// A recursive-descent reader. Each method expects current_ to be the first token of its piece and
// leaves it on the first token after that piece, so methods can be chained without looking back.
// Errors leave by exception, so a half-read resource needs no undoing.
class Parser {
public:
    // Loads the first token, so that current_ is valid before Parse looks at it; a bad first token
    // therefore throws from here. The text is only viewed and must live until Parse has returned.
    Parser(std::string_view text, const std::filesystem::path& baseDirectory)
        : lexer_(text), baseDirectory_(baseDirectory)
    {
        Advance();
    }

    // STRINGTABLE and LANGUAGE carry no id and are tested first. Everything else starts with an id
    // and a type, as in 101 DIALOG 0, 0, 200, 100. Type words must be in upper case.
    ResourceScript Parse()
    {
        while (current_.kind != TokenKind::EndOfFile) {
            if (IsName("STRINGTABLE")) {
                Advance();
                ParseStringTable();
                continue;
            }
            if (IsName("LANGUAGE")) {
                Advance();
                ParseLanguage();
                continue;
            }
            const int line = current_.line;
            // Tested before ExpectInteger so that the message also offers STRINGTABLE. A minus is
            // let through, so that -5 is reported as an id out of range rather than as an
            // unexpected sign.
            if (current_.kind != TokenKind::Number && current_.kind != TokenKind::Minus) {
                Fail("a resource id or STRINGTABLE");
            }
            const int id = ExpectInteger(1, 0xFFFF, "a resource id");
            const std::string kind = ExpectName("a resource type");
            if (kind == "MENU") {
                ParseMenu(id, line);
            } else if (kind == "ACCELERATORS") {
                ParseAccelerators(id, line);
            } else if (kind == "DIALOG") {
                ParseDialog(id, line);
            } else if (kind == "VERSIONINFO") {
                // The id before VERSIONINFO is checked for its range and then dropped, because a
                // script holds at most one version.
                ParseVersion(line);
            } else if (kind == "ICON") {
                ParseIcon(id, line);
            } else {
                throw ScriptError(line, "unknown resource type " + kind);
            }
        }
        // This waits for the end because a dialog may stand in front of the icon it shows.
        for (const IconReference& reference : iconReferences_) {
            if (!HasId(script_.icons, reference.iconId)) {
                throw ScriptError(reference.line, "icon " + std::to_string(reference.iconId) + " is not defined");
            }
        }
        // Written as a move because a member is not moved from implicitly; a plain return would
        // copy each resource. It leaves script_ emptied out, so Parse is meant to be called once.
        return std::move(script_);
    }

private:
    // Overwrites current_, so whatever is needed from the old token must be copied first. It can
    // throw, since the lexer reports its errors while it reads.
    void Advance() { current_ = lexer_.Next(); }

    // The kind is compared too, so the quoted string "END" is never mistaken for the keyword.
    bool IsName(std::string_view name) const { return current_.kind == TokenKind::Name && current_.text == name; }

    // Describes current_ as the thing found and takes its line, so it must be called before the
    // offending token is stepped over. Since it never returns, callers need no path after it.
    [[noreturn]] void Fail(const std::string& expected) const
    {
        std::string found;
        switch (current_.kind) {
        case TokenKind::Name:
            found = current_.text;
            break;
        case TokenKind::Number:
            found = std::to_string(current_.number);
            break;
        case TokenKind::String:
            found = "a string";
            break;
        case TokenKind::Comma:
            found = "','";
            break;
        case TokenKind::Bar:
            found = "'|'";
            break;
        case TokenKind::Minus:
            found = "'-'";
            break;
        case TokenKind::OpenBrace:
            found = "'{'";
            break;
        case TokenKind::CloseBrace:
            found = "'}'";
            break;
        case TokenKind::EndOfFile:
            found = "the end of the file";
            break;
        }
        throw ScriptError(current_.line, "expected " + expected + ", found " + found);
    }

    // For optional and repeated parts: on a mismatch nothing is consumed, and the caller can try
    // something else.
    bool Accept(TokenKind kind)
    {
        if (current_.kind != kind) {
            return false;
        }
        Advance();
        return true;
    }

    void ExpectKeyword(std::string_view keyword)
    {
        if (!IsName(keyword)) {
            Fail(std::string(keyword));
        }
        Advance();
    }

    void ExpectComma()
    {
        if (!Accept(TokenKind::Comma)) {
            Fail("','");
        }
    }

    std::string ExpectName(const std::string& what)
    {
        if (current_.kind != TokenKind::Name) {
            Fail(what);
        }
        std::string name = current_.text;
        Advance();
        return name;
    }

    // An empty string is accepted, and the escapes in the text are already resolved.
    std::string ExpectString(const std::string& what)
    {
        if (current_.kind != TokenKind::String) {
            Fail(what);
        }
        std::string text = current_.text;
        Advance();
        return text;
    }

    // Reads a number with an optional minus; both bounds are inclusive. The range is tested in 64
    // bits before the cast, so 4294967295 is refused and does not turn into -1. The bounds passed
    // in must themselves fit an int.
    int ExpectInteger(std::int64_t min, std::int64_t max, const std::string& what)
    {
        const int line = current_.line;
        const bool negative = Accept(TokenKind::Minus);
        if (current_.kind != TokenKind::Number) {
            Fail(what);
        }
        const std::int64_t value = negative ? -current_.number : current_.number;
        if (value < min || value > max) {
            throw ScriptError(line, what + " out of range: " + std::to_string(value));
        }
        Advance();
        return static_cast<int>(value);
    }

    // Positions and sizes share the range of a signed 16-bit number.
    int ExpectCoordinate() { return ExpectInteger(-32768, 32767, "a position or size"); }

    // BEGIN and '{' mean the same. AcceptEnd does not ask which of them opened the block, so
    // either closing form fits either opening.
    void ExpectBegin()
    {
        if (IsName("BEGIN") || current_.kind == TokenKind::OpenBrace) {
            Advance();
            return;
        }
        Fail("BEGIN");
    }

    // True, and steps over it, at the END of a block.
    bool AcceptEnd()
    {
        if (IsName("END") || current_.kind == TokenKind::CloseBrace) {
            Advance();
            return true;
        }
        // The block loops run until this method returns true. Failing here makes a script that
        // breaks off complain about the missing END and not about a missing item.
        if (current_.kind == TokenKind::EndOfFile) {
            Fail("END");
        }
        return false;
    }

    // Compares ids alone and pays no heed to the language, so it suits only the resources that
    // have none.
    template <typename Resource> static bool HasId(const std::vector<Resource>& resources, int id)
    {
        return std::any_of(resources.begin(), resources.end(),
                           [id](const Resource& resource) { return resource.id == id; });
    }

    // Accelerators and icons are the same in every language: each id comes once.
    template <typename Resource>
    static void CheckUnique(const std::vector<Resource>& resources, int id, int line, const std::string& what)
    {
        // Has to run before the new resource is appended, which would otherwise be found as its
        // own duplicate.
        if (HasId(resources, id)) {
            throw ScriptError(line, what + " " + std::to_string(id) + " is defined twice");
        }
    }

    // A menu, dialog or string may come once in each language.
    template <typename Resource>
    void CheckUniqueInLanguage(const std::vector<Resource>& resources, int id, int line, const std::string& what) const
    {
        // The new resource will get language_ as well, so this compares like with like: id 101 may
        // stand once under English and once under Japanese, but not twice under either.
        const bool taken = std::any_of(resources.begin(), resources.end(), [&](const Resource& resource) {
            return resource.id == id && resource.language == language_;
        });
        if (taken) {
            throw ScriptError(line, what + " " + std::to_string(id) + " is defined twice");
        }
    }

    // LANGUAGE primary, sublanguage: the language of the resources that follow, as a language id
    // (the primary language in the low ten bits, the sublanguage above).
    void ParseLanguage()
    {
        // Reads one operand, as a number or as a name from the given table. A token that is
        // neither, and a name not in the table, both leave named null and end in the same message.
        const auto part = [this](std::span<const NamedValue> names, const char* what) {
            if (current_.kind == TokenKind::Number) {
                return ExpectInteger(0, 0x3FF, what);
            }
            const NamedValue* named = current_.kind == TokenKind::Name ? FindName(names, current_.text) : nullptr;
            if (named == nullptr) {
                Fail(what);
            }
            Advance();
            return static_cast<int>(named->value);
        };
        const int primary = part(kPrimaryLanguageNames, "a language");
        ExpectComma();
        const int sublanguage = part(kSublanguageNames, "a sublanguage");
        // LANG_JAPANESE with SUBLANG_DEFAULT gives 0x11 | (1 << 10), which is 0x411.
        language_ = static_cast<std::uint16_t>(primary | (sublanguage << 10));
    }

    // A style expression: names and numbers joined by '|', each of which may be preceded by NOT
    // to take its bits away from what came before. Starts from the statement's default style.
    std::uint32_t ParseStyle(std::uint32_t style)
    {
        // At least one term is required. Terms apply from left to right and NOT covers only the
        // term after it: WS_TABSTOP | NOT WS_TABSTOP ends with the bit clear, and the reverse
        // order ends with it set.
        do {
            const bool negate = IsName("NOT");
            if (negate) {
                Advance();
            }
            std::uint32_t bits = 0;
            if (current_.kind == TokenKind::Number) {
                // Loses nothing, since the lexer lets no number above 32 bits through.
                bits = static_cast<std::uint32_t>(current_.number);
                Advance();
            } else if (current_.kind == TokenKind::Name) {
                const NamedValue* named = FindName(kStyleNames, current_.text);
                if (named == nullptr) {
                    throw ScriptError(current_.line, "unknown style " + current_.text);
                }
                bits = named->value;
                Advance();
            } else {
                Fail("a style");
            }
            style = negate ? (style & ~bits) : (style | bits);
        } while (Accept(TokenKind::Bar));
        return style;
    }

    // Reads pairs of id and text, where the comma between them may be left out. String ids start
    // at 0, unlike resource ids, which start at 1. All string tables feed one list, so an id must
    // be unique across them within a language.
    void ParseStringTable()
    {
        ExpectBegin();
        while (!AcceptEnd()) {
            const int line = current_.line;
            const int id = ExpectInteger(0, 0xFFFF, "a string id");
            Accept(TokenKind::Comma);
            std::string text = ExpectString("the string's text");
            CheckUniqueInLanguage(script_.strings, id, line, "string");
            script_.strings.push_back({id, std::move(text), language_});
        }
    }

    void ParseMenu(int id, int line)
    {
        CheckUniqueInLanguage(script_.menus, id, line, "menu");
        Menu menu{id, {}, language_};
        menu.items = ParseMenuItems();
        script_.menus.push_back(std::move(menu));
    }

    // The items of a menu or of a pop-up at the given depth (1 for the menu itself).
    std::vector<MenuEntry> ParseMenuItems(int depth = 1)
    {
        std::vector<MenuEntry> items;
        ExpectBegin();
        while (!AcceptEnd()) {
            const int line = current_.line;
            const std::string keyword = ExpectName("MENUITEM or POPUP");
            if (keyword == "POPUP") {
                // The menu itself is level 1, so levels 1 to 16 are read and a POPUP found inside
                // level 16 is refused before the recursion goes on.
                if (depth == kMaxMenuDepth) {
                    throw ScriptError(line, "pop-up menus nested deeper than " + std::to_string(kMaxMenuDepth));
                }
                std::string text = ExpectString("the pop-up's text");
                // The inner call consumes the pop-up's block including its END, so this loop
                // resumes at the next item. A pop-up gets the id 0, which no command can have,
                // since command ids start at 1.
                items.push_back({ui::MenuItemKind::Popup, std::move(text), 0, ParseMenuItems(depth + 1)});
            } else if (keyword == "MENUITEM") {
                if (IsName("SEPARATOR")) {
                    Advance();
                    items.push_back({ui::MenuItemKind::Separator, {}, 0, {}});
                } else {
                    std::string text = ExpectString("the item's text or SEPARATOR");
                    ExpectComma();
                    const int command = ExpectInteger(1, 0xFFFF, "a command id");
                    items.push_back({ui::MenuItemKind::Command, std::move(text), command, {}});
                }
            } else {
                throw ScriptError(line, "expected MENUITEM or POPUP, found " + keyword);
            }
        }
        return items;
    }

    // Each entry is a key, a command and then any number of flags, as in "C", 200, VIRTKEY,
    // CONTROL. The entries keep the order of the script.
    void ParseAccelerators(int id, int line)
    {
        CheckUnique(script_.accelerators, id, line, "accelerator table");
        AcceleratorTable table{id, {}};
        ExpectBegin();
        while (!AcceptEnd()) {
            const int entryLine = current_.line;
            std::uint16_t key = 0;
            if (current_.kind == TokenKind::String) {
                // The size is counted in bytes, so a double-byte character is refused, and so is a
                // caret notation such as "^C".
                if (current_.text.size() != 1) {
                    throw ScriptError(entryLine, "an accelerator key string holds one character");
                }
                // Goes through unsigned char so that a byte from 0x80 up is not sign-extended:
                // 0xB1 stays 0x00B1 and does not become 0xFFB1.
                key = static_cast<unsigned char>(current_.text[0]);
                Advance();
            } else if (current_.kind == TokenKind::Name) {
                const NamedValue* named = FindName(kVirtualKeyNames, current_.text);
                if (named == nullptr) {
                    throw ScriptError(entryLine, "unknown virtual key " + current_.text);
                }
                key = static_cast<std::uint16_t>(named->value);
                Advance();
            } else {
                key = static_cast<std::uint16_t>(ExpectInteger(0, 0xFFFF, "an accelerator key"));
            }
            ExpectComma();
            const int command = ExpectInteger(1, 0xFFFF, "a command id");
            std::uint8_t flags = 0;
            while (Accept(TokenKind::Comma)) {
                const std::string name = ExpectName("an accelerator flag");
                const NamedValue* flag = FindName(kAcceleratorFlagNames, name);
                if (flag == nullptr) {
                    throw ScriptError(entryLine, "unknown accelerator flag " + name);
                }
                // The bits are joined, so flags may come in any order and a repeated one changes
                // nothing.
                flags = static_cast<std::uint8_t>(flags | flag->value);
            }
            // Tested only when all flags are in, because VIRTKEY may be written after SHIFT,
            // CONTROL or ALT.
            if ((flags & (ui::FSHIFT | ui::FCONTROL | ui::FALT)) != 0 && (flags & ui::FVIRTKEY) == 0) {
                throw ScriptError(entryLine, "SHIFT, CONTROL and ALT need VIRTKEY");
            }
            table.entries.push_back({key, command, flags});
        }
        script_.accelerators.push_back(std::move(table));
    }

    // Reads the rectangle, then the options in any order up to BEGIN, then the controls. When an
    // option is repeated, the last one counts.
    void ParseDialog(int id, int line)
    {
        CheckUniqueInLanguage(script_.dialogs, id, line, "dialog");
        // Starts zeroed, so a dialog without FONT or CAPTION has a font size of 0 and empty texts.
        Dialog dialog{};
        dialog.language = language_;
        dialog.id = id;
        dialog.x = ExpectCoordinate();
        ExpectComma();
        dialog.y = ExpectCoordinate();
        ExpectComma();
        dialog.cx = ExpectCoordinate();
        ExpectComma();
        dialog.cy = ExpectCoordinate();

        // A flag rather than a test for style 0, because a script may write STYLE 0 and then keeps
        // exactly that.
        bool hasStyle = false;
        while (!IsName("BEGIN") && current_.kind != TokenKind::OpenBrace) {
            const int optionLine = current_.line;
            const std::string option = ExpectName("STYLE, CAPTION, FONT or BEGIN");
            if (option == "STYLE") {
                dialog.style = ParseStyle(0);
                hasStyle = true;
            } else if (option == "CAPTION") {
                dialog.caption = ExpectString("the caption");
            } else if (option == "FONT") {
                dialog.fontSize = ExpectInteger(1, 0xFFFF, "a font size");
                ExpectComma();
                dialog.fontName = ExpectString("the font's name");
            } else {
                throw ScriptError(optionLine, "unknown dialog option " + option);
            }
        }
        if (!hasStyle) {
            dialog.style = kDefaultDialogStyle;
        }
        // Comes after the option loop because a STYLE behind the FONT would replace the bit. It
        // also means that a dialog naming a font has DS_SETFONT whatever its STYLE says.
        if (!dialog.fontName.empty()) {
            dialog.style |= ui::DS_SETFONT;
        }

        ExpectBegin();
        while (!AcceptEnd()) {
            dialog.controls.push_back(ParseControl());
        }
        script_.dialogs.push_back(std::move(dialog));
    }

    // Knows three shapes of statement. ICON has an icon id in the place of the text and may end
    // after the position; CONTROL gives its class and style before the rectangle; the others
    // follow their row in kControlStatements.
    Control ParseControl()
    {
        const int line = current_.line;
        const std::string keyword = ExpectName("a control statement or END");
        // Starts zeroed: an ICON without a size keeps cx and cy at 0, and other controls keep
        // iconId at 0, which is outside the range of icon ids.
        Control control{};
        if (keyword == "ICON") {
            control.controlClass = ui::ControlClass::Static;
            control.iconId = ExpectInteger(1, 0xFFFF, "an icon id");
            iconReferences_.push_back({control.iconId, line});
            ExpectComma();
            ParseIdAndPosition(control);
            control.style = ui::SS_ICON | kChildVisible;
            // The size and the style are optional, the size only as a pair.
            if (Accept(TokenKind::Comma)) {
                control.cx = ExpectCoordinate();
                ExpectComma();
                control.cy = ExpectCoordinate();
                if (Accept(TokenKind::Comma)) {
                    control.style = ParseStyle(control.style);
                }
            }
            return control;
        }
        if (keyword == "CONTROL") {
            control.text = ExpectString("the control's text");
            ExpectComma();
            control.id = ExpectInteger(-32768, 0xFFFF, "a control id");
            ExpectComma();
            const int classLine = current_.line;
            // Class names are matched without regard to case, so "Button" and "BUTTON" are the
            // same class.
            const std::string className = UpperAscii(ExpectString("the control's class name"));
            const auto found = std::find_if(std::begin(kClassNames), std::end(kClassNames),
                                            [&className](const ClassName& entry) { return entry.name == className; });
            if (found == std::end(kClassNames)) {
                throw ScriptError(classLine, "unknown control class " + className);
            }
            control.controlClass = found->controlClass;
            ExpectComma();
            // CONTROL has no defaults of its own beyond child and visible: a check box made this
            // way is a tab stop only if the script writes WS_TABSTOP.
            control.style = ParseStyle(kChildVisible);
            ExpectComma();
            ParsePosition(control);
            return control;
        }
        const auto statement =
            std::find_if(std::begin(kControlStatements), std::end(kControlStatements),
                         [&keyword](const ControlStatement& entry) { return entry.keyword == keyword; });
        if (statement == std::end(kControlStatements)) {
            throw ScriptError(line, "unknown control statement " + keyword);
        }
        control.controlClass = statement->controlClass;
        if (statement->hasText) {
            control.text = ExpectString("the control's text");
            ExpectComma();
        }
        ParseIdAndPosition(control);
        ExpectComma();
        control.cx = ExpectCoordinate();
        ExpectComma();
        control.cy = ExpectCoordinate();
        // Set before the optional style is read, so that the script's terms can add to the
        // defaults or take bits away.
        control.style = statement->defaultStyle;
        if (Accept(TokenKind::Comma)) {
            control.style = ParseStyle(control.style);
        }
        return control;
    }

    // Leaves the size to the callers, since ICON may omit it while the other statements require
    // it.
    void ParseIdAndPosition(Control& control)
    {
        // The range covers 16-bit ids written either signed or unsigned. They are kept as written:
        // -1 and 65535 are both accepted and remain different values.
        control.id = ExpectInteger(-32768, 0xFFFF, "a control id");
        ExpectComma();
        control.x = ExpectCoordinate();
        ExpectComma();
        control.y = ExpectCoordinate();
    }

    void ParsePosition(Control& control)
    {
        control.x = ExpectCoordinate();
        ExpectComma();
        control.y = ExpectCoordinate();
        ExpectComma();
        control.cx = ExpectCoordinate();
        ExpectComma();
        control.cy = ExpectCoordinate();
    }

    // All four parts are required: 1,2,0,5 is complete, while 1,2 fails at the missing comma.
    std::array<std::uint16_t, 4> ParseVersionNumber()
    {
        std::array<std::uint16_t, 4> parts{};
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i > 0) {
                ExpectComma();
            }
            parts[i] = static_cast<std::uint16_t>(ExpectInteger(0, 0xFFFF, "a version number"));
        }
        return parts;
    }

    // FILEVERSION and PRODUCTVERSION may come in either order before BEGIN, and one that is left
    // out stays all zeros. Any other word there, such as FILEFLAGS, fails as a missing BEGIN.
    // Inside, the string block and the translation block may also come in either order.
    void ParseVersion(int line)
    {
        if (script_.version) {
            throw ScriptError(line, "the version block is defined twice");
        }
        Version version{};
        while (IsName("FILEVERSION") || IsName("PRODUCTVERSION")) {
            const bool file = IsName("FILEVERSION");
            Advance();
            (file ? version.fileVersion : version.productVersion) = ParseVersionNumber();
        }
        ExpectBegin();
        // Name and line of the language block are held until the end, because the translation they
        // are checked against may come after it.
        std::string languageBlock;
        int languageLine = 0;
        // A flag is needed because 0 is accepted both as a language and as a code page, so the
        // values cannot show whether they were given.
        bool hasTranslation = false;
        while (!AcceptEnd()) {
            ExpectKeyword("BLOCK");
            const int blockLine = current_.line;
            const std::string block = ExpectString("the block's name");
            if (block == "StringFileInfo") {
                if (!languageBlock.empty()) {
                    throw ScriptError(blockLine, "StringFileInfo is defined twice");
                }
                ExpectBegin();
                ExpectKeyword("BLOCK");
                languageLine = current_.line;
                // Raised to upper case because the expected name is built with upper-case digits:
                // "041103a4" is accepted as well.
                languageBlock = UpperAscii(ExpectString("the language block's name"));
                ExpectBegin();
                while (!AcceptEnd()) {
                    ExpectKeyword("VALUE");
                    std::string name = ExpectString("the value's name");
                    ExpectComma();
                    std::string value = ExpectString("the value's text");
                    version.strings.push_back({std::move(name), std::move(value)});
                }
                // The loop above took the END of the language block; this one is the END of
                // StringFileInfo itself, so a second language block is refused here.
                if (!AcceptEnd()) {
                    throw ScriptError(current_.line, "StringFileInfo holds one language block");
                }
            } else if (block == "VarFileInfo") {
                ExpectBegin();
                ExpectKeyword("VALUE");
                if (ExpectString("\"Translation\"") != "Translation") {
                    throw ScriptError(blockLine, "VarFileInfo holds the value \"Translation\"");
                }
                ExpectComma();
                version.language = static_cast<std::uint16_t>(ExpectInteger(0, 0xFFFF, "a language id"));
                ExpectComma();
                version.codePage = static_cast<std::uint16_t>(ExpectInteger(0, 0xFFFF, "a code page"));
                hasTranslation = true;
                // Exactly one pair of language and code page is taken; a further comma lands here
                // as an error.
                if (!AcceptEnd()) {
                    Fail("END");
                }
            } else {
                throw ScriptError(blockLine, "unknown version block \"" + block + "\"");
            }
        }
        if (!hasTranslation) {
            throw ScriptError(line, "the version block has no VarFileInfo translation");
        }
        // The language block is named after the translation: language and code page in hex.
        static constexpr char digits[] = "0123456789ABCDEF";
        std::string expected;
        for (const unsigned value : {unsigned{version.language}, unsigned{version.codePage}}) {
            // Writes four digits per value, highest first. Language 0x411 gives 0411 and code page
            // 932, which is 0x3A4, gives 03A4, so the expected name is 041103A4.
            for (int shift = 12; shift >= 0; shift -= 4) {
                expected += digits[(value >> shift) & 0xF];
            }
        }
        // A version without a StringFileInfo block has no name to compare and passes.
        if (!languageBlock.empty() && languageBlock != expected) {
            throw ScriptError(languageLine,
                              "language block " + languageBlock + " does not match the translation " + expected);
        }
        script_.version = std::move(version);
    }

    // Opens the icon, checks what kind of file it is, reads it up to the limit and checks its
    // header. It is stored only after all of that, and each failure is reported at the line of the
    // ICON statement.
    void ParseIcon(int id, int line)
    {
        CheckUnique(script_.icons, id, line, "icon");
        const std::string name = ExpectString("the icon's file name");
        // Relative names start at the script's directory, not at the directory the tool runs in.
        // An absolute name replaces the base altogether, as the path operator does.
        const std::filesystem::path path = baseDirectory_ / name;
        std::ifstream file(path, std::ios::binary);
        if (!file.is_open()) {
            throw ScriptError(line, "cannot open icon file " + path.string());
        }
        // Only a regular file can be an icon: a directory or a device is refused before anything
        // is read from it.
        std::error_code error;
        // The overload with an error code does not throw: a failed query gives false and so ends
        // in a ScriptError with a line, like the other failures here.
        if (!std::filesystem::is_regular_file(path, error)) {
            throw ScriptError(line, path.string() + " is not a file");
        }
        // The stream's read, unlike a stream-buffer iterator, turns a read error into the bad bit.
        std::vector<std::uint8_t> image;
        char block[4096];
        // The last block is usually short: read then fails, but gcount still tells how much
        // arrived. A file of 5000 bytes comes as 4096 and then 904, and the next round gets
        // nothing and stops. The size test ends the loop at the first block beyond the limit, so a
        // huge file is not read to its end.
        while (image.size() <= kMaxIconBytes && (file.read(block, sizeof block) || file.gcount() > 0)) {
            image.insert(image.end(), block, block + file.gcount());
        }
        if (file.bad()) {
            throw ScriptError(line, "cannot read icon file " + path.string());
        }
        // An icon of exactly the limit passes. The loop tries one more block at that size, which
        // is how a larger file is noticed.
        if (image.size() > kMaxIconBytes) {
            throw ScriptError(line, path.string() + " is too large for an icon");
        }
        // An icon file starts with a reserved zero word, the type 1 and a count of images.
        const bool isIcon = image.size() >= 6 && image[0] == 0 && image[1] == 0 && image[2] == 1 && image[3] == 0 &&
                            (image[4] != 0 || image[5] != 0);
        // The size is tested first, so a file shorter than six bytes is refused before its bytes
        // are looked at. Nothing behind these six bytes is examined.
        if (!isIcon) {
            throw ScriptError(line, path.string() + " is not an icon file");
        }
        script_.icons.push_back({id, path, std::move(image)});
    }

    Lexer lexer_;
    std::filesystem::path baseDirectory_;
    Token current_;
    ResourceScript script_;
    std::vector<IconReference> iconReferences_;
    // The language that a LANGUAGE statement set for the resources after it; neutral before one.
    std::uint16_t language_ = 0;
};

} // namespace

// The parser and its view of the text live only for this call; the returned script owns its texts
// and images, so the caller may drop the text afterwards.
ResourceScript ReadScript(std::string_view text, const std::filesystem::path& baseDirectory)
{
    return Parser(text, baseDirectory).Parse();
}

} // namespace rc

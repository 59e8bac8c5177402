// Every text that the program and the restore tool show in Japanese has an English form: each
// Japanese string literal of their sources goes through the lookup under the English catalogue and
// must come back in English (see Known). The test fails with the list of the texts that
// lack an English form: add each to po/en.po.

#include "platform/dos/code_page.h"
#include "platform/language/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folders of the program's and the tool's sources.
constexpr const char* kSourceFolders[] = {"app",      "copy",    "dialogs", "dostool", "format",
                                          "platform", "program", "restore", "run",     "settings"};

// The font check's sample of the characters the program shows and the line breaker's classes of
// characters are no texts.
bool LeftJapanese(const std::string& file)
{
    return file == "platform/qt/font_check.cpp" || file == "platform/qt/line_breaks.cpp";
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The bytes of a C string literal's body with its escapes resolved.
std::string Unescape(const std::string& body)
{
    std::string bytes;
    for (std::size_t at = 0; at < body.size(); ++at) {
        if (body[at] != '\\' || at + 1 >= body.size()) {
            bytes += body[at];
            continue;
        }
        const char next = body[++at];
        if (next == 'x') {
            std::size_t end = at + 1;
            while (end < body.size() && std::isxdigit(static_cast<unsigned char>(body[end]))) {
                ++end;
            }
            bytes += static_cast<char>(std::stoi(body.substr(at + 1, end - at - 1), nullptr, 16));
            at = end - 1;
        } else {
            switch (next) {
            case 'n':
                bytes += '\n';
                break;
            case 't':
                bytes += '\t';
                break;
            case 'r':
                bytes += '\r';
                break;
            case 'a':
                bytes += '\a';
                break;
            case '0':
                bytes += '\0';
                break;
            default:
                bytes += next;
            }
        }
    }
    return bytes;
}

// The string literals of a C++ source (UTF-8), adjacent ones joined as the compiler joins them;
// comments and character literals are skipped.
std::vector<std::string> StringLiterals(const std::string& source)
{
    std::vector<std::string> literals;
    bool joining = false;
    for (std::size_t at = 0; at < source.size();) {
        if (source.compare(at, 2, "//") == 0) {
            at = source.find('\n', at);
            at = at == std::string::npos ? source.size() : at;
        } else if (source.compare(at, 2, "/*") == 0) {
            at = source.find("*/", at + 2) + 2;
        } else if (source[at] == '\'') {
            // A character literal, or a digit separator.
            std::size_t end = at + 1;
            if (end < source.size() && source[end] == '\\') {
                ++end;
            }
            end = source.find('\'', end + 1);
            at = end != std::string::npos && end - at <= 6 ? end + 1 : at + 1;
            joining = false;
        } else if (source[at] == '"') {
            std::string body;
            std::size_t end = at + 1;
            while (end < source.size() && source[end] != '"') {
                body += source[end];
                if (source[end] == '\\') {
                    body += source[++end];
                }
                ++end;
            }
            if (joining) {
                literals.back() += Unescape(body);
            } else {
                literals.push_back(Unescape(body));
            }
            joining = true;
            at = end + 1;
        } else {
            const bool prefix = (source[at] == 'u' || source[at] == 'U' || source[at] == 'L' || source[at] == '8') &&
                                at + 1 < source.size() && (source[at + 1] == '"' || source[at + 1] == '8');
            if (!std::isspace(static_cast<unsigned char>(source[at])) && !prefix) {
                joining = false;
            }
            ++at;
        }
    }
    return literals;
}

// The keys of a catalogue source and their translations, in code page 932.
std::vector<std::pair<std::string, std::string>> CatalogueEntries(const fs::path& po)
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::ifstream file(po);
    std::string line;
    std::string* field = nullptr;
    while (std::getline(file, line)) {
        if (line.starts_with("msgid \"")) {
            entries.emplace_back(Unescape(line.substr(7, line.size() - 8)), std::string());
            field = &entries.back().first;
        } else if (line.starts_with("msgstr \"") && !entries.empty()) {
            entries.back().second = Unescape(line.substr(8, line.size() - 9));
            field = &entries.back().second;
        } else if (field != nullptr && line.starts_with("\"")) {
            *field += Unescape(line.substr(1, line.size() - 2));
        } else {
            field = nullptr;
        }
    }
    for (auto& [key, translation] : entries) {
        key = dos::Utf8ToCp932(key).value_or(key);
        translation = dos::Utf8ToCp932(translation).value_or(translation);
    }
    return entries;
}

bool HasJapanese(const std::string& text)
{
    return std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The fixed pieces of a text that the program fills in or composes: the parts between its printf
// conversions and between the '|' of a file dialog's filter, without the blanks around them.
std::vector<std::string> FixedPieces(const std::string& text)
{
    std::vector<std::string> pieces(1);
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '|') {
            pieces.emplace_back();
        } else if (text[at] == '%' && at + 1 < text.size() && text[at + 1] != '%') {
            at = text.find_first_of("csdu", at + 1);
            at = at == std::string::npos ? text.size() : at;
            pieces.emplace_back();
        } else {
            pieces.back() += text[at];
        }
    }
    for (std::string& piece : pieces) {
        const std::size_t start = piece.find_first_not_of(" \n");
        const std::size_t end = piece.find_last_not_of(" \n");
        piece = start == std::string::npos ? std::string() : piece.substr(start, end - start + 1);
    }
    return pieces;
}

// Whether the catalogue gives a text of the program an English form, as the lookup finds it: a
// format is a key itself; a finished text is looked up whole, or line by line; a text that the
// program composes has each of its fixed pieces in a key.
bool Known(const language::Catalogue& catalogue, const std::vector<std::string>& keys, const std::string& text)
{
    if (!HasJapanese(text) || std::ranges::find(keys, text) != keys.end()) {
        return true;
    }
    const bool isFormat = FixedPieces(text).size() > 1;
    if (!isFormat && catalogue.Knows(text) && !HasJapanese(catalogue.Translate(text))) {
        return true;
    }
    if (const std::size_t end = text.find('\n'); end != std::string::npos) {
        return Known(catalogue, keys, text.substr(0, end)) && Known(catalogue, keys, text.substr(end + 1));
    }
    return std::ranges::all_of(FixedPieces(text), [&keys](const std::string& piece) {
        return !HasJapanese(piece) || std::ranges::any_of(keys, [&piece](const std::string& key) {
            return key.find(piece) != std::string::npos;
        });
    });
}

TEST(UntranslatedTexts, EveryJapaneseTextOfTheProgramAndTheToolHasAnEnglishForm)
{
    const std::optional<language::Catalogue> catalogue = language::Catalogue::Load(PARVOLIN_CATALOGUE);
    ASSERT_TRUE(catalogue.has_value());
    const fs::path top = PARVOLIN_SOURCE_DIR;
    const std::vector<std::pair<std::string, std::string>> entries = CatalogueEntries(top / "po" / "en.po");
    std::vector<std::string> keys;
    std::string lacking;
    for (const auto& [key, translation] : entries) {
        keys.push_back(key);
        if (HasJapanese(translation)) {
            lacking += "  po/en.po: \"" + dos::Cp932ToUtf8(key).value_or(key) + "\" comes back Japanese\n";
        }
    }
    int seen = 0;
    for (const char* folder : kSourceFolders) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) {
                continue;
            }
            const std::string file = fs::relative(entry.path(), top).string();
            for (const std::string& literal : StringLiterals(ReadFile(entry.path()))) {
                if (!HasJapanese(literal)) {
                    continue;
                }
                const std::optional<std::string> text = dos::Utf8ToCp932(literal);
                ASSERT_TRUE(text.has_value()) << file << ": " << literal;
                if (LeftJapanese(file)) {
                    continue;
                }
                ++seen;
                if (!Known(*catalogue, keys, *text)) {
                    lacking += "  " + file + ": \"" + literal + "\"\n";
                }
            }
        }
    }
    // The scan itself must have found the program's texts.
    EXPECT_GT(seen, 100);
    EXPECT_TRUE(lacking.empty()) << "texts without an English form in po/en.po:\n" << lacking;
}

} // namespace

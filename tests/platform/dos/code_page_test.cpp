#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <optional>
#include <string>

#include "platform/dos/code_page.h"
#include "platform/dos/sjis.h"
#include "platform/dos/terminal_text.h"

namespace {

int LastSeparator(const char* text)
{
    return dos::FindLastSeparator(text, static_cast<int>(std::strlen(text)));
}

// "表" and "ソ" end in the byte 0x5C; a search that looked at single bytes would cut them in half.
TEST(Sjis, SeparatorSearchStepsOverDoubleByteCharacters)
{
    struct Case {
        const char* text;
        int last;
    } const cases[] = {
        {"A:\\DIR\\NAME", 6}, {"表", -1}, {"A:\\表\\ソ.TXT", 5}, {"ソ表", -1}, {"A:/X", 2}, {"", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LastSeparator(c.text), c.last) << c.text;
    }
    EXPECT_EQ(dos::FindFirstSeparator("表\\X", 4), 2);
    EXPECT_FALSE(dos::EndsWithCharacter("A:\\表", 5, '\\'));
    EXPECT_TRUE(dos::EndsWithCharacter("A:\\表\\", 6, '\\'));
}

TEST(CodePage, ConvertsBothWaysAndKeepsTheBackslash)
{
    EXPECT_EQ(dos::Cp932ToUtf8("A:\\表ｺﾋﾟｰ").value(),
              "A:\\\xE8\xA1\xA8\xEF\xBD\xBA\xEF\xBE\x8B\xEF\xBE\x9F\xEF\xBD\xB0");
    EXPECT_EQ(dos::Utf8ToCp932(dos::Cp932ToUtf8("ソ\\表").value()).value(), "ソ\\表");
    // An emoji and a lone invalid byte have no code page 932 form.
    EXPECT_FALSE(dos::Utf8ToCp932("\xF0\x9F\x98\x80").has_value());
    EXPECT_FALSE(dos::Utf8ToCp932("\xFF").has_value());
    EXPECT_FALSE(dos::Cp932ToUtf8("\x81").has_value());
}

TEST(CodePage, AHostNameIsADosNameOnlyWhenItComesBackAndReadsAsNoPath)
{
    struct Case {
        std::string host;
        std::optional<std::string> dos;
    } const cases[] = {
        {"README.TXT", "README.TXT"},         {"\xE8\xA1\xA8", "\x95\x5C"}, // a trail byte 0x5C is no separator
        {"wave\xEF\xBD\x9E", "wave\x81\x60"},                               // U+FF5E comes back from 0x8160
        {"wave\xE3\x80\x9C", std::nullopt}, // U+301C becomes 0x8160 too, which comes back as U+FF5E
        {"yen\xC2\xA5", std::nullopt},      // U+00A5 becomes 0x5C
        {"back\\slash", std::nullopt},        {"col:on", std::nullopt},
        {"\xE2\x80\x96", std::nullopt}, // U+2016 becomes 0x8161, which comes back as U+2225
        {"\xE2\x88\xA5", "\x81\x61"},         {"\xF0\x9F\x98\x80", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos::DosNameOfHostName(c.host), c.dos) << c.host;
    }
}

TEST(CodePage, ConvertsWithTheLocaleAndTellsAnUnfinishedCharacter)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    EXPECT_EQ(dos::Cp932ToLocale("ｺﾋﾟｰ 表"), "\xEF\xBD\xBA\xEF\xBE\x8B\xEF\xBE\x9F\xEF\xBD\xB0 \xE8\xA1\xA8");
    // A byte with no character, and a lead byte at the end, each show as one '?'.
    EXPECT_EQ(dos::Cp932ToLocale("a\xA0z\x81"), "a?z?");
    bool incomplete = true;
    EXPECT_EQ(dos::LocaleToCp932("\xE8\xA1\xA8", &incomplete), "\x95\x5C");
    EXPECT_FALSE(incomplete);
    EXPECT_EQ(dos::LocaleToCp932("\xE8\xA1", &incomplete), std::nullopt);
    EXPECT_TRUE(incomplete);
    EXPECT_EQ(dos::LocaleToCp932("\xF0\x9F\x98\x80", &incomplete), std::nullopt);
    EXPECT_FALSE(incomplete);
    std::setlocale(LC_CTYPE, "C");
}

TEST(CodePage, UpperCasesSingleByteLettersOnly)
{
    // "ヂ" is 0x83 0x61: its trail byte is the letter a and must stay as it is.
    EXPECT_EQ(dos::ToUpperCp932("readme.txtヂ"), "README.TXTヂ");
    EXPECT_TRUE(dos::EqualsIgnoringCase("ヂabc", "ヂABC"));
    EXPECT_FALSE(dos::EqualsIgnoringCase("ヂ", "ア"));
}

// Control bytes that drive a terminal show as "?"; the bytes of double-byte characters (code page
// 932, whose trail bytes reach down to 0x40) and of UTF-8 stay as they are.
TEST(TerminalText, ShowsControlBytesAsQuestionMarksAndKeepsCharacters)
{
    EXPECT_EQ(dos::TerminalSafe("\x1B[2J\x1B]2;title\x07\r\n\t\x7F.BIN"), "?[2J?]2;title?????.BIN");
    EXPECT_EQ(dos::TerminalSafe(std::string("A\0B", 3)), "A?B");
    EXPECT_EQ(dos::TerminalSafe("表示ソ\x81\x40ｶﾅ"), "表示ソ\x81\x40ｶﾅ");
    EXPECT_EQ(dos::TerminalSafe("\xE8\xA1\xA8 ~"), "\xE8\xA1\xA8 ~");
}

} // namespace

#include "platform/qt/screen_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qtscreen {
namespace {

// The tests' narrow literals are UTF-8 here, so code page 932 inputs are written as bytes.
const std::string kFileLabel =
    "\xcc\xa7\xb2\xd9(\x1e"
    "F\x1f\xcc)"; // ﾌｧｲﾙ(\x1eF\x1fﾌ)
const std::string kDirectoryLabel =
    "\x83\x66\x83\x42\x83\x8c\x83\x4e\x83\x67\x83\x8a(\x1e"
    "D\x1f\xc3):";
const std::string kKanjiKanaKey =
    "A\x1f\x88\x9f"
    "B"; // 0x1F before 亜

struct LabelCase {
    std::string cp932;
    std::u16string mnemonic;
    std::u16string literal;
};

TEST(ScreenText, AccessKeysBecomeOneQtMnemonic)
{
    const LabelCase cases[] = {
        {kFileLabel, u"ﾌｧｲﾙ(&F)", u"ﾌｧｲﾙ(F)"},
        {kDirectoryLabel, u"ディレクトリ(&D):", u"ディレクトリ(D):"},
        // The kana key may be a double-byte character; it goes whole.
        {kKanjiKanaKey, u"AB", u"AB"},
        // '&' keeps its meaning in a label with access keys and is plain text in a literal one.
        {"&Save && go", u"&Save && go", u"&Save && go"},
        {"", u"", u""},
        // A mark at the very end has nothing after it.
        {"X\x1f", u"X", u"X"},
    };
    for (const LabelCase& c : cases) {
        EXPECT_EQ(ToMnemonicLabel(c.cp932), QString::fromStdU16String(c.mnemonic)) << c.cp932;
        EXPECT_EQ(ToLiteralLabel(c.cp932, false), QString::fromStdU16String(c.literal)) << c.cp932;
    }
    EXPECT_EQ(ToLiteralLabel("A&B", true), QStringLiteral("A&&B"));
}

TEST(ScreenText, BadBytesShowAsReplacementAndTheRestSurvives)
{
    // 0x81 0x20 is a lead byte with no valid trail; "OK" around it must stay readable.
    const QString shown = ToQString("O\x81\x20K");
    EXPECT_TRUE(shown.startsWith(u'O'));
    EXPECT_TRUE(shown.endsWith(u'K'));
    EXPECT_TRUE(shown.contains(QChar::ReplacementCharacter));
}

TEST(ScreenText, RoundTripsAndRefusesWhatCodePage932Lacks)
{
    const std::string yen = "C:\\\x95\x9c\x8c\xb3"; // C:\復元; 0x5C stays a backslash
    EXPECT_EQ(ToQString(yen), QString::fromStdU16String(u"C:\\復元"));
    EXPECT_EQ(ToCp932(ToQString(yen)), yen);
    EXPECT_FALSE(ToCp932(QString::fromStdU16String(u"\U0001F600")).has_value());
}

} // namespace
} // namespace qtscreen

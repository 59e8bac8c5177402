#include "platform/qt/font_check.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGuiApplication>

#include <sstream>

// The start-up font check under three font set-ups that CTest gives through FONTCONFIG_FILE: the
// machine's own fonts (a Japanese font installed), a font directory that holds no font, and one
// that holds a single Latin font. Each set-up is a process of its own, since fontconfig reads its
// set-up once.

namespace {

TEST(FontCheck, FindsTheMachinesJapaneseFontAndSaysNothing)
{
    std::ostringstream out;
    EXPECT_TRUE(qtscreen::InstalledFontCovers(qtscreen::ProgramCharacters()));
    EXPECT_FALSE(qtscreen::WarnWhenNoFontCoversProgramTexts(out));
    EXPECT_EQ(out.str(), "");
}

TEST(FontCheck, WarnsInOneLineWithoutAJapaneseFont)
{
    std::ostringstream out;
    EXPECT_FALSE(qtscreen::InstalledFontCovers(qtscreen::ProgramCharacters()));
    EXPECT_TRUE(qtscreen::WarnWhenNoFontCoversProgramTexts(out));
    const std::string line = out.str();
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_NE(line.find("fonts-ipafont-gothic"), std::string::npos) << line;
}

// A font that shows Latin letters is not enough: the check asks for the program's characters.
TEST(FontCheck, TheLatinSetUpHoldsAFont)
{
    EXPECT_FALSE(QFontDatabase::families().isEmpty());
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

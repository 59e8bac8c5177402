/*
 * Checks the parser that turns script text into a ScriptedUser, and the conversion between code
 * page 932 and the encoding of the locale. Good lines are parsed and compared through the step's
 * description or its fields; bad ones must give no user and an error that names the line. The
 * conversion test switches the locale of the whole process and sets it to "C" when done.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "platform/script/locale_text.h"
#include "platform/script/script_text.h"
#include "platform/ui/resource_types.h"

namespace {

TEST(ScriptText, ReadsEveryKindOfStep)
{
    struct Case {
        const char* line;
        std::string described;
    };
    // The description is a normal form: bare text comes back quoted, 0x24 becomes 36 and the
    // answer "yes" becomes 6, the value of IDYES. Quotes also carry meaning, since a bare cancel
    // after save is the cancel answer while "cancel" in quotes is text.
    const Case cases[] = {
        {"click 101", "line 1: click 101"},
        {"  click 2 in \"処理中...\" at pump 3", "line 1: click 2 in \"処理中...\" at pump 3"},
        {"check 103 1", "line 1: check 103 1"},
        {"select 109 [-a-]", "line 1: select 109 \"[-a-]\""},
        {"type 1152 \"a b\"", "line 1: type 1152 \"a b\""},
        {"menu 57664", "line 1: menu 57664"},
        {"key Ctrl+S", "line 1: key Ctrl+S"},
        {"close in Parvolin", "line 1: close in \"Parvolin\""},
        {"message 4 yes", "line 1: message 4 6"},
        {"message 0x24 no expecting \"ｺﾋﾟｰ\"", "line 1: message 36 7 expecting \"ｺﾋﾟｰ\""},
        {"message 5 retry", "line 1: message 5 4"},
        {"open C:\\DATA\\BIG.BIN", "line 1: open \"C:\\DATA\\BIG.BIN\""},
        {"save cancel", "line 1: save cancel"},
        {"save \"cancel\"", "line 1: save \"cancel\""},
        {"directory \"C:\\MY WORK\"", "line 1: directory \"C:\\MY WORK\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string error;
        std::optional<script::ScriptedUser> user = script::ParseScript(c.line, error);
        ASSERT_TRUE(user) << error;
        // Next() is dereferenced below, so there must be a step to look at.
        ASSERT_EQ(user->Remaining(), 1U);
        EXPECT_EQ(user->Next()->Describe(), c.described);
    }
}

TEST(ScriptText, KeysBecomeTheAcceleratorKeyAndModifiers)
{
    std::string error;
    std::optional<script::ScriptedUser> user =
        script::ParseScript("key Ctrl+S\nkey Alt+Backspace\nkey Shift+F6\n", error);
    ASSERT_TRUE(user) << error;
    // The pairs stand in the order of the script lines. A letter is stored as its capital
    // character code, other keys as their VK_ value.
    const std::pair<std::uint16_t, std::uint8_t> expected[] = {
        {'S', ui::FCONTROL}, {ui::VK_BACK, ui::FALT}, {ui::VK_F6, ui::FSHIFT}};
    for (const auto& [key, modifiers] : expected) {
        // TakeNext removes the step, so each round sees the following one.
        script::Step step = user->TakeNext();
        EXPECT_EQ(step.keys.key, key);
        EXPECT_EQ(step.keys.modifiers, modifiers);
    }
}

TEST(ScriptText, SkipsCommentsAndBlankLinesAndCountsLines)
{
    std::string error;
    std::optional<script::ScriptedUser> user =
        script::ParseScript("# a copy \"of one file\n\n   \nclick 101\r\n  # done\nclose\n", error);
    ASSERT_TRUE(user) << error;
    ASSERT_EQ(user->Remaining(), 2U);
    EXPECT_EQ(user->TakeNext().line, 4);
    EXPECT_EQ(user->TakeNext().line, 6);
}

TEST(ScriptText, RefusesWhatItDoesNotUnderstandNamingTheLine)
{
    const char* cases[] = {
        "jump 3",
        "click",
        "click OK",
        "check 103 2",
        "select 109",
        "key Ctrl+Hyper",
        "key F13",
        // 2^32 + 5: counted in a 32-bit int it would wrap round to F5.
        "key F4294967301",
        "message 4 maybe",
        "message yes 4",
        "open",
        "click 1 at pump 0",
        "click 1 expecting \"x\"",
        "message 0 ok in Parvolin",
        "type 5 \"unclosed",
    };
    for (const char* line : cases) {
        SCOPED_TRACE(line);
        std::string error;
        std::string text = std::string("click 1\n") + line + "\n";
        EXPECT_FALSE(script::ParseScript(text, error));
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(error.rfind("script line 2: ", 0), 0U) << error;
    }
}

TEST(LocaleText, ConvertsBetweenCodePage932AndTheLocale)
{
    // Both conversions depend on the process locale, and the expected bytes below are UTF-8.
    std::setlocale(LC_ALL, "C.UTF-8");
    EXPECT_EQ(script::Cp932ToLocale("ｺﾋﾟｰ 復元"),
              "\xEF\xBD\xBA\xEF\xBE\x8B\xEF\xBE\x9F\xEF\xBD\xB0 \xE5\xBE\xA9\xE5\x85\x83");
    EXPECT_EQ(script::LocaleToCp932("\xE5\xBE\xA9\xE5\x85\x83"), "復元");
    // A backslash stays a backslash, never a yen sign.
    EXPECT_EQ(script::Cp932ToLocale("C:\\TOOLS"), "C:\\TOOLS");
    // An emoji has no code page 932 form.
    EXPECT_EQ(script::LocaleToCp932("\xF0\x9F\x98\x80"), std::nullopt);
    // A byte that is no character shows as '?'.
    EXPECT_EQ(script::Cp932ToLocale("a\xA0z"), "a?z");
    // The "C" locale is the one a C++ program starts in, so tests that run later in this process
    // find the usual state.
    std::setlocale(LC_ALL, "C");
}

} // namespace

// The lookup of a filled-in Japanese text in a catalogue: exact keys, patterns with their parts in
// order and by position, parts translated in turn, texts of several lines, and what it leaves.

#include "platform/language/catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using language::Catalogue;

const Catalogue& Fixture()
{
    static const std::optional<Catalogue> catalogue = Catalogue::Load(PARVOLIN_FIXTURE_CATALOGUE);
    if (!catalogue) {
        throw std::runtime_error("the fixture catalogue cannot be read");
    }
    return *catalogue;
}

TEST(Catalogue, TranslatesFilledInTextsByTheirJapaneseKeys)
{
    const struct {
        std::string japanese;
        std::string english;
    } rows[] = {
        {"ｺﾋﾟｰを中断しました。", "The copy was stopped."},
        // Parts by position, a drive letter and a number.
        {"ﾄﾞﾗｲﾌﾞ[B:]の 12 枚目のﾒﾃﾞｨｱを読み戻せません。", "Disk 12 in drive [B:] cannot be read back."},
        // %% is a percent sign on both sides.
        {"このﾃﾞｨｽｸ: 100 %  全体: 7 %", "This disk: 100 %  Overall: 7 %"},
        // A name with "]" as the second byte of a double-byte character (U+2010 is 81 5D).
        {"ﾌｧｲﾙ[A:\\\x81\x5D]を復元しました。", "Restored the file [A:\\\x81\x5D]."},
        // A part is translated in turn; the most particular key wins over "%s (%s)".
        {"固定ﾃﾞｨｽｸ (ext4)", "Fixed disk (ext4)"},
        // Lines that no key gives whole are translated one by one.
        {"固定ﾃﾞｨｽｸ (vfat)\n場所: /media/ﾃｽﾄ", "Fixed disk (vfat)\nPlace: /media/ﾃｽﾄ"},
        // What no key matches stays as it is.
        {"未知のﾃｷｽﾄ", "未知のﾃｷｽﾄ"},
        {"ﾄﾞﾗｲﾌﾞ[B:]の X 枚目のﾒﾃﾞｨｱを読み戻せません。", "ﾄﾞﾗｲﾌﾞ[B:]の X 枚目のﾒﾃﾞｨｱを読み戻せません。"},
        {"", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Fixture().Translate(row.japanese), row.english);
    }
    EXPECT_TRUE(Fixture().Knows("ﾌｧｲﾙ[x]を復元しました。"));
    EXPECT_FALSE(Fixture().Knows("固定ﾃﾞｨｽｸ\n固定ﾃﾞｨｽｸ"));
}

TEST(Catalogue, AFileThatIsNoCatalogueIsRefused)
{
    EXPECT_FALSE(Catalogue::Load("/nonexistent/parvolin.mo"));
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "parvolin-not-a-catalogue.mo";
    for (const std::string& bytes : {std::string(), std::string("not a catalogue at all, not at all")}) {
        std::ofstream(path, std::ios::binary) << bytes;
        EXPECT_FALSE(Catalogue::Load(path.string())) << bytes;
    }
    std::filesystem::remove(path);
}

} // namespace

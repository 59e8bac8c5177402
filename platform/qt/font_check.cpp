#include "platform/qt/font_check.h"
#include "platform/identity/program_identity.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

#include "platform/qt/dialog_units.h"

namespace qtscreen {

namespace {

constexpr char16_t kFirstHalfWidthKatakana = u'\uFF61';
constexpr char16_t kLastHalfWidthKatakana = u'\uFF9F';

// The full-width characters of the program's windows and messages.
constexpr const char16_t* kWindowCharacters =
    u"、。いきくさしすだてとにのもるをァィイクグコジスセッデトドバピフブプヘムョラリルレロンー"
    u"上下中了保元先再処分削割去名報存定復情指文時書枚権止消版理目確示禁種終表認除類";

bool FamilyCovers(const QString& family, const QString& texts)
{
    const QFontMetrics metrics{QFont(family)};
    for (const QChar character : texts)
        if (!metrics.inFont(character))
            return false;
    return true;
}

} // namespace

QString ProgramCharacters()
{
    QString characters = QString::fromUtf16(kWindowCharacters);
    for (char16_t katakana = kFirstHalfWidthKatakana; katakana <= kLastHalfWidthKatakana; ++katakana)
        characters += QChar(katakana);
    return characters;
}

bool InstalledFontCovers(const QString& texts)
{
    // The dialog font's families first, since they are what the windows ask for; then any family
    // that says it writes Japanese, which Qt's fallback would take instead.
    QStringList candidates;
    for (const char* family : kDialogFontFamilies)
        candidates << QString::fromLatin1(family);
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    candidates << japanese;
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : candidates)
        if (installed.contains(family) && FamilyCovers(family, texts))
            return true;
    return false;
}

bool WarnWhenNoFontCoversProgramTexts(std::ostream& out)
{
    if (InstalledFontCovers(ProgramCharacters()))
        return false;
    out << platform::Identity().executable
        << ": no installed font shows Japanese, so the windows' texts will be empty "
           "boxes; install fonts-ipafont-gothic or fonts-noto-cjk\n";
    return true;
}

} // namespace qtscreen

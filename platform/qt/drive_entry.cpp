/*
 * Builds the tooltip for a drive list entry by checking the text's form, looking the drive up by
 * its letter and joining one line each for kind, place, write protection if set, and free space.
 */
#include "platform/qt/drive_entry.h"

#include <QDir>
#include <QLocale>

#include "platform/dos/disk.h"
#include "platform/dos/drive_map.h"

namespace qtscreen {

namespace {

// The order of the tests matters: a fixed drive is named as such whatever its capacity, the floppy
// size is picked out before other non-zero capacities, and only a drive with zero capacity is
// named after the last element of its host directory.
QString Kind(const dos::Drive& drive) {
    if (drive.type == dos::DriveType::Fixed) return QString::fromUtf16(u"固定ﾃﾞｨｽｸ");
    if (drive.capacity == dos::kVirtualFloppyBytes) return QString::fromUtf16(u"仮想ﾌﾛｯﾋﾟｰ");
    if (drive.capacity) return QString::fromUtf16(u"仮想ﾒﾃﾞｨｱ");
    // A desktop mounts a medium under its label.
    const QString label = QDir(QString::fromStdString(drive.hostRoot)).dirName();
    return QString::fromUtf16(u"ﾘﾑｰﾊﾞﾌﾞﾙ ﾒﾃﾞｨｱ「%1」").arg(label);
}

QString FreeSpace(char letter) {
    dos::diskfree_t space;
    // DOS numbers drives from 1 for A, because 0 means the current drive.
    if (dos::_dos_getdiskfree(static_cast<unsigned>(letter - 'A' + 1), &space) != 0)
        return QString::fromUtf16(u"空き容量: 不明");
    const std::uint64_t bytes = space.avail_clusters * space.sectors_per_cluster * space.bytes_per_sector;
    return QString::fromUtf16(u"空き容量: %1 ﾊﾞｲﾄ").arg(QLocale(QLocale::Japanese).toString(static_cast<qulonglong>(bytes)));
}

} // namespace

std::optional<DriveEntryNote> DescribeDriveEntry(const QString& entry) {
    if (entry.size() != 5 || !entry.startsWith(QStringLiteral("[-")) || !entry.endsWith(QStringLiteral("-]")))
        return std::nullopt;
    // Either case finds the same drive, and the range check keeps the narrowing to char below
    // lossless.
    const QChar letter = entry[2].toUpper();
    if (letter < u'A' || letter > u'Z') return std::nullopt;
    const std::optional<dos::Drive> drive = dos::FindDrive(static_cast<char>(letter.unicode()));
    if (!drive) return std::nullopt;
    QStringList lines;
    lines << QStringLiteral("%1: ").arg(letter) + Kind(*drive);
    lines << QString::fromUtf16(u"場所: ") + QString::fromStdString(drive->hostRoot);
    if (drive->writeProtected) lines << QString::fromUtf16(u"書き込み禁止");
    lines << FreeSpace(drive->letter);
    return DriveEntryNote{lines.join(u'\n'), drive->type == dos::DriveType::Fixed};
}

} // namespace qtscreen

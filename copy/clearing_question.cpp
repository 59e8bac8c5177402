/*
 * Surveys a drive and words the yes/no question shown before it is cleared. The set's record is
 * read first, because the survey needs the piece's name to tell the set's own entries from others.
 * One Contents is then passed by reference down the directory recursion, which adds to its counts
 * and can only lower its flag. That flag picks the short or the detailed question.
 */
#include "copy/clearing_question.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos/code_page.h"
#include "platform/dos/directory.h"
#include "platform/dos/disk.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/sjis.h"
#include "platform/ui/services.h"
#include "run/copy_info.h"

namespace {

struct Contents {
    int files = 0;
    int folders = 0;
    std::uint64_t bytes = 0;
    // Every entry of the root is the record, the set's piece or the restore tool, and no folder.
    bool onlyTheSet = true;
};

bool IsDotEntry(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Counts the entries below directory ("A:\" or "A:\DIR\") as the clearing finds them.
void Survey(const std::string& directory, bool subdirectories, std::string_view pieceName, Contents& contents)
{
    const bool root = directory.size() == 3;
    // Each level of the recursion has its own search record, so a nested search leaves the outer
    // one able to continue.
    dos::find_t record;
    for (int found = dos::_dos_findfirst((directory + "*.*").c_str(), dos::_A_SUBDIR, &record); found == 0;
         found = dos::_dos_findnext(&record)) {
        if (IsDotEntry(record.name)) {
            continue;
        }
        if (record.attrib == dos::_A_SUBDIR) {
            // Set even when subdirectories stay, so a folder in the root is enough to bring the
            // detailed question.
            contents.onlyTheSet = false;
            if (subdirectories) {
                ++contents.folders;
                Survey(directory + record.name + "\\", true, pieceName, contents);
            }
            continue;
        }
        const std::string_view name = record.name;
        // Names are compared in the root only: a file deeper down was reached through a folder,
        // which has already lowered the flag.
        if (root && !dos::EqualsIgnoringCase(name, "VARNO.$$$") && !dos::EqualsIgnoringCase(name, "KVT.EXE") &&
            !dos::EqualsIgnoringCase(name, pieceName)) {
            contents.onlyTheSet = false;
        }
        ++contents.files;
        contents.bytes += record.size;
    }
}

} // namespace

int AskToClearMedium(char letter, int subdirectories)
{
    const char drive = dos::ToUpperAscii(letter);
    CopyInfoRecord held{};
    const bool holdsSet = PeekCopyInfoFile(drive, held);
    const std::string pieceName = holdsSet ? std::string(CopyInfoFileName(held)) : std::string();
    Contents contents;
    // Without a record the flag starts false, and nothing in the survey raises it again.
    contents.onlyTheSet = holdsSet;
    Survey(std::string(1, drive) + ":\\", subdirectories == 1, pieceName, contents);
    if (contents.onlyTheSet) {
        return ui::AfxMessageBox("ｺﾋﾟｰ先ﾄﾞﾗｲﾌﾞのﾌｧｲﾙをすべて消去します。よろしいですか？", ui::MB_YESNO);
    }

    const std::optional<dos::Drive> found = dos::FindDrive(drive);
    std::string label;
    if (found) {
        // Without a medium id the last part of the host path serves as the label: "/media/usb"
        // gives "usb".
        const std::string& name =
            found->mediumId.empty() ? found->hostRoot.substr(found->hostRoot.rfind('/') + 1) : found->label;
        label = dos::Utf8ToCp932(name).value_or(std::string());
    }
    dos::diskfree_t space;
    std::uint64_t total = 0;
    // DOS numbers drives from 1, so 'C' gives 3. A failed query leaves the total at 0.
    if (dos::_dos_getdiskfree(static_cast<unsigned>(drive - 'A' + 1), &space) == 0) {
        total = space.total_clusters * space.sectors_per_cluster * space.bytes_per_sector;
    }
    std::string question = "ﾄﾞﾗｲﾌﾞ[" + std::string(1, drive) + ":]のﾒﾃﾞｨｱ「" + label + "」(" +
                           ui::GroupedDigits(total) + " ﾊﾞｲﾄ) には ﾌｧｲﾙ " + std::to_string(contents.files) +
                           " 個と ﾌｫﾙﾀﾞ " + std::to_string(contents.folders) + " 個 (合計 " +
                           ui::GroupedDigits(contents.bytes) + " ﾊﾞｲﾄ) があります。";
    if (holdsSet) {
        question += "ｾｯﾄ「" + pieceName + "」の " + std::to_string(held.nDiskNo) + " 枚目も入っています。";
    }
    question += "\nｺﾋﾟｰ先ﾄﾞﾗｲﾌﾞのﾌｧｲﾙをすべて消去します。よろしいですか？";
    return ui::AfxMessageBox(question, ui::MB_YESNO | ui::MB_ICONEXCLAMATION | ui::MB_DEFBUTTON2);
}

#include "copy/restore_module.h"

#include <cstdio>
#include <cstring>

#include "platform/dos/file_io.h"
#include "platform/dos/sjis.h"
#include "platform/ui/services.h"
#include "program/program_paths.h"
#include "program/program_values.h"
#include "run/run_steps.h"

namespace {

constexpr RestoreModuleLocation UnpackagedLocation()
{
    RestoreModuleLocation location{};
    for (std::size_t i = 0; i < packaging::kMarkerBytes; ++i) {
        location.marker[i] = packaging::kRestoreModuleMarker[i];
    }
    return location;
}

constexpr int kBlockBytes = 4096;
constexpr char kProgramName[] = "PARVOLIN.EXE";

// The message with the path put in for %s, in a box with an OK button; the alert sound first when
// asked for.
void Report(const char* format, const char* path, bool alert)
{
    char text[kPathArea + sizeof kProgramName + 64];
    std::snprintf(text, sizeof text, format, path);
    if (alert) {
        ui::MessageBeep(kRunAlert);
    }
    ui::AfxMessageBox(text, ui::MB_OK);
}

} // namespace

volatile RestoreModuleLocation PackagedRestoreModule = UnpackagedLocation();

int InstallRestoreModule()
{
    char destinationPath[] = "A:\\KVT.EXE";
    destinationPath[0] = static_cast<char>(CurrentDrive);

    // Room for the separator and the name behind a full program directory: a path too long for
    // the file services is refused by them, with its whole text in the message, never cut here.
    char programPath[kPathArea + sizeof kProgramName];
    const int dirLength = static_cast<int>(std::strlen(ProgramDir));
    const bool endsInSeparator = dos::EndsWithCharacter(ProgramDir, dirLength, '\\');
    std::snprintf(programPath, sizeof programPath, "%s%s%s", ProgramDir, endsInSeparator ? "" : "\\", kProgramName);

    const dos::HFILE program = dos::_lopen(programPath, dos::OF_READ);
    if (program == dos::HFILE_ERROR) {
        Report("[%s]がｵｰﾌﾟﾝできません。", programPath, false);
        return 0;
    }
    const auto offset = static_cast<std::int64_t>(PackagedRestoreModule.offset);
    if (dos::_llseek(program, offset, dos::FILE_BEGIN) == -1) {
        dos::_lclose(program);
        Report("[%s]がｼｰｸできません。", programPath, false);
        return 0;
    }
    const dos::HFILE destination = dos::_lcreat(destinationPath, 0);
    if (destination == dos::HFILE_ERROR) {
        dos::_lclose(program);
        Report(dos::RootDirectoryFull(destinationPath) ? "ﾒﾃﾞｨｱのﾙｰﾄﾃﾞｨﾚｸﾄﾘがいっぱいで[%s]を作成できません。"
                                                       : "[%s]がｵｰﾌﾟﾝできません。",
               destinationPath, false);
        return 0;
    }

    char block[kBlockBytes];
    std::int64_t total = 0;
    for (;;) {
        const std::int64_t read = dos::_lread(program, block, kBlockBytes);
        // Nothing at all behind the offset means the program file carries no tool (a file cut
        // short after packaging): an empty KVT.EXE is no success.
        if (read == -1 || (read == 0 && total == 0)) {
            dos::_lclose(program);
            dos::_lclose(destination);
            Report("[%s]の読み込みに失敗しました。", programPath, true);
            return 0;
        }
        const std::int64_t written = dos::_lwrite(destination, block, read);
        if (written == -1 || written < read) {
            dos::_lclose(program);
            dos::_lclose(destination);
            Report("[%s]の書き込みに失敗しました。", destinationPath, true);
            return 0;
        }
        total += read;
        if (read != kBlockBytes) {
            break;
        }
    }
    dos::_lclose(program);
    // The close makes the file durable on a removable medium; a tool that did not reach the
    // medium is a failed write, not a success.
    if (dos::_lclose(destination) != 0) {
        Report("[%s]の書き込みに失敗しました。", destinationPath, true);
        return 0;
    }
    return 1;
}

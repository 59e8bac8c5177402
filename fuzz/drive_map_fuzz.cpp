// The drive map parser: a map it takes names each letter A to Z at most once, in letter order,
// each root absolute without a trailing '/'; written out again in the documented form it parses to
// the same drives. A map it refuses gets a message naming the line.

#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/dos/drive_map.h"

namespace {

std::string Written(const std::vector<dos::Drive>& drives)
{
    std::string text;
    for (const dos::Drive& drive : drives) {
        text += drive.letter;
        text += " \"" + drive.hostRoot + "\" ";
        text += drive.type == dos::DriveType::Removable ? "removable" : "fixed";
        if (drive.capacity) {
            text += " " + std::to_string(*drive.capacity);
        }
        if (drive.writeProtected) {
            text += " readonly";
        }
        text += "\n";
    }
    return text;
}

bool SameDrives(const std::vector<dos::Drive>& a, const std::vector<dos::Drive>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].letter != b[i].letter || a[i].hostRoot != b[i].hostRoot || a[i].type != b[i].type ||
            a[i].capacity != b[i].capacity || a[i].writeProtected != b[i].writeProtected) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto drives = dos::ParseDriveMap(text, error);
    if (!drives) {
        fuzz::Require(error.rfind("line ", 0) == 0, "a refusal names the line");
        return 0;
    }
    char previous = 0;
    for (const dos::Drive& drive : *drives) {
        fuzz::Require(drive.letter >= 'A' && drive.letter <= 'Z', "letters are A to Z");
        fuzz::Require(drive.letter > previous, "letters are unique and in order");
        previous = drive.letter;
        fuzz::Require(!drive.hostRoot.empty() && drive.hostRoot[0] == '/', "roots are absolute");
        fuzz::Require(drive.hostRoot == "/" || drive.hostRoot.back() != '/', "roots end without '/'");
        fuzz::Require(drive.hostRoot.find('\n') == std::string::npos, "roots are on one line");
    }
    // A root that holds a double quote cannot be written in quotes.
    for (const dos::Drive& drive : *drives) {
        if (drive.hostRoot.find('"') != std::string::npos) {
            return 0;
        }
    }
    std::string again;
    const auto reparsed = dos::ParseDriveMap(Written(*drives), again);
    fuzz::Require(reparsed && SameDrives(*drives, *reparsed), "a written map parses to the same drives");
    return 0;
}

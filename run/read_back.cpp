#include "run/read_back.h"

#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

#include "format/piece_crc.h"
#include "platform/dos/code_page.h"
#include "platform/dos/fat_image.h"
#include "platform/dos/file_io.h"
#include "platform/dos/media_stack.h"

namespace {

// Reads back in large blocks: the check is one pass over the medium. One thread runs the copy: the
// buffer is the check's own, allocated once.
constexpr std::int64_t kReadBackBytes = 256 * 1024;
char readBackBuffer[kReadBackBytes];

// A root file of a medium in an images drive: the image that holds it and its name there.
struct ImageFile {
    std::string image;
    std::string name;
};

std::optional<ImageFile> OnImage(const char* path)
{
    std::string image = dos::ImageOfMedium(path[0]);
    if (image.empty()) {
        return std::nullopt;
    }
    // The copy writes its files at the medium's root, "X:NAME" or "X:\NAME"; a name without a
    // UTF-8 form is none the image can hold.
    const char* name = path[2] == '\\' ? path + 3 : path + 2;
    return ImageFile{std::move(image), dos::Cp932ToUtf8(name).value_or("")};
}

// The file taken out of its image into a temporary host file, opened for reading, both gone with
// the object: what the image holds, not the drive's working folder.
class TakenOut {
public:
    explicit TakenOut(const ImageFile& file)
    {
        const char* directory = std::getenv("TMPDIR");
        path_ = std::string(directory != nullptr && *directory != '\0' ? directory : "/tmp") + "/read-back-XXXXXX";
        const int made = mkstemp(path_.data());
        if (made < 0) {
            path_.clear();
            return;
        }
        close(made);
        if (!file.name.empty() && dos::ReadImageFile(file.image, file.name, path_)) {
            descriptor_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        }
    }
    ~TakenOut()
    {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
        if (!path_.empty()) {
            unlink(path_.c_str());
        }
    }
    TakenOut(const TakenOut&) = delete;
    TakenOut& operator=(const TakenOut&) = delete;

    // The bytes read, -1 on an error or when the file could not be taken out.
    std::int64_t Read(void* buffer, std::int64_t size) const
    {
        return descriptor_ < 0 ? -1 : read(descriptor_, buffer, static_cast<std::size_t>(size));
    }

private:
    std::string path_;
    int descriptor_ = -1;
};

// Reads through read to the end: the bytes' CRC and count, false on a read error.
template <typename Read> bool ReadToEnd(const Read& read, std::uint32_t& crc, std::int64_t& length, void (*eachBlock)())
{
    crc = 0;
    length = 0;
    for (;;) {
        const std::int64_t count = read(readBackBuffer, kReadBackBytes);
        if (count < 0) {
            return false;
        }
        if (count == 0) {
            return true;
        }
        crc = UpdatePieceCrc(crc, readBackBuffer, count);
        length += count;
        if (eachBlock != nullptr) {
            eachBlock();
        }
    }
}

} // namespace

bool NameKeptOnMedium(const char* path)
{
    const std::optional<ImageFile> file = OnImage(path);
    return !file || (!file->name.empty() && dos::ImageHoldsName(file->image, file->name));
}

bool ReadBackPiece(const char* path, std::uint32_t& crc, std::int64_t& length, void (*eachBlock)())
{
    if (const std::optional<ImageFile> onImage = OnImage(path)) {
        const TakenOut piece(*onImage);
        return ReadToEnd([&piece](void* buffer, std::int64_t size) { return piece.Read(buffer, size); }, crc, length,
                         eachBlock);
    }
    const dos::HFILE file = dos::_lopen(path, dos::OF_READ);
    if (file == dos::HFILE_ERROR) {
        return false;
    }
    dos::DropCachedPages(file);
    const bool read = ReadToEnd([file](void* buffer, std::int64_t size) { return dos::_lread(file, buffer, size); },
                                crc, length, eachBlock);
    dos::_lclose(file);
    return read;
}

bool ReadBackStart(const char* path, void* buffer, int size, int& count)
{
    std::int64_t read = -1;
    if (const std::optional<ImageFile> onImage = OnImage(path)) {
        read = TakenOut(*onImage).Read(buffer, size);
    } else {
        const dos::HFILE file = dos::_lopen(path, dos::OF_READ);
        if (file == dos::HFILE_ERROR) {
            return false;
        }
        dos::DropCachedPages(file);
        read = dos::_lread(file, buffer, size);
        dos::_lclose(file);
    }
    count = static_cast<int>(read);
    return read >= 0;
}

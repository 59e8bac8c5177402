// The copy-information record reader: any 80 bytes (a shorter input is padded with zero bytes)
// decode into a record whose name is the name field up to its first zero byte, and encode back
// into the same 80 bytes.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "run/copy_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t bytes[kCopyInfoBytes] = {};
    if (size > 0) {
        std::memcpy(bytes, data, std::min(size, sizeof bytes));
    }
    const CopyInfoRecord record = DecodeCopyInfo(bytes);

    const std::string_view name = CopyInfoFileName(record);
    fuzz::Require(name.size() <= kCopyInfoNameBytes, "the name stays inside its field");
    fuzz::Require(std::memcmp(name.data(), bytes, name.size()) == 0, "the name is the field's bytes");
    fuzz::Require(name.find('\0') == std::string_view::npos, "the name holds no zero byte");
    fuzz::Require(name.size() == kCopyInfoNameBytes || bytes[name.size()] == 0, "the name ends at a zero byte");

    std::uint8_t encoded[kCopyInfoBytes];
    EncodeCopyInfo(record, encoded);
    fuzz::Require(std::memcmp(encoded, bytes, sizeof bytes) == 0, "the record encodes back into its bytes");
    return 0;
}

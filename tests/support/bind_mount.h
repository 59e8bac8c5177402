#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mount.h>

// A bind mount of one host folder onto another for the life of the object, where this process may
// mount (root in a mount namespace that allows it); Made() says whether it could, Why() why not.

namespace test {

class BindMount {
public:
    BindMount(const std::filesystem::path& folder, const std::filesystem::path& at) : at_(at)
    {
        made_ = mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
        why_ = made_ ? "" : std::strerror(errno);
    }
    ~BindMount()
    {
        if (made_) {
            umount2(at_.c_str(), MNT_DETACH);
        }
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    bool Made() const { return made_; }
    const std::string& Why() const { return why_; }

private:
    std::filesystem::path at_;
    bool made_ = false;
    std::string why_;
};

} // namespace test

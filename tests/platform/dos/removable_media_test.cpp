#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/dos/removable_media.h"

// The listing of the media service as the file services keep it.

namespace {

// (<chrono> does not compile for code page 932.)
// A service that takes its time to answer and counts the listings it was asked for.
class SlowService final : public dos::RemovableMediaService {
public:
    explicit SlowService(useconds_t delayMicroseconds) : delay_(delayMicroseconds) {}

    std::optional<std::vector<dos::RemovableMedium>> Media() override
    {
        ++listings;
        usleep(delay_);
        dos::RemovableMedium stick;
        stick.id = "stick";
        stick.hostRoot = "/media/stick";
        return std::vector<dos::RemovableMedium>{stick};
    }
    std::optional<std::string> Mount(const std::string&) override { return std::nullopt; }
    dos::ReleaseResult Release(const std::string&) override { return dos::ReleaseResult::Failed; }

    int listings = 0;

private:
    useconds_t delay_;
};

// An answer that took longer than a listing lives is kept for its whole life from its arrival: the
// look-ups right after it do not ask the service again.
TEST(RemovableMediaListing, ASlowAnswerIsKeptFromWhenItArrived)
{
    // Longer than the listing's life of a second.
    SlowService service(1'200'000);
    dos::InstallRemovableMediaService(&service);
    ASSERT_TRUE(dos::CurrentRemovableMedia().has_value());
    const std::optional<std::vector<dos::RemovableMedium>> again = dos::CurrentRemovableMedia();
    dos::InstallRemovableMediaService(nullptr);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->at(0).id, "stick");
    EXPECT_EQ(service.listings, 1);
}

} // namespace

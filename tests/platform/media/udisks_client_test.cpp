/*
 * Runs the UDisks2 client, the media service above it and the desktop notice against a mock
 * desktop. A test puts media into the mock, acts through the client or the service, then compares
 * what they return with the mock's journal, which holds the mounts, unmounts, ejects and
 * power-offs in the order they happened. Actions take the object path that adding the medium
 * returned. The last test does without the fixture and sets the bus addresses itself, before it
 * makes a client.
 */
#include <algorithm>
#include <fstream>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/media/desktop_notice.h"
#include "platform/media/udisks_client.h"
#include "platform/media/udisks_media_service.h"
#include "tests/support/mock_desktop.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Members are built in the order of their declaration and destroyed in reverse, so the desktop
// must stay ahead of the client: the client then has its buses for its whole life.
class UDisksTest : public testing::Test {
protected:
    test::MockDesktop desktop;
    media::UDisksClient client;

    // Gives a pointer into the caller's list, valid only as long as that list lives, or null when
    // no volume has the device.
    const media::RemovableVolume* Find(const std::vector<media::RemovableVolume>& volumes, const std::string& device)
    {
        for (const media::RemovableVolume& volume : volumes) {
            if (volume.device == device) {
                return &volume;
            }
        }
        return nullptr;
    }
};

TEST_F(UDisksTest, ListsRemovableVolumesWithTheirLabelsInAStableOrder)
{
    // Put in as sdc1, then sdb1, but expected back as sdb1, then sdc1: the order of the listing
    // does not follow that of insertion.
    desktop.AddMedium("sdc1", {.label = "BACKUP", .fileSystem = "exfat", .mounted = true});
    desktop.AddMedium("sdb1", {.label = "ﾒﾃﾞｨｱ 1"});
    desktop.AddMedium("sda1", {.label = "SYSTEM", .fileSystem = "ext4", .mounted = true, .removable = false});

    const auto volumes = client.Volumes();
    ASSERT_TRUE(volumes.has_value());
    ASSERT_EQ(volumes->size(), 2u) << "the fixed disk is not a removable medium";
    EXPECT_EQ((*volumes)[0].device, "/dev/sdb1");
    EXPECT_EQ((*volumes)[0].label, "ﾒﾃﾞｨｱ 1");
    // The spec of sdb1 names no file system; vfat is what the mock gives a medium by default.
    EXPECT_EQ((*volumes)[0].fileSystem, "vfat");
    EXPECT_EQ((*volumes)[0].mountPoint, "") << "inserted, not mounted";
    // Mounting and unmounting take the path of the block object, powering off that of the drive
    // object, so a volume carries both.
    EXPECT_EQ((*volumes)[0].blockObject, "/org/freedesktop/UDisks2/block_devices/sdb1");
    EXPECT_EQ((*volumes)[0].driveObject, "/org/freedesktop/UDisks2/drives/sdb1_drive");
    EXPECT_TRUE((*volumes)[0].canPowerOff);
    EXPECT_EQ((*volumes)[1].device, "/dev/sdc1");
    EXPECT_EQ((*volumes)[1].label, "BACKUP");
    EXPECT_EQ((*volumes)[1].fileSystem, "exfat");
    EXPECT_FALSE((*volumes)[1].mountPoint.empty());
    EXPECT_TRUE(std::filesystem::is_directory((*volumes)[1].mountPoint));
}

TEST_F(UDisksTest, MountsAMediumAndGivesItsMountPointAgainWhenItIsMountedAlready)
{
    const std::string block = desktop.AddMedium("sdb1", {.label = "STICK"});

    const std::optional<std::string> mountPoint = client.Mount(block);
    ASSERT_TRUE(mountPoint.has_value());
    // The unnamed stream is closed at the end of this statement, so the file is complete before it
    // is looked for in the medium's own store.
    std::ofstream(*mountPoint + "/NOTE.TXT") << "hello";
    EXPECT_TRUE(std::filesystem::exists(desktop.MediumStore("sdb1") / "NOTE.TXT")) << "the medium itself was mounted";
    EXPECT_EQ(client.Mount(block), mountPoint);
    // The temporary list lives until the comparison is done, so the pointer found in it can be
    // used within this statement but not kept.
    EXPECT_EQ(Find(*client.Volumes(), "/dev/sdb1")->mountPoint, *mountPoint);
    // One entry for two calls of Mount: the second gave the existing mount point without mounting
    // again.
    EXPECT_THAT(desktop.Journal(), ElementsAre("Mount sdb1"));
    EXPECT_EQ(client.Mount("/org/freedesktop/UDisks2/block_devices/none"), std::nullopt);
}

TEST_F(UDisksTest, ReleasingUnmountsThenPowersTheDriveOff)
{
    const std::string block = desktop.AddMedium("sdb1", {.label = "STICK", .size = 1 << 20, .mounted = true});
    media::UDisksMediaService service;
    const std::string root = service.Media()->at(0).hostRoot;
    // Closed at once, so that no open file keeps the medium busy when it is released; its five
    // bytes appear in the journal as PIECE.BIN:5.
    std::ofstream(root + "/PIECE.BIN") << "12345";

    EXPECT_EQ(service.Release(block), dos::ReleaseResult::Released);
    // The order matters: the unmount, with the file already at its full size, has to come before
    // the power is cut.
    EXPECT_THAT(desktop.Journal(), ElementsAre("Unmount sdb1 PIECE.BIN:5", "PowerOff sdb1"));
    // A list that is there but empty: the service answered and has no media. An unreachable
    // service gives no list at all.
    EXPECT_THAT(service.Media().value(), IsEmpty()) << "a drive powered off leaves the bus";

    desktop.AddMedium("sdb1", {.label = "STICK", .size = 1 << 20});
    const std::vector<dos::RemovableMedium> media = service.Media().value();
    ASSERT_EQ(media.size(), 1u);
    EXPECT_EQ(media[0].hostRoot, "") << "put in again, not mounted";
    EXPECT_TRUE(std::filesystem::exists(desktop.MediumStore("sdb1") / "PIECE.BIN")) << "the medium kept its files";
}

TEST_F(UDisksTest, ABusyMediumStaysMountedAndIsNotPoweredOff)
{
    const std::string block = desktop.AddMedium("sdb1", {.label = "", .size = 1 << 20, .mounted = true});
    media::UDisksMediaService service;
    const std::string root = service.Media()->at(0).hostRoot;
    {
        // The open stream keeps the medium in use until the end of this block; the release after
        // the block finds it free.
        std::ofstream open(root + "/OPEN.BIN");
        EXPECT_EQ(service.Release(block), dos::ReleaseResult::Busy);
        EXPECT_EQ(service.Media()->at(0).hostRoot, root);
        EXPECT_TRUE(std::filesystem::exists(root + "/OPEN.BIN"));
    }
    EXPECT_EQ(service.Release(block), dos::ReleaseResult::Released);
    // No PowerOff follows the busy unmount. The file shows with 0 bytes because nothing was
    // written to it.
    EXPECT_THAT(desktop.Journal(), ElementsAre("Unmount sdb1 busy", "Unmount sdb1 OPEN.BIN:0", "PowerOff sdb1"));
}

TEST_F(UDisksTest, ADriveThatCannotBePoweredOffIsOnlyUnmounted)
{
    const std::string block = desktop.AddMedium("sdb1", {.label = "", .mounted = true, .canPowerOff = false});
    media::UDisksMediaService service;

    EXPECT_EQ(service.Release(block), dos::ReleaseResult::Released);
    // The entry ends in a blank because the medium holds no files to name after it.
    EXPECT_THAT(desktop.Journal(), ElementsAre("Unmount sdb1 "));
    const std::vector<dos::RemovableMedium> media = service.Media().value();
    // Without a power-off the medium stays on the bus, so it is still listed, now with no host
    // root.
    ASSERT_EQ(media.size(), 1u);
    EXPECT_EQ(media[0].hostRoot, "");
}

// Each drive kind as UDisks2 reports it: what the media service makes of it, and what releasing
// its medium does. A card reader or floppy drive powered off could give no further card or floppy.
TEST_F(UDisksTest, EachDriveKindIsNamedAndReleasedAsItsMediaNeed)
{
    using Kind = dos::RemovableDriveKind;
    struct Case {
        const char* name;
        test::MediumSpec spec;
        Kind kind;
        bool hasFileSystem;
        const char* afterUnmount; // the journal's line after the unmount; empty: none
    };
    // The sdb1 and sdf1 rows both leave the drive kind at its default; the 2,000,000,000,000 bytes
    // of sdf1 make it a disk instead of a stick. The floppy, sdd, has no partition number: there
    // the whole device is the volume.
    const Case cases[] = {
        {"sdb1", {.label = "STICK"}, Kind::Stick, true, "PowerOff sdb1"},
        {"sdc1", {.label = "CARD", .kind = test::DriveKind::CardReader}, Kind::MediaReader, true, "Eject sdc1"},
        {"sdd", {.label = "FLOPPY", .kind = test::DriveKind::FloppyDrive}, Kind::MediaReader, true, "Eject sdd"},
        {"sde1", {.label = "BACKUP", .kind = test::DriveKind::HardDisk}, Kind::Disk, true, "PowerOff sde1"},
        {"sdf1", {.label = "BIG", .driveBytes = 2'000'000'000'000}, Kind::Disk, true, "PowerOff sdf1"},
        {"sdg1", {.label = "", .fileSystem = ""}, Kind::Stick, false, ""},
    };
    // Made before any medium is put in, so each listing below must pick up a medium added since.
    media::UDisksMediaService service;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string block = desktop.AddMedium(c.name, c.spec);
        const std::vector<dos::RemovableMedium> media = service.Media().value();
        // Looked up by id, not by position, as media of earlier rows may still be listed.
        const auto medium = std::find_if(media.begin(), media.end(), [&](const auto& m) { return m.id == block; });
        ASSERT_NE(medium, media.end()) << "the volume is listed, not its whole disk";
        EXPECT_EQ(medium->kind, c.kind);
        EXPECT_EQ(medium->hasFileSystem, c.hasFileSystem);
        if (!c.hasFileSystem) {
            EXPECT_EQ(client.Mount(block), std::nullopt);
            // This medium is never released, so it is still in for the check after the loop.
            continue;
        }
        ASSERT_TRUE(client.Mount(block).has_value());
        // Counted after the mount, so that the two entries expected below are the unmount and the
        // eject or power-off.
        const std::size_t before = desktop.Journal().size();
        EXPECT_EQ(service.Release(block), dos::ReleaseResult::Released);
        const std::vector<std::string> journal = desktop.Journal();
        ASSERT_EQ(journal.size(), before + 2);
        EXPECT_EQ(journal.back(), c.afterUnmount);
    }
    // Only the volumes are media: no whole disk that holds a partition table is listed.
    const std::vector<dos::RemovableMedium> left = service.Media().value();
    // The id of the volume sdg1 ends in "/sdg1" and passes; that of its whole disk would end in
    // "/sdg".
    for (const dos::RemovableMedium& medium : left) {
        EXPECT_THAT(medium.id, testing::Not(testing::EndsWith("/sdg"))) << medium.id;
    }
}

TEST_F(UDisksTest, SendsADesktopNotice)
{
    EXPECT_TRUE(media::SendDesktopNotice("Parvolin", "3枚のﾒﾃﾞｨｱにｺﾋﾟｰしました。"));
    // A server that reads markup shows the text as it is.
    EXPECT_TRUE(media::SendDesktopNotice("Parvolin", "ﾌｧｲﾙ[A:\\<a&b>.BIN]を復元しました。"));
    // Only the markup characters change, each of them once: <a&b> arrives as &lt;a&amp;b&gt;,
    // while the brackets and the backslash stay.
    EXPECT_THAT(desktop.Notices(),
                ElementsAre("3枚のﾒﾃﾞｨｱにｺﾋﾟｰしました。", "ﾌｧｲﾙ[A:\\&lt;a&amp;b&gt;.BIN]を復元しました。"));
    EXPECT_THAT(desktop.NoticeSenders(), testing::Each(testing::Eq("parvolin io.github.parvolin.Parvolin")));
}

// Without a bus, or with a bus where no such service runs, nothing is found, every action fails,
// and nothing is printed.
TEST(NoDesktopTest, EveryCallFailsQuietly)
{
    for (const char* address : {"unix:path=/nonexistent/bus", ""}) {
        std::optional<test::MockDesktop> otherServices;
        if (*address == '\0') {
            // A bus that works, with neither service on it.
            otherServices.emplace();
            // The mock's session bus serves as the system bus too. Its address can be read only
            // after the mock has been made.
            setenv("DBUS_SYSTEM_BUS_ADDRESS", std::getenv("DBUS_SESSION_BUS_ADDRESS"), 1);
        } else {
            setenv("DBUS_SYSTEM_BUS_ADDRESS", address, 1);
            setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
        }
        // Captured before the client and the service are made, so that a message printed while
        // they connect counts as well.
        testing::internal::CaptureStderr();
        media::UDisksClient client;
        media::UDisksMediaService service;
        EXPECT_EQ(client.Volumes(), std::nullopt);
        EXPECT_EQ(client.Mount("/org/freedesktop/UDisks2/block_devices/sdb1"), std::nullopt);
        EXPECT_EQ(client.Unmount("/org/freedesktop/UDisks2/block_devices/sdb1"), media::UnmountResult::Failed);
        EXPECT_FALSE(client.PowerOff("/org/freedesktop/UDisks2/drives/sdb1_drive"));
        EXPECT_EQ(service.Media(), std::nullopt);
        EXPECT_EQ(service.Release("/org/freedesktop/UDisks2/block_devices/sdb1"), dos::ReleaseResult::Failed);
        // The other round has the mock's session bus in place, so a notice is expected to fail
        // only where there is no bus.
        if (*address != '\0') {
            EXPECT_FALSE(media::SendDesktopNotice("Parvolin", "done"));
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // The variables belong to the whole process and would otherwise carry over into the next
        // round and later tests.
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

} // namespace

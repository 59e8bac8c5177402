#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

// A desktop's services for tests, on buses of their own: a system bus with the UDisks2 stand-in
// (udisks2_mock.py beside this file) and a session bus with python-dbusmock's notification daemon,
// each a dbus-daemon with its own configuration. DBUS_SYSTEM_BUS_ADDRESS and
// DBUS_SESSION_BUS_ADDRESS name them for the object's life. Media are directories, or tmpfs
// mounts when the tests run as root, under a temporary base directory; everything is unmounted,
// stopped and removed when the object goes.

namespace test {

// The drive a medium is in, as UDisks2 reports it: a stick is its own medium; a card reader's and a
// floppy drive's media come out of them; a USB hard disk spins.
enum class DriveKind { Stick, CardReader, FloppyDrive, HardDisk };

struct MediumSpec {
    std::string label;
    // Empty: the medium holds no file system.
    std::string fileSystem = "vfat";
    std::uint64_t size = 0; // a tmpfs of this size when run as root; 0: a plain directory
    bool mounted = false;
    bool removable = true;
    bool canPowerOff = true;
    // Mounting it fails, as when the user does not authorise it.
    bool refuseMount = false;
    DriveKind kind = DriveKind::Stick;
    // The drive's size; 0: the medium's size, or 1 GiB.
    std::uint64_t driveBytes = 0;
    // Turns a minute; 0 for flash. A hard disk without one gets 7200.
    int rotationRate = 0;
};

class MockDesktop {
public:
    MockDesktop();
    ~MockDesktop();
    MockDesktop(const MockDesktop&) = delete;
    MockDesktop& operator=(const MockDesktop&) = delete;

    // Puts a medium in (the same name again: the same contents); gives its block device's object path.
    std::string AddMedium(const std::string& name, const MediumSpec& spec);
    // Pulls a medium that is not mounted out, with its drive (a stick pulled; not in the journal).
    void RemoveMedium(const std::string& name);
    // The directory that holds a medium's contents, mounted or not.
    std::filesystem::path MediumStore(const std::string& name) const;
    // What UDisks2 was asked to do, in order (see udisks2_mock.py).
    std::vector<std::string> Journal() const;
    // The bodies of the notifications shown, in order.
    std::vector<std::string> Notices() const;
    // The icon and the desktop-entry hint of each notification shown, as "icon entry", in order.
    std::vector<std::string> NoticeSenders() const;
    // True when the mock mounts real tmpfs media (the tests run as root).
    static bool RealMounts();

    // Faults of the system bus and of the UDisks2 stand-in on it. Hung: the process is stopped, so
    // its socket takes calls and nothing answers them; resumed, it answers what waited.
    void HangUDisks(bool hung);
    void HangSystemBus(bool hung);
    void HangSessionBus(bool hung);
    // The stand-in goes away, and a new one, with no media in, takes the service's name.
    void StopUDisks();
    void StartUDisks();
    // The system bus ends, with the stand-in on it; a new one starts at the same address, with a
    // new stand-in.
    void StopSystemBus();
    void StartSystemBus();

private:
    void Start();
    void Stop();
    void StartBusAlone();
    // Ends the process and forgets it.
    void End(pid_t pid);

    std::filesystem::path base_;
    std::vector<pid_t> processes_;
    pid_t systemBus_ = -1;
    pid_t sessionBus_ = -1;
    pid_t udisks_ = -1;
    std::string systemAddress_;
    std::string sessionAddress_;
};

} // namespace test

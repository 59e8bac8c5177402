/*
 * Runs private D-Bus daemons and Python mock services as child processes, and drives them over
 * QtDBus. A bus is started first and its address put into the environment, then the service that
 * finds the bus through that variable, and start-up waits until the service owns its name. The
 * started pids are kept in one list in start order, so that ending them from the back stops a
 * service before its bus. Control calls and queries go through two named Qt connections, which
 * have to be dropped before a bus is replaced.
 */
#include "tests/support/mock_desktop.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {
namespace {

const QString kUDisks = QStringLiteral("org.freedesktop.UDisks2");
// The interface of the mock's control methods, such as AddMedium and GetMethodCalls, which sit
// beside the methods of the service it imitates.
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");

// Starts the command with its standard output going to stdoutFd, or to the file stdoutPath. The
// child ends with this process, even when a test crashes or is killed.
pid_t Spawn(const std::vector<std::string>& command, int stdoutFd, const std::string& stdoutPath = {})
{
    // Built before the fork, because allocating memory in the child could deadlock on a lock that
    // another thread held at that moment. The pointers lead into command, which outlives the call.
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("cannot start " + command[0]);
    }
    if (pid == 0) {
        // Only calls that are safe between fork and exec in a process with threads.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int out =
            stdoutFd >= 0 ? stdoutFd : open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // The copy that dup2 makes does not inherit close-on-exec, so standard output survives the
        // exec while the original descriptor is closed by it.
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
        }
        // Takes a full path, as execv does not search PATH, and returns only on failure; _exit
        // then leaves without running the parent's exit handlers or flushing its copied buffers.
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Starts a dbus-daemon of the given type on a socket under base; gives its address.
std::string StartBus(const std::filesystem::path& base, const std::string& type, std::vector<pid_t>& processes)
{
    // The temporary stream is destroyed at the end of the statement, so the configuration is
    // complete on disk before the daemon is started to read it.
    const std::filesystem::path config = base / (type + "-bus.conf");
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>"
        << type << "</type>"
        << "<listen>unix:path=" << (base / (type + "-bus")).string() << "</listen>"
        << "<policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/>"
           "<allow user=\"*\"/></policy></busconfig>\n";
    int pipeFds[2];
    // Close-on-exec keeps both ends out of other children; the daemon gets the write end as its
    // standard output.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    processes.push_back(Spawn(
        {"/usr/bin/dbus-daemon", "--nofork", "--config-file=" + config.string(), "--print-address=1"}, pipeFds[1]));
    // With this copy of the write end left open, the read below would never see the end of the
    // pipe if the daemon died before printing its address.
    close(pipeFds[1]);
    std::string address;
    char c = 0;
    // Blocks until the daemon prints its address line, which also tells that the bus is up;
    // nothing else here waits for it.
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') {
        address += c;
    }
    close(pipeFds[0]);
    if (address.empty()) {
        throw std::runtime_error("the " + type + " bus did not start");
    }
    return address;
}

// Qt returns the existing connection when the name is already in use and then ignores the address.
// Calls thus share one connection per name, and disconnectFromBus is needed before the name can
// lead to a new bus.
QDBusConnection Connect(const std::string& address, const char* name)
{
    return QDBusConnection::connectToBus(QString::fromStdString(address), QString::fromLatin1(name));
}

// Asks the bus itself every 20 ms whether the name has an owner, for up to 20 seconds. An error
// reply counts as not yet, since the service may still be loading.
void WaitForName(const std::string& address, const char* connection, const QString& name)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
        ask << name;
        const QDBusMessage reply = Connect(address, connection).call(ask, QDBus::Block, 2000);
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool()) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("the mock service " + name.toStdString() +
                             " did not start (is python3-dbusmock installed?)");
}

// Turns an error reply, or no reply within 20 seconds, into an exception that names the method, so
// callers can read the arguments without checking the type.
QDBusMessage CallOrThrow(const std::string& address, const char* connection, QDBusMessage call)
{
    const QDBusMessage reply = Connect(address, connection).call(call, QDBus::Block, 20000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        throw std::runtime_error("mock call " + call.member().toStdString() +
                                 " failed: " + reply.errorMessage().toStdString());
    }
    return reply;
}

// Unmounts whatever the mock mounted below base, the innermost first.
void UnmountBelow(const std::filesystem::path& base)
{
    std::ifstream mounts("/proc/self/mounts");
    std::vector<std::string> below;
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device;
        std::string point;
        fields >> device >> point;
        // The trailing slash keeps out a neighbour whose name merely begins the same way: base
        // /tmp/a matches /tmp/a/media but not /tmp/ab.
        if (point.rfind(base.string() + "/", 0) == 0) {
            below.push_back(point);
        }
    }
    // The mount table lists a mount after the one it lies on, so going backwards frees the inner
    // ones first. MNT_DETACH also lets go of mounts still in use.
    for (auto point = below.rbegin(); point != below.rend(); ++point) {
        umount2(point->c_str(), MNT_DETACH);
    }
}

} // namespace

bool MockDesktop::RealMounts()
{
    return geteuid() == 0;
}

MockDesktop::MockDesktop()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "parvolin-desktop-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    base_ = pattern;
    // The destructor does not run for an object whose constructor throws, so processes already
    // started and the directory are cleared away here.
    try {
        Start();
    } catch (...) {
        Stop();
        throw;
    }
}

void MockDesktop::Start()
{
    StartBusAlone();
    sessionAddress_ = StartBus(base_, "session", processes_);
    // StartBus has just appended its daemon, so the last pid is the bus; it has to be taken before
    // another process is added.
    sessionBus_ = processes_.back();
    setenv("DBUS_SESSION_BUS_ADDRESS", sessionAddress_.c_str(), 1);
    StartUDisks();
    // The mock finds the session bus through the variable set above. The -1 in place of a
    // descriptor sends its output to the log file.
    processes_.push_back(
        Spawn({PARVOLIN_DBUSMOCK_PYTHON, "-m", "dbusmock", "--session", "--template", "notification_daemon"}, -1,
              (base_ / "notifications.log").string()));
    WaitForName(sessionAddress_, "test-session", QStringLiteral("org.freedesktop.Notifications"));
}

void MockDesktop::StartBusAlone()
{
    // A system bus is named by its socket alone, as the machine's is: a bus started again at the
    // same place is the same address to its clients.
    std::filesystem::remove(base_ / "system-bus");
    // The returned address is dropped because it carries an identifier that differs with each
    // daemon; the plain socket path stays the same across a restart.
    StartBus(base_, "system", processes_);
    systemBus_ = processes_.back();
    systemAddress_ = "unix:path=" + (base_ / "system-bus").string();
    setenv("DBUS_SYSTEM_BUS_ADDRESS", systemAddress_.c_str(), 1);
}

void MockDesktop::StartUDisks()
{
    const std::string parameters = "{\"base\": \"" + base_.string() + "\"}";
    processes_.push_back(Spawn({PARVOLIN_DBUSMOCK_PYTHON, "-m", "dbusmock", "--system", "--template",
                                PARVOLIN_UDISKS2_MOCK, "--parameters", parameters},
                               -1, (base_ / "udisks2.log").string()));
    udisks_ = processes_.back();
    WaitForName(systemAddress_, "test-system", kUDisks);
}

void MockDesktop::HangUDisks(bool hung)
{
    kill(udisks_, hung ? SIGSTOP : SIGCONT);
}

void MockDesktop::HangSystemBus(bool hung)
{
    kill(systemBus_, hung ? SIGSTOP : SIGCONT);
}

void MockDesktop::HangSessionBus(bool hung)
{
    kill(sessionBus_, hung ? SIGSTOP : SIGCONT);
}

void MockDesktop::StopUDisks()
{
    End(udisks_);
}

void MockDesktop::StopSystemBus()
{
    // Otherwise Connect would keep handing out the dead connection under this name after the bus
    // has been started again.
    QDBusConnection::disconnectFromBus(QStringLiteral("test-system"));
    End(udisks_);
    End(systemBus_);
}

void MockDesktop::StartSystemBus()
{
    StartBusAlone();
    StartUDisks();
}

void MockDesktop::End(pid_t pid)
{
    // A stopped process takes its end only when it goes on.
    kill(pid, SIGTERM);
    kill(pid, SIGCONT);
    // Waiting reaps the child and makes sure it is gone before a successor starts. Its number may
    // then be given to another process, so the list and the named pids forget it.
    waitpid(pid, nullptr, 0);
    std::erase(processes_, pid);
    for (pid_t* named : {&systemBus_, &sessionBus_, &udisks_}) {
        if (*named == pid) {
            *named = -1;
        }
    }
}

MockDesktop::~MockDesktop()
{
    Stop();
}

// Also clears up after a Start that got only part of the way. End takes each pid off the list,
// which is what ends the loop.
void MockDesktop::Stop()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("test-system"));
    QDBusConnection::disconnectFromBus(QStringLiteral("test-session"));
    while (!processes_.empty()) {
        End(processes_.back());
    }
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Mounts have to go before the directory does, or the removal would reach into them and fail
    // at the mount points. The error code keeps remove_all from throwing out of the destructor.
    UnmountBelow(base_);
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
}

std::string MockDesktop::AddMedium(const std::string& name, const MediumSpec& spec)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kUDisks, QStringLiteral("/org/freedesktop/UDisks2"), kMock,
                                                       QStringLiteral("AddMedium"));
    // Indexed by the enum's value, so the order has to match DriveKind.
    static const char* const kinds[] = {"stick", "card", "floppy", "disk"};
    // Only a hard disk without a rate gets the default: a HardDisk with 0 is sent as 7200, a Stick
    // with 0 stays 0.
    const int rotationRate = spec.kind == DriveKind::HardDisk && spec.rotationRate == 0 ? 7200 : spec.rotationRate;
    QVariantMap options{{QStringLiteral("kind"), QString::fromLatin1(kinds[static_cast<int>(spec.kind)])},
                        {QStringLiteral("rotation_rate"), rotationRate}};
    if (spec.driveBytes != 0) {
        // The explicit qulonglong gives the value the 64-bit unsigned D-Bus type, whatever type
        // uint64_t is on the platform.
        options.insert(QStringLiteral("drive_size"), QVariant::fromValue<qulonglong>(spec.driveBytes));
    }
    options.insert(QVariantMap{{QStringLiteral("label"), QString::fromStdString(spec.label)},
                               {QStringLiteral("fstype"), QString::fromStdString(spec.fileSystem)},
                               {QStringLiteral("size"), QVariant::fromValue<qulonglong>(spec.size)},
                               {QStringLiteral("mounted"), spec.mounted},
                               {QStringLiteral("removable"), spec.removable},
                               {QStringLiteral("can_power_off"), spec.canPowerOff},
                               {QStringLiteral("refuse_mount"), spec.refuseMount}});
    call << QString::fromStdString(name) << options;
    const QDBusMessage reply = CallOrThrow(systemAddress_, "test-system", call);
    return qdbus_cast<QDBusObjectPath>(reply.arguments().value(0)).path().toStdString();
}

void MockDesktop::RemoveMedium(const std::string& name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kUDisks, QStringLiteral("/org/freedesktop/UDisks2"), kMock,
                                                       QStringLiteral("RemoveMedium"));
    call << QString::fromStdString(name);
    CallOrThrow(systemAddress_, "test-system", call);
}

std::filesystem::path MockDesktop::MediumStore(const std::string& name) const
{
    return base_ / "media" / name;
}

std::vector<std::string> MockDesktop::Journal() const
{
    const QDBusMessage reply =
        CallOrThrow(systemAddress_, "test-system",
                    QDBusMessage::createMethodCall(kUDisks, QStringLiteral("/org/freedesktop/UDisks2"), kMock,
                                                   QStringLiteral("Journal")));
    std::vector<std::string> lines;
    for (const QString& line : reply.arguments().value(0).toStringList()) {
        lines.push_back(line.toStdString());
    }
    return lines;
}

namespace {

// The arguments of every Notify call the notification daemon took, in order.
std::vector<QVariantList> NotifyCalls(const std::string& address)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("/org/freedesktop/Notifications"), kMock,
                                                       QStringLiteral("GetMethodCalls"));
    call << QStringLiteral("Notify");
    const QDBusMessage reply = CallOrThrow(address, "test-session", call);
    // a(tav): a time stamp and the call's arguments.
    std::vector<QVariantList> found;
    // Qt leaves a nested type like this undecoded, so it is read by hand, in exactly the order of
    // the signature.
    const QDBusArgument calls = reply.arguments().value(0).value<QDBusArgument>();
    calls.beginArray();
    while (!calls.atEnd()) {
        qulonglong stamp = 0;
        QVariantList arguments;
        calls.beginStructure();
        calls >> stamp >> arguments;
        calls.endStructure();
        found.push_back(arguments);
    }
    calls.endArray();
    return found;
}

} // namespace

std::vector<std::string> MockDesktop::Notices() const
{
    std::vector<std::string> bodies;
    for (const QVariantList& arguments : NotifyCalls(sessionAddress_)) {
        // Notify takes the application name, replaced id, icon, summary, body, actions, hints and
        // timeout, so the body is argument 4.
        bodies.push_back(arguments.value(4).toString().toStdString());
    }
    return bodies;
}

std::vector<std::string> MockDesktop::NoticeSenders() const
{
    std::vector<std::string> senders;
    for (const QVariantList& arguments : NotifyCalls(sessionAddress_)) {
        const QVariant hints = arguments.value(6);
        // The hints may arrive still undecoded or already as a map, and a value in them may be
        // wrapped in a variant of its own; both forms are opened. Without the hint the entry is
        // empty and the line is the icon and a space.
        const QVariantMap map = hints.canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(hints) : hints.toMap();
        QVariant entry = map.value(QStringLiteral("desktop-entry"));
        if (entry.canConvert<QDBusVariant>()) {
            entry = entry.value<QDBusVariant>().variant();
        }
        senders.push_back(arguments.value(2).toString().toStdString() + " " + entry.toString().toStdString());
    }
    return senders;
}

} // namespace test

/*
 * Lists the removable volumes that the UDisks2 service knows, and mounts, unmounts, ejects or
 * powers them off, through blocking calls on one system bus connection. Volumes asks for the
 * service's whole object tree, unpacks it into nested maps, and joins each block device to its
 * drive by object path. The object paths it puts in a RemovableVolume are what the other methods
 * take. A listing that outlasts its wait stays in listing_, so later calls to Volumes pick it up
 * instead of sending another.
 */
#include "platform/media/udisks_client.h"
#include "platform/identity/program_identity.h"

#include <algorithm>
#include <map>

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

namespace media {
namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kRoot = QStringLiteral("/org/freedesktop/UDisks2");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString kPartitionTable = QStringLiteral("org.freedesktop.UDisks2.PartitionTable");

// Listing answers at once: the program waits a second for it, and a listing not answered by then
// finds nothing. The call itself goes on a while longer, and until it ends no other listing is sent
// to a service that does not answer: the listings meanwhile only look whether its answer has come,
// as it does at once when the service answers again. A mount may wait for the user to authorise
// it; unmounting and powering off wait for the device to write back its caches.
constexpr int kListWaitMs = 1'000;
// An overdue listing costs each later Volumes 50 ms instead of a full second. A listing sent at 0
// s is given up at 1 s; a call at 5 s looks briefly and finds nothing; once the 10 s timeout has
// ended the listing with an error, the next call sends a new one.
constexpr int kOverdueLookMs = 50;
constexpr int kListTimeoutMs = 10'000;
constexpr int kMountTimeoutMs = 120'000;
constexpr int kReleaseTimeoutMs = 60'000;

using Properties = QVariantMap;
using Interfaces = std::map<QString, Properties>;
using Objects = std::map<QString, Interfaces>;

// A property value that arrived as a nested D-Bus structure stays a QDBusArgument; plain ones are
// QVariants of their own type.
QByteArray ByteString(const QVariant& value)
{
    QByteArray bytes = value.canConvert<QDBusArgument>() ? qdbus_cast<QByteArray>(value) : value.toByteArray();
    // UDisks2 ends its byte strings with a zero byte.
    if (bytes.endsWith('\0')) {
        // Just one byte goes, so "/dev/sdb1" with its zero shrinks from ten bytes to nine; an
        // empty value stays empty.
        bytes.chop(1);
    }
    return bytes;
}

// Gives no strings when the property is missing or is not a D-Bus structure, which Volumes takes
// as not mounted.
std::vector<QByteArray> ByteStrings(const QVariant& value)
{
    std::vector<QByteArray> strings;
    if (!value.canConvert<QDBusArgument>()) {
        return strings;
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    // The argument is a cursor over the message: each read moves it on, and atEnd refers to the
    // array that beginArray entered.
    argument.beginArray();
    while (!argument.atEnd()) {
        QByteArray bytes;
        argument >> bytes;
        if (bytes.endsWith('\0')) {
            bytes.chop(1);
        }
        strings.push_back(bytes);
    }
    argument.endArray();
    return strings;
}

// A missing property gives an empty path, which matches no object, so the block device is passed
// over in Volumes.
QString ObjectPath(const QVariant& value)
{
    return value.canConvert<QDBusObjectPath>() ? value.value<QDBusObjectPath>().path()
                                               : qdbus_cast<QDBusObjectPath>(value).path();
}

// Reads the answer of GetManagedObjects, a{oa{sa{sv}}}.
Objects ManagedObjects(const QDBusMessage& reply)
{
    // Stays empty for an error or a reply without arguments. Below, the two map levels are walked
    // by hand, object path to interfaces and interface name to properties. Every begin needs its
    // end at the same level, and each key has to be read before its value, or the cursor loses its
    // place in the message.
    Objects objects;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return objects;
    }
    const QDBusArgument argument = reply.arguments().at(0).value<QDBusArgument>();
    argument.beginMap();
    while (!argument.atEnd()) {
        QDBusObjectPath path;
        Interfaces interfaces;
        argument.beginMapEntry();
        argument >> path;
        argument.beginMap();
        while (!argument.atEnd()) {
            QString name;
            Properties properties;
            argument.beginMapEntry();
            argument >> name >> properties;
            argument.endMapEntry();
            interfaces.emplace(name, std::move(properties));
        }
        argument.endMap();
        argument.endMapEntry();
        objects.emplace(path.path(), std::move(interfaces));
    }
    argument.endMap();
    return objects;
}

QDBusMessage MethodCall(const std::string& object, const QString& interface, const char* method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QString::fromStdString(object), interface,
                                                       QString::fromLatin1(method));
    // Options: none. UDisks2 may ask the user to authorise through the desktop's agent.
    call << QVariantMap{};
    // Without this flag the service refuses an action that needs authorisation instead of asking
    // the user. The time the user takes to answer counts against the call's timeout, hence the two
    // minutes for a mount.
    call.setInteractiveAuthorizationAllowed(true);
    return call;
}

bool Succeeded(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

UDisksClient::UDisksClient() : bus_(QDBusConnection::SystemBus, platform::Identity().name + "-udisks2") {}

// Nothing means that the service gave no usable answer in time; an empty list means that it
// answered and has no removable volume. Callers can tell the two apart.
std::optional<std::vector<RemovableVolume>> UDisksClient::Volumes()
{
    // An answer that came after its listing gave up on it may be old by now: ask afresh.
    if (listing_ && listingOverdue_ && listing_->Done()) {
        listing_.reset();
    }
    if (!listing_) {
        listing_ = bus_.Send(QDBusMessage::createMethodCall(kService, kRoot,
                                                            QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                            QStringLiteral("GetManagedObjects")),
                             kListTimeoutMs);
        listingOverdue_ = false;
    }
    // An overdue answer that arrives during this short look is used at once; one that had already
    // arrived before the call was dropped above.
    if (!listing_->Wait(listingOverdue_ ? kOverdueLookMs : kListWaitMs)) {
        listingOverdue_ = true;
        return std::nullopt;
    }
    const QDBusMessage reply = listing_->Reply();
    // Let go before the reply is checked, so that after an error too the next call sends a new
    // listing.
    listing_.reset();
    if (!Succeeded(reply)) {
        return std::nullopt;
    }
    const Objects objects = ManagedObjects(reply);
    std::vector<std::pair<std::string, RemovableVolume>> sorted;
    for (const auto& [path, interfaces] : objects) {
        const auto block = interfaces.find(kBlock);
        // A disk with a partition table is not a volume itself: its partitions are block objects
        // of their own and come up in their own turn.
        if (block == interfaces.end() || interfaces.count(kPartitionTable) != 0 ||
            block->second.value(QStringLiteral("HintIgnore")).toBool()) {
            continue;
        }
        const auto filesystem = interfaces.find(kFilesystem);
        const QString drivePath = ObjectPath(block->second.value(QStringLiteral("Drive")));
        const auto drive = objects.find(drivePath);
        // Block devices that belong to no drive, such as loop devices, drop out here.
        if (drive == objects.end() || drive->second.count(kDrive) == 0) {
            continue;
        }
        const Properties& driveProperties = drive->second.at(kDrive);
        // Either property is enough: a drive that is itself removable, or a fixed one that takes
        // removable media. A missing property reads as false.
        if (!driveProperties.value(QStringLiteral("Removable")).toBool() &&
            !driveProperties.value(QStringLiteral("MediaRemovable")).toBool()) {
            continue;
        }
        RemovableVolume volume;
        volume.blockObject = path.toStdString();
        volume.driveObject = drivePath.toStdString();
        volume.device = ByteString(block->second.value(QStringLiteral("Device"))).toStdString();
        volume.label = block->second.value(QStringLiteral("IdLabel")).toString().toStdString();
        // A block device without a file system, such as an unformatted stick, is still listed,
        // with its type and mount point left unset.
        volume.hasFileSystem = filesystem != interfaces.end();
        if (volume.hasFileSystem) {
            volume.fileSystem = block->second.value(QStringLiteral("IdType")).toString().toStdString();
            const std::vector<QByteArray> mountPoints =
                ByteStrings(filesystem->second.value(QStringLiteral("MountPoints")));
            if (!mountPoints.empty()) {
                // A file system may be mounted in several places; the first one stands for it, and
                // an empty mountPoint means that it is not mounted.
                volume.mountPoint = mountPoints.front().toStdString();
            }
        }
        volume.mediaRemovable = driveProperties.value(QStringLiteral("MediaRemovable")).toBool();
        volume.rotationRate = driveProperties.value(QStringLiteral("RotationRate")).toInt();
        volume.driveBytes = driveProperties.value(QStringLiteral("Size")).toULongLong();
        volume.canPowerOff = driveProperties.value(QStringLiteral("CanPowerOff")).toBool();
        const std::string sortKey = driveProperties.value(QStringLiteral("SortKey")).toString().toStdString();
        // The line feed sorts below printable characters, so drives go by their sort key first and
        // by device name within it. Names compare as text: /dev/sdb10 comes before /dev/sdb2. The
        // key is built before the volume is moved into the pair, so volume.device is still whole
        // when it is read.
        sorted.emplace_back(sortKey + '\n' + volume.device, std::move(volume));
    }
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<RemovableVolume> volumes;
    for (auto& entry : sorted) {
        volumes.push_back(std::move(entry.second));
    }
    return volumes;
}

std::optional<std::string> UDisksClient::Mount(const std::string& blockObject)
{
    // The connection's worker takes calls one at a time, so a mount sent while a listing is
    // overdue waits for that listing to end before its own timeout starts.
    const QDBusMessage reply = bus_.Call(MethodCall(blockObject, kFilesystem, "Mount"), kMountTimeoutMs);
    if (Succeeded(reply) && !reply.arguments().isEmpty()) {
        return reply.arguments().at(0).toString().toStdString();
    }
    if (reply.errorName() == QStringLiteral("org.freedesktop.UDisks2.Error.AlreadyMounted")) {
        // Already mounted counts as success, but the error is not used for the path, so a listing
        // looks it up. When that listing gets no answer, Mount gives nothing although the volume
        // is mounted.
        const std::optional<std::vector<RemovableVolume>> volumes = Volumes();
        for (const RemovableVolume& volume : volumes.value_or(std::vector<RemovableVolume>{})) {
            if (volume.blockObject == blockObject && !volume.mountPoint.empty()) {
                return volume.mountPoint;
            }
        }
    }
    return std::nullopt;
}

UnmountResult UDisksClient::Unmount(const std::string& blockObject)
{
    const QDBusMessage reply = bus_.Call(MethodCall(blockObject, kFilesystem, "Unmount"), kReleaseTimeoutMs);
    if (Succeeded(reply)) {
        return UnmountResult::Unmounted;
    }
    // Busy is kept apart because the user can act on it by closing files; a refusal, a timeout and
    // a missing bus all give Failed.
    return reply.errorName() == QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy") ? UnmountResult::Busy
                                                                                           : UnmountResult::Failed;
}

// Takes a volume's driveObject, not its blockObject, and acts on the whole drive with all its
// partitions. Nothing is unmounted here first; that is the caller's step.
bool UDisksClient::PowerOff(const std::string& driveObject)
{
    return Succeeded(bus_.Call(MethodCall(driveObject, kDrive, "PowerOff"), kReleaseTimeoutMs));
}

// Also addressed to the drive. False covers a refusal, a timeout and a missing bus alike.
bool UDisksClient::Eject(const std::string& driveObject)
{
    return Succeeded(bus_.Call(MethodCall(driveObject, kDrive, "Eject"), kReleaseTimeoutMs));
}

} // namespace media

'''A UDisks2 stand-in for tests, a python-dbusmock template.

Serves org.freedesktop.UDisks2 with an object manager and no media. A test puts media in with
AddMedium and reads back what was done to them with Journal. Objects are laid out as udisks 2.9
lays them out: a drive, its whole disk (a block device with a partition table) and the partition
that holds the file system; a floppy has its file system on the whole disk, as floppies do. The
drive kinds are a stick (hot-pluggable, its own medium), a card reader and a USB floppy drive
(media that come out: MediaRemovable) and a USB hard disk (hot-pluggable, with a rotation rate). A medium is a directory under the parameter "base" that keeps its contents while it is
not mounted; given a size and run by root it is a tmpfs of that size, mounted on a mount point of
its own by a bind mount (so a full medium is a real ENOSPC and a busy one a real EBUSY); otherwise
the directory itself is the mount point.

Unmount refuses with DeviceBusy while any process holds a file open below the mount point, as the
kernel does. PowerOff removes the drive and its block devices from the bus, as a USB stick goes away; Eject
removes the block devices and leaves the drive, as a card comes out of its reader; putting the same
name in again finds the same contents.
'''

import os
import subprocess

import dbus

from dbusmock import MOCK_IFACE, mockobject

BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2'
MAIN_IFACE = 'org.freedesktop.UDisks2'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

BLOCK_IFACE = 'org.freedesktop.UDisks2.Block'
FS_IFACE = 'org.freedesktop.UDisks2.Filesystem'
DRIVE_IFACE = 'org.freedesktop.UDisks2.Drive'
ERROR = 'org.freedesktop.UDisks2.Error.'


def load(mock, parameters):
    mock.base = str(parameters.get('base', '/tmp'))
    mock.journal = []
    mock.media = {}
    mock.AddObject(MAIN_OBJ + '/Manager', 'org.freedesktop.UDisks2.Manager',
                   {'Version': dbus.String('2.9.4', variant_level=1)}, [])


PARTITION_IFACE = 'org.freedesktop.UDisks2.Partition'
TABLE_IFACE = 'org.freedesktop.UDisks2.PartitionTable'


def block_path(name):
    return MAIN_OBJ + '/block_devices/' + name


def whole_disk(name):
    '''The whole disk of a partition's name: sdb of sdb1.'''
    return name.rstrip('0123456789') or name


def drive_path(name):
    return MAIN_OBJ + '/drives/' + name + '_drive'


def mount_points(paths):
    return dbus.Array([dbus.ByteArray(p.encode() + b'\0') for p in paths], signature='ay', variant_level=1)


def open_below(directory):
    '''True when some process holds a file or its working directory below directory.'''
    prefix = directory.rstrip('/') + '/'
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            links = [os.readlink(f'/proc/{pid}/fd/{fd}') for fd in os.listdir(f'/proc/{pid}/fd')]
            links.append(os.readlink(f'/proc/{pid}/cwd'))
        except OSError:
            continue
        if any(link == directory or link.startswith(prefix) for link in links):
            return True
    return False


def contents(directory):
    '''The files of a medium as "name:size" words, in name order.'''
    words = []
    for root, _, files in os.walk(directory):
        for name in files:
            path = os.path.join(root, name)
            words.append(os.path.relpath(path, directory) + ':' + str(os.path.getsize(path)))
    return ' '.join(sorted(words))


def attach(self):
    '''Mounts the medium of this block device; gives the mount point.'''
    mock = self.manager
    medium = mock.media[self.medium_name]
    if medium['mount_point']:
        raise dbus.exceptions.DBusException('already mounted', name=ERROR + 'AlreadyMounted')
    if medium['bind']:
        target = os.path.join(mock.base, 'mnt', self.medium_name)
        os.makedirs(target, exist_ok=True)
        subprocess.run(['mount', '--bind', medium['store'], target], check=True)
    else:
        target = medium['store']
    medium['mount_point'] = target
    self.UpdateProperties(FS_IFACE, {'MountPoints': mount_points([target])})
    return target


def medium_mount(self, _options):
    if self.manager.media[self.medium_name]['refuse_mount']:
        self.manager.journal.append('Mount ' + self.medium_name + ' refused')
        raise dbus.exceptions.DBusException('not authorized', name=ERROR + 'NotAuthorizedCanObtain')
    target = attach(self)
    self.manager.journal.append('Mount ' + self.medium_name)
    return target


def medium_unmount(self, _options):
    mock = self.manager
    medium = mock.media[self.medium_name]
    target = medium['mount_point']
    if not target:
        raise dbus.exceptions.DBusException('not mounted', name=ERROR + 'NotMounted')
    if open_below(target) or (medium['bind'] and subprocess.run(['umount', target]).returncode != 0):
        mock.journal.append('Unmount ' + self.medium_name + ' busy')
        raise dbus.exceptions.DBusException('target is busy', name=ERROR + 'DeviceBusy')
    mock.journal.append('Unmount ' + self.medium_name + ' ' + contents(medium['store']))
    medium['mount_point'] = ''
    self.UpdateProperties(FS_IFACE, {'MountPoints': mount_points([])})


def remove_objects(mock, paths):
    for path in paths:
        if path in mockobject.objects:
            mock.RemoveObject(path)
            mock.EmitSignal('org.freedesktop.DBus.ObjectManager', 'InterfacesRemoved', 'oas',
                            [dbus.ObjectPath(path), dbus.Array([], signature='s')])


def release_drive(self, action, paths):
    '''Journals the action on an unmounted medium and takes the objects off the bus.'''
    mock = self.manager
    name = self.medium_name
    if mock.media[name]['mount_point']:
        raise dbus.exceptions.DBusException('a file system is mounted', name=ERROR + 'Failed')
    mock.journal.append(action + ' ' + name)
    remove_objects(mock, paths)


def drive_power_off(self, _options):
    release_drive(self, 'PowerOff', self.manager.media[self.medium_name]['blocks'] + [drive_path(self.medium_name)])


def drive_eject(self, _options):
    release_drive(self, 'Eject', self.manager.media[self.medium_name]['blocks'])


def block_properties(name, device, drive, size, label, fstype):
    return {
        'Device': dbus.ByteArray(b'/dev/' + device.encode() + b'\0', variant_level=1),
        'Drive': dbus.ObjectPath(drive, variant_level=1),
        'Size': dbus.UInt64(size, variant_level=1),
        'IdLabel': dbus.String(label, variant_level=1),
        'IdType': dbus.String(fstype, variant_level=1),
        'IdUsage': dbus.String('filesystem' if fstype else '', variant_level=1),
        'HintIgnore': dbus.Boolean(False, variant_level=1),
    }


@dbus.service.method(MOCK_IFACE, in_signature='sa{sv}', out_signature='o')
def AddMedium(self, name, options):
    '''Puts a medium in: options kind ("stick", "card", "floppy" or "disk"), label, fstype (empty:
    no file system), size (bytes of a tmpfs), drive_size (the drive's Size), rotation_rate, removable
    (false: a fixed disk), mounted, can_power_off, refuse_mount (Mount fails as when the user does not
    authorise it). Gives the object path of the block device that holds the file system.'''
    store = os.path.join(self.base, 'media', name)
    size = int(options.get('size', 0))
    if name not in self.media:
        os.makedirs(store, exist_ok=True)
        bind = False
        if size > 0 and os.geteuid() == 0:
            bind = subprocess.run(['mount', '-t', 'tmpfs', '-o', f'size={size}', 'tmpfs', store]).returncode == 0
        self.media[name] = {'store': store, 'bind': bind, 'mount_point': ''}
    kind = str(options.get('kind', 'stick'))
    fstype = str(options.get('fstype', 'vfat'))
    removable = bool(options.get('removable', True))
    medium = self.media[name]
    medium['refuse_mount'] = bool(options.get('refuse_mount', False))
    partitioned = kind != 'floppy' and whole_disk(name) != name
    medium['blocks'] = ([block_path(whole_disk(name))] if partitioned else []) + [block_path(name)]
    remove_objects(self, medium['blocks'] + [drive_path(name)])
    drive_bytes = int(options.get('drive_size', size or 1 << 30))
    self.AddObject(drive_path(name), DRIVE_IFACE, {
        'Removable': dbus.Boolean(removable or kind in ('card', 'floppy'), variant_level=1),
        'MediaRemovable': dbus.Boolean(kind in ('card', 'floppy'), variant_level=1),
        'MediaCompatibility': dbus.Array(['floppy'] if kind == 'floppy' else [], signature='s', variant_level=1),
        'Ejectable': dbus.Boolean(kind in ('card', 'floppy'), variant_level=1),
        'RotationRate': dbus.Int32(int(options.get('rotation_rate', 0)), variant_level=1),
        'Size': dbus.UInt64(drive_bytes, variant_level=1),
        'CanPowerOff': dbus.Boolean(bool(options.get('can_power_off', True)), variant_level=1),
        'SortKey': dbus.String('01hotplug/' + name, variant_level=1),
    }, [])
    if partitioned:
        self.AddObject(block_path(whole_disk(name)), BLOCK_IFACE,
                       block_properties(name, whole_disk(name), drive_path(name), drive_bytes, '', ''), [])
        mockobject.objects[block_path(whole_disk(name))].AddProperties(
            TABLE_IFACE, {'Type': dbus.String('dos', variant_level=1),
                          'Partitions': dbus.Array([dbus.ObjectPath(block_path(name))], signature='o',
                                                   variant_level=1)})
    self.AddObject(block_path(name), BLOCK_IFACE,
                   block_properties(name, name, drive_path(name), drive_bytes,
                                    str(options.get('label', '')), fstype), [])
    drive = mockobject.objects[drive_path(name)]
    block = mockobject.objects[block_path(name)]
    for obj in (drive, block):
        obj.manager = self
        obj.medium_name = name
    drive.AddMethods(DRIVE_IFACE, [('PowerOff', 'a{sv}', '', drive_power_off), ('Eject', 'a{sv}', '', drive_eject)])
    if partitioned:
        block.AddProperties(PARTITION_IFACE, {'Table': dbus.ObjectPath(block_path(whole_disk(name)), variant_level=1),
                                              'Number': dbus.UInt32(1, variant_level=1)})
    if fstype:
        block.AddProperties(FS_IFACE, {'MountPoints': mount_points([])})
        block.AddMethods(FS_IFACE, [('Mount', 'a{sv}', 's', medium_mount),
                                    ('Unmount', 'a{sv}', '', medium_unmount)])
    for path in [drive_path(name)] + medium['blocks']:
        self.object_manager_emit_added(path)
    if fstype and bool(options.get('mounted', False)):
        attach(block)
    return block_path(name)


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='')
def RemoveMedium(self, name):
    '''Pulls a medium that is not mounted out, drive and all, as a stick is pulled.'''
    remove_objects(self, self.media[name]['blocks'] + [drive_path(name)])


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='as')
def Journal(self):
    '''What was done to the media, one line each, in order: "Mount NAME", "Unmount NAME busy",
    "Unmount NAME FILE:SIZE ..." (the medium's files at that moment), "PowerOff NAME",
    "Eject NAME" and "Mount NAME refused".'''
    return dbus.Array(self.journal, signature='s')

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorel::platform {

// The kinds of file system a folder can lie on, from the mount points of
// /proc/self/mounts.
enum class MountKind {
  Removable,  // under /media or /run/media, or on a removable block device
  Fixed,      // any other real file system
  CdRom,      // iso9660, udf
  Remote,     // nfs, cifs, smb3, sshfs and other network file systems
};

struct MountPoint {
  std::string path;    // the mount point, the entry's text
  MountKind kind = MountKind::Fixed;
  std::string fsType;  // as /proc/self/mounts names it ("ext4", "fuse.sshfs")
  std::string device;  // the source ("/dev/sda1", "server:/export")
};

// Whether a block device (such as "/dev/sdb1") sits on removable media.
using RemovableProbe = std::function<bool(const std::string& device)>;

// Reads the removable flag from /sys/class/block (the partition's disk).
bool IsRemovableDevice(const std::string& device);

// The kind of one mount, or false for pseudo file systems (proc, sysfs,
// tmpfs, cgroup, ...) and system folders (/proc, /sys, /dev, /run, /snap),
// which are not listed.
bool ClassifyMount(const std::string& device, const std::string& path,
                   const std::string& fsType, const RemovableProbe& removable,
                   MountKind& kind);

// Parses the text of /proc/self/mounts: octal escapes (\040 for a blank)
// undone, unlisted mounts left out, a mount point mounted over keeps only its
// last (visible) mount, sorted by path with "/" first.
std::vector<MountPoint> ParseMounts(std::string_view text, const RemovableProbe& removable);

// The mount list of this system.
std::vector<MountPoint> ListMounts();

// The index of the mount that holds `path` (the longest mount point that is
// `path` or one of its parent folders), or -1.
int MountIndexOf(const std::vector<MountPoint>& mounts, std::string_view path);

// The mount point of the file system that holds `path` (an existing file or
// folder): the highest folder above it on the same device. `path` itself
// when it cannot be examined.
std::string MountPointOf(const std::string& path);

}  // namespace vorel::platform

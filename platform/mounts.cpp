// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mounts.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

namespace vorel::platform {

namespace {

// File systems that hold no user files of their own.
constexpr std::string_view PseudoTypes[] = {
    "proc",      "sysfs",     "devtmpfs",  "devpts",     "tmpfs",       "ramfs",
    "cgroup",    "cgroup2",   "securityfs", "pstore",    "bpf",         "debugfs",
    "tracefs",   "configfs",  "fusectl",   "mqueue",     "hugetlbfs",   "autofs",
    "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",     "selinuxfs",   "nfsd",
    "fuse.gvfsd-fuse", "fuse.portal"};

constexpr std::string_view OpticalTypes[] = {"iso9660", "udf"};

constexpr std::string_view NetworkTypes[] = {
    "nfs",        "nfs4",      "cifs",        "smb3",        "smbfs",     "ncpfs",      "afs",
    "9p",         "ceph",      "davfs",       "fuse.sshfs",  "fuse.rclone", "fuse.s3fs",
    "fuse.glusterfs"};

// Folders of the system whose mounts are not places for audio files.
constexpr std::string_view SystemFolders[] = {"/proc", "/sys", "/dev", "/run", "/snap"};

// Taking the table by reference lets N be deduced, so each table can grow without a count to keep
// in step. The match is exact: "fuse.sshfs" is found, a bare "fuse" is not.
template <std::size_t N>
bool Contains(const std::string_view (&table)[N], std::string_view value) {
  return std::find(std::begin(table), std::end(table), value) != std::end(table);
}

// The "/" test after the prefix keeps "/media2" from counting as under "/media". A `folder` of "/"
// matches only itself here, because the character after it in "/home" is "h"; MountIndexOf
// therefore handles the root separately.
bool IsUnder(std::string_view path, std::string_view folder) {
  return path == folder ||
         (path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
          path[folder.size()] == '/');
}

// /proc/self/mounts writes blanks, tabs, line feeds and backslashes in
// fields as three-digit octal escapes.
std::string Unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Three characters must follow the backslash; a shorter tail or a non-octal digit leaves the
    // backslash as plain text. For "\040" the sum is 0 * 64 + 4 * 8 + 0 = 32, a blank.
    if (field[i] == '\\' && i + 3 < field.size()) {
      std::string_view digits = field.substr(i + 1, 3);
      if (digits.size() == 3 && std::all_of(digits.begin(), digits.end(),
                                            [](char c) { return c >= '0' && c <= '7'; })) {
        out.push_back(static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 +
                                        (digits[2] - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

// Reads to the end of the stream instead of asking for a size first, since files under /proc
// report a size of zero. A file that cannot be opened gives an empty string, which
// IsRemovableDevice takes as a cue to try its next candidate.
std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

bool IsRemovableDevice(const std::string& device) {
  const std::string_view prefix = "/dev/";
  if (device.compare(0, prefix.size(), prefix) != 0) return false;
  std::string name = device.substr(prefix.size());
  // A name with a further "/" (such as "/dev/mapper/x") is answered with false without looking in
  // /sys.
  if (name.empty() || name.find('/') != std::string::npos) return false;
  // A partition's folder holds no "removable" flag; its disk's folder, one
  // level up, does.
  std::string base = "/sys/class/block/" + name;
  // The entry for a partition is a symbolic link into its disk's folder, and the kernel follows it
  // before applying "..": for "sdb1" the second candidate reads the flag of "sdb".
  for (const char* candidate : {"/removable", "/../removable"}) {
    std::string flag = ReadSmallFile(base + candidate);
    if (!flag.empty()) return flag[0] == '1';
  }
  return false;
}

bool ClassifyMount(const std::string& device, const std::string& path, const std::string& fsType,
                   const RemovableProbe& removable, MountKind& kind) {
  if (path.empty() || path[0] != '/') return false;
  if (Contains(PseudoTypes, fsType)) return false;
  // Worked out before the system folders are tested, because "/run/media" lies under "/run" and
  // would otherwise be dropped.
  bool underMedia = IsUnder(path, "/media") || IsUnder(path, "/run/media");
  if (!underMedia) {
    for (std::string_view folder : SystemFolders) {
      if (IsUnder(path, folder)) return false;
    }
  }
  // The file system type outranks the place: a disc or network share under /media stays CdRom or
  // Remote. The probe runs last, only for mounts that nothing else settled, and an empty one
  // counts as "not removable".
  if (Contains(OpticalTypes, fsType)) {
    kind = MountKind::CdRom;
  } else if (Contains(NetworkTypes, fsType)) {
    kind = MountKind::Remote;
  } else if (underMedia || (removable && removable(device))) {
    kind = MountKind::Removable;
  } else {
    kind = MountKind::Fixed;
  }
  return true;
}

std::vector<MountPoint> ParseMounts(std::string_view text, const RemovableProbe& removable) {
  std::vector<MountPoint> mounts;
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;

    std::array<std::string_view, 3> fields;
    std::size_t count = 0;
    std::size_t pos = 0;
    // Runs of blanks and tabs separate fields. Trailing blanks add no field, and whatever follows
    // the third field is ignored.
    while (count < fields.size() && pos < line.size()) {
      while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
      std::size_t end = pos;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
      if (end > pos) fields[count++] = line.substr(pos, end - pos);
      pos = end;
    }
    if (count < fields.size()) continue;

    MountPoint mount;
    // Unescaping has to follow the split: "/media/My\040Disk" is one field, but would break in two
    // if its blank were restored earlier.
    mount.device = Unescape(fields[0]);
    mount.path = Unescape(fields[1]);
    mount.fsType = Unescape(fields[2]);
    if (!ClassifyMount(mount.device, mount.path, mount.fsType, removable, mount.kind)) continue;
    // A later mount on the same point hides the earlier one.
    auto same = std::find_if(mounts.begin(), mounts.end(),
                             [&](const MountPoint& m) { return m.path == mount.path; });
    if (same != mounts.end()) {
      *same = std::move(mount);
    } else {
      mounts.push_back(std::move(mount));
    }
  }
  std::stable_sort(mounts.begin(), mounts.end(),
                   [](const MountPoint& a, const MountPoint& b) { return a.path < b.path; });
  return mounts;
}

std::vector<MountPoint> ListMounts() {
  return ParseMounts(ReadSmallFile("/proc/self/mounts"), IsRemovableDevice);
}

int MountIndexOf(const std::vector<MountPoint>& mounts, std::string_view path) {
  int best = -1;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    const std::string& m = mounts[i].path;
    // The longest match wins whatever the order of the list: with "/" and "/home", the path
    // "/home/u/a.flac" gives "/home". A relative path matches no absolute mount point.
    bool holds = m == "/" ? (!path.empty() && path[0] == '/') : IsUnder(path, m);
    if (holds && (best < 0 || m.size() > bestLength)) {
      best = static_cast<int>(i);
      bestLength = m.size();
    }
  }
  return best;
}

std::string MountPointOf(const std::string& path) {
  // Symbolic links are resolved first so that cutting off the last name below yields the true
  // parent. realpath allocates the result, hence the copy and the free.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string at = resolved;
  ::free(resolved);
  struct stat st {};
  if (::stat(at.c_str(), &st) != 0) return path;
  const dev_t device = st.st_dev;
  // Climbs while the parent is on the same device: if "/mnt/usb" is a separate device from "/mnt",
  // "/mnt/usb/a/b.flac" ends at "/mnt/usb". A parent that cannot be examined also ends the climb.
  while (at != "/") {
    const auto slash = at.rfind('/');
    const std::string parent = slash == 0 ? "/" : at.substr(0, slash);
    if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device) break;
    at = parent;
  }
  return at;
}

}  // namespace vorel::platform

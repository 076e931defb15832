// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include <unicode/uchar.h>

#include "platform/file_io.h"
#include "text/cp1251.h"
#include "text/utf8.h"

namespace vorel::platform {

namespace {

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }


// What one directory entry is, looked at without following links to
// folders when `followFolderLinks` is false.
enum class EntryType { Other, Folder, File };

EntryType TypeOf(int dirFd, const dirent* entry, bool followFolderLinks) {
  unsigned char type = entry->d_type;
  if (type == DT_REG) return EntryType::File;
  if (type == DT_DIR) {
    // A folder without search permission cannot be entered: left out.
    return faccessat(dirFd, entry->d_name, X_OK, AT_EACCESS) == 0 ? EntryType::Folder
                                                                    : EntryType::Other;
  }
  if (type != DT_LNK && type != DT_UNKNOWN) return EntryType::Other;
  struct stat st;
  if (type == DT_UNKNOWN) {
    if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryType::Other;
    if (S_ISREG(st.st_mode)) return EntryType::File;
    if (S_ISDIR(st.st_mode)) {
      return faccessat(dirFd, entry->d_name, X_OK, AT_EACCESS) == 0 ? EntryType::Folder
                                                                      : EntryType::Other;
    }
    if (!S_ISLNK(st.st_mode)) return EntryType::Other;
  }
  // A symbolic link: a link to a file is a file; a link to a folder is a
  // folder only where links are followed.
  if (fstatat(dirFd, entry->d_name, &st, 0) != 0) return EntryType::Other;
  if (S_ISREG(st.st_mode)) return EntryType::File;
  if (S_ISDIR(st.st_mode) && followFolderLinks &&
      faccessat(dirFd, entry->d_name, X_OK, AT_EACCESS) == 0) {
    return EntryType::Folder;
  }
  return EntryType::Other;
}

// File systems of the kernel's own state (/proc, /sys and the like): they
// hold no audio files, and walking them is endless in practice. By the
// magic numbers of statfs(2).
constexpr unsigned long PseudoFileSystems[] = {
    0x9fa0,      // proc
    0x62656572,  // sysfs
    0x1cd1,      // devpts
    0x27e0eb,    // cgroup
    0x63677270,  // cgroup2
    0x64626720,  // debugfs
    0x74726163,  // tracefs
    0x73636673,  // securityfs
    0xcafe4a11,  // bpf
    0x6165676c,  // pstore
    0x62656570,  // configfs
    0xde5e81e4,  // efivarfs
    0x42494e4d,  // binfmt_misc
    0x19800202,  // mqueue
    0x65735543,  // fusectl
    0x6e736673,  // nsfs
    0xf97cff8c,  // selinuxfs
};

bool IsPseudoFileSystem(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  const auto type = static_cast<unsigned long>(fs.f_type);
  return std::find(std::begin(PseudoFileSystems), std::end(PseudoFileSystems), type) !=
         std::end(PseudoFileSystems);
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Appends the fold of one code point of `name` at `pos` to `out`, and moves
// `pos` past it.
void AppendFoldedCodePoint(std::string_view name, std::size_t& pos, std::string& out) {
  const unsigned char c = static_cast<unsigned char>(name[pos]);
  if (c < 0x80) {
    out.push_back(AsciiLower(static_cast<char>(c)));
    ++pos;
    return;
  }
  const std::size_t start = pos;
  char32_t cp = text::DecodeUtf8(name, pos);
  if (cp == text::ReplacementChar && pos == start + 1) {
    // An invalid byte reads as the CP1251 letter it would be on screen.
    cp = text::Cp1251ToUnicode(c);
  }
  text::AppendUtf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp))));
}

// Appends ListingSortKey(name) to `out`. Folding never makes a digit (no
// character has a digit as its lower case), so the runs of digits are
// those of the name itself, and the key of a path ending in "/" followed
// by a name is the path's key followed by the name's.
void AppendSortKey(std::string_view name, std::string& out) {
  std::size_t pos = 0;
  while (pos < name.size()) {
    if (!IsAsciiDigit(name[pos])) {
      AppendFoldedCodePoint(name, pos, out);
      continue;
    }
    // A run of digits is one number: '0' (so it sorts against other
    // characters as a digit does), the count of its digits without leading
    // zeros, then those digits. Bytewise, a shorter number is then the
    // smaller one, and numbers of one length compare digit by digit.
    std::size_t end = pos;
    while (end < name.size() && IsAsciiDigit(name[end])) ++end;
    std::size_t first = pos;
    while (first < end && name[first] == '0') ++first;
    const std::size_t digits = end - first;
    out.push_back('0');
    if (digits < 0xFF) {
      out.push_back(static_cast<char>(digits));
    } else {
      out.push_back(static_cast<char>(0xFF));
      for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((digits >> shift) & 0xFF));
    }
    out.append(name.substr(first, digits));
    pos = end;
  }
}

// The sort keys of many names in one buffer: key i is the text between
// offsets i and i + 1.
struct SortKeys {
  std::string text;
  std::vector<std::size_t> offsets{0};

  // Ends the key begun at the last offset.
  void Close() { offsets.push_back(text.size()); }
  std::string_view Key(std::size_t i) const {
    return std::string_view(text).substr(offsets[i], offsets[i + 1] - offsets[i]);
  }
};

// Puts `names` in the order of their keys (ties by the raw bytes). Each
// name is sorted as its key's first eight bytes in one number (zeros past
// the end) beside where its key lies: most comparisons are decided by the
// numbers, without reaching into the keys. Where the numbers are equal the
// whole keys decide, so the order is exactly that of the keys.
void SortByKeys(std::vector<std::string>& names, const SortKeys& keys) {
  if (names.size() < 2) return;
  struct Item {
    std::uint64_t head;
    std::size_t index;
  };
  std::vector<Item> items(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string_view key = keys.Key(i);
    std::uint64_t head = 0;
    for (std::size_t b = 0; b < 8; ++b) {
      head <<= 8;
      if (b < key.size()) head |= static_cast<unsigned char>(key[b]);
    }
    items[i] = {head, i};
  }
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    if (a.head != b.head) return a.head < b.head;
    const int c = keys.Key(a.index).compare(keys.Key(b.index));
    if (c != 0) return c < 0;
    return names[a.index] < names[b.index];
  });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (const Item& item : items) sorted.push_back(std::move(names[item.index]));
  names = std::move(sorted);
}

// Sorts `names` in ListingLess order, with every key computed once.
void SortNames(std::vector<std::string>& names) {
  if (names.size() < 2) return;
  SortKeys keys;
  keys.offsets.reserve(names.size() + 1);
  for (const std::string& name : names) {
    AppendSortKey(name, keys.text);
    keys.Close();
  }
  SortByKeys(names, keys);
}

}  // namespace

std::string FoldCase(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  std::size_t pos = 0;
  while (pos < name.size()) AppendFoldedCodePoint(name, pos, key);
  return key;
}

std::string ListingSortKey(std::string_view name) {
  std::string key;
  key.reserve(name.size() + 8);
  AppendSortKey(name, key);
  return key;
}

bool ListingLess(std::string_view a, std::string_view b) {
  int c = ListingSortKey(a).compare(ListingSortKey(b));
  if (c != 0) return c < 0;
  return a < b;
}

bool IsAudioFileName(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  char e[4] = {ext[0], AsciiLower(ext[1]), AsciiLower(ext[2]), AsciiLower(ext[3])};
  std::string_view lower(e, 4);
  return lower == ".mp3" || lower == ".ogg";
}

std::string WithTrailingSlash(std::string_view path) {
  std::string out(path);
  if (out.empty() || out.back() != '/') out.push_back('/');
  return out;
}

bool IsEnterableFolder(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return access(path.c_str(), X_OK) == 0;
}

std::string ExpandLongPath(std::string_view path) {
  if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/')) {
    return std::string(path);
  }
  std::string home;
  if (const char* env = std::getenv("HOME"); env && *env) {
    home = env;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  } else {
    return std::string(path);
  }
  if (path.size() > 1 && !home.empty() && home.back() == '/') home.pop_back();
  return home + std::string(path.substr(1));
}

Result<void> ListFolder(const std::string& folder, FolderListing& out) {
  out.folders.clear();
  out.files.clear();
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Error::FromErrno(errno);
  DIR* dir = fdopendir(fd);
  if (!dir) {
    const Error error = Error::FromErrno(errno);
    close(fd);
    return error;
  }
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '\0' || IsDotOrDotDot(entry->d_name)) continue;
    switch (TypeOf(fd, entry, true)) {
      case EntryType::Folder:
        out.folders.emplace_back(entry->d_name);
        break;
      case EntryType::File:
        if (IsAudioFileName(entry->d_name)) out.files.emplace_back(entry->d_name);
        break;
      case EntryType::Other:
        break;
    }
  }
  closedir(dir);
  SortNames(out.folders);
  SortNames(out.files);
  return {};
}

Result<void> ListAudioTree(const std::string& folder, FolderListing& out,
                           ListingProgress* progress) {
  auto cancelled = [&] {
    if (!progress || !progress->cancel.load(std::memory_order_relaxed)) return false;
    out.files.clear();
    return true;
  };
  out.folders.clear();
  out.files.clear();
  // Folders still to read, as full paths ending in "/". An explicit stack
  // keeps deep trees off the call stack, and each folder is closed before
  // the next is opened, so depth costs no file descriptors.
  // Every path starts with the folder's own, so each file's sort key is that
  // of its path below the folder: the key of its folder, made once for the
  // folder, and the key of its name.
  struct Pending {
    std::string path;    // ending in "/"
    std::string key;     // the sort key of the path below `folder`
    dev_t parentDevice;  // the device of the folder above; 0 for the root
  };
  std::vector<Pending> pending{{WithTrailingSlash(folder), std::string(), 0}};
  SortKeys keys;
  bool first = true;
  while (!pending.empty()) {
    Pending next = std::move(pending.back());
    pending.pop_back();
    const std::string& base = next.path;
    int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (first ? 0 : O_NOFOLLOW));
    if (fd < 0) {
      if (first) return Error::FromErrno(errno);
      continue;
    }
    struct stat st;
    dev_t device = fstat(fd, &st) == 0 ? st.st_dev : 0;
    // A mount point of a kernel file system is not walked.
    if (device != next.parentDevice && IsPseudoFileSystem(fd)) {
      close(fd);
      first = false;
      continue;
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
      const int error = errno;
      close(fd);
      if (first) return Error::FromErrno(error);
      continue;
    }
    first = false;
    if (progress) progress->folders.fetch_add(1, std::memory_order_relaxed);
    while (const dirent* entry = readdir(dir)) {
      if (cancelled()) {
        closedir(dir);
        return Error::FromErrno(ECANCELED);
      }
      if (entry->d_name[0] == '\0' || IsDotOrDotDot(entry->d_name)) continue;
      switch (TypeOf(fd, entry, false)) {
        case EntryType::Folder: {
          std::string sub = base;
          sub.append(entry->d_name);
          sub.push_back('/');
          std::string subKey = next.key;
          AppendSortKey(entry->d_name, subKey);
          subKey.push_back('/');
          pending.push_back({std::move(sub), std::move(subKey), device});
          break;
        }
        case EntryType::File:
          if (IsAudioFileName(entry->d_name)) {
            std::string path = base;
            path.append(entry->d_name);
            out.files.push_back(std::move(path));
            keys.text.append(next.key);
            AppendSortKey(entry->d_name, keys.text);
            keys.Close();
            if (progress) progress->files.fetch_add(1, std::memory_order_relaxed);
          }
          break;
        case EntryType::Other:
          break;
      }
    }
    closedir(dir);
  }
  if (cancelled()) return Error::FromErrno(ECANCELED);
  SortByKeys(out.files, keys);
  return {};
}

}  // namespace vorel::platform

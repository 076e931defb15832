// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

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
// folders when `followFolderLinks` is false. `type` is the entry's d_type.
enum class EntryType { Other, Folder, File };

EntryType TypeOf(int dirFd, unsigned char type, const char* name, bool followFolderLinks) {
  if (type == DT_REG) return EntryType::File;
  if (type == DT_DIR) {
    // A folder without search permission cannot be entered: left out.
    return faccessat(dirFd, name, X_OK, AT_EACCESS) == 0 ? EntryType::Folder : EntryType::Other;
  }
  if (type != DT_LNK && type != DT_UNKNOWN) return EntryType::Other;
  struct stat st;
  if (type == DT_UNKNOWN) {
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryType::Other;
    if (S_ISREG(st.st_mode)) return EntryType::File;
    if (S_ISDIR(st.st_mode)) {
      return faccessat(dirFd, name, X_OK, AT_EACCESS) == 0 ? EntryType::Folder : EntryType::Other;
    }
    if (!S_ISLNK(st.st_mode)) return EntryType::Other;
  }
  // A symbolic link: a link to a file is a file; a link to a folder is a
  // folder only where links are followed.
  if (fstatat(dirFd, name, &st, 0) != 0) return EntryType::Other;
  if (S_ISREG(st.st_mode)) return EntryType::File;
  if (S_ISDIR(st.st_mode) && followFolderLinks && faccessat(dirFd, name, X_OK, AT_EACCESS) == 0) {
    return EntryType::Folder;
  }
  return EntryType::Other;
}

// Reads the next entries of the open folder `fd` through getdents64 into
// `buffer` (a large one: fewer calls), and calls `each(type, name)` for
// every name but "", "." and ".."; `each` returns false to stop early.
// Returns false at the folder's end, after a read error (which ends the
// entries as their end would) and when `each` stopped.
template <typename Each>
bool ReadEntryBuffer(int fd, std::vector<char>& buffer, Each&& each) {
  const ssize_t got = getdents64(fd, buffer.data(), buffer.size());
  if (got <= 0) return false;
  for (ssize_t at = 0; at < got;) {
    const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + at);
    at += entry->d_reclen;
    if (entry->d_name[0] == '\0' || IsDotOrDotDot(entry->d_name)) continue;
    if (!each(entry->d_type, entry->d_name)) return false;
  }
  return true;
}

// Every entry of the open folder `fd`, as ReadEntryBuffer gives them.
template <typename Each>
void ForEachEntry(int fd, std::vector<char>& buffer, Each&& each) {
  while (ReadEntryBuffer(fd, buffer, each)) {
  }
}

constexpr std::size_t EntryBufferSize = 256 * 1024;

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

// The first eight bytes of a key as one number (zeros past its end):
// comparing two of them decides most comparisons of the keys.
std::uint64_t KeyHead(std::string_view key) {
  std::uint64_t head = 0;
  for (std::size_t b = 0; b < 8; ++b) {
    head <<= 8;
    if (b < key.size()) head |= static_cast<unsigned char>(key[b]);
  }
  return head;
}

struct KeyedIndex {
  std::uint64_t head;
  std::size_t index;
};

// The indexes of `keys` in the order of the keys, ties by `rawLess` of the
// two indexes. Each is sorted as its key's head beside its index: most
// comparisons are decided by the numbers, without reaching into the keys.
// Where the numbers are equal the whole keys decide, so the order is
// exactly that of the keys.
template <typename RawLess>
void OrderByKeys(const SortKeys& keys, std::vector<KeyedIndex>& order, RawLess rawLess) {
  const std::size_t count = keys.offsets.size() - 1;
  order.resize(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = {KeyHead(keys.Key(i)), i};
  std::sort(order.begin(), order.end(), [&](const KeyedIndex& a, const KeyedIndex& b) {
    if (a.head != b.head) return a.head < b.head;
    const int c = keys.Key(a.index).compare(keys.Key(b.index));
    if (c != 0) return c < 0;
    return rawLess(a.index, b.index);
  });
}

// Puts `names` in the order of their keys, ties by the raw bytes.
void SortByKeys(std::vector<std::string>& names, const SortKeys& keys) {
  if (names.size() < 2) return;
  std::vector<KeyedIndex> order;
  OrderByKeys(keys, order, [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (const KeyedIndex& item : order) sorted.push_back(std::move(names[item.index]));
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

std::optional<std::size_t> FindFoldedInOrder(const std::vector<std::string>& sorted,
                                             std::string_view name) {
  const std::string key = ListingSortKey(name);
  const std::string fold = FoldCase(name);
  auto at = std::lower_bound(sorted.begin(), sorted.end(), key,
                             [](const std::string& entry, const std::string& k) {
                               return ListingSortKey(entry) < k;
                             });
  for (; at != sorted.end() && ListingSortKey(*at) == key; ++at) {
    if (FoldCase(*at) == fold) return static_cast<std::size_t>(at - sorted.begin());
  }
  return std::nullopt;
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

FolderReader::FolderReader(FolderReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      names_(std::move(other.names_)),
      seen_(other.seen_) {}

FolderReader& FolderReader::operator=(FolderReader&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    buffer_ = std::move(other.buffer_);
    names_ = std::move(other.names_);
    seen_ = other.seen_;
  }
  return *this;
}

FolderReader::~FolderReader() {
  if (fd_ >= 0) close(fd_);
}

Result<void> FolderReader::Open(const std::string& folder) {
  if (fd_ >= 0) close(fd_);
  names_.folders.clear();
  names_.files.clear();
  seen_ = 0;
  fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return Error::FromErrno(errno);
  buffer_.resize(EntryBufferSize);
  return {};
}

bool FolderReader::Read(std::size_t limit) {
  if (fd_ < 0) return true;
  auto each = [this](unsigned char type, const char* name) {
    ++seen_;
    switch (TypeOf(fd_, type, name, true)) {
      case EntryType::Folder:
        names_.folders.emplace_back(name);
        break;
      case EntryType::File:
        if (IsAudioFileName(name)) names_.files.emplace_back(name);
        break;
      case EntryType::Other:
        break;
    }
    return true;
  };
  while (seen_ <= limit) {
    if (!ReadEntryBuffer(fd_, buffer_, each)) {
      close(fd_);
      fd_ = -1;
      buffer_ = {};
      return true;
    }
  }
  return false;
}

void SortListing(FolderListing& listing) {
  SortNames(listing.folders);
  SortNames(listing.files);
}

Result<void> ListFolder(const std::string& folder, FolderListing& out) {
  FolderReader reader;
  if (Result<void> opened = reader.Open(folder); !opened) {
    out.folders.clear();
    out.files.clear();
    return opened;
  }
  reader.Read(std::numeric_limits<std::size_t>::max());
  out = std::move(reader.Names());
  SortListing(out);
  return {};
}

// The names of one kind, their keys and their order as far as it is known:
// the first `sorted` items of `order` are in their final order, and every
// item after them comes after them.
struct StagedListing::Part {
  std::vector<std::string> names;
  SortKeys keys;
  std::vector<KeyedIndex> order;
  std::size_t sorted = 0;

  explicit Part(std::vector<std::string> unsorted) : names(std::move(unsorted)) {
    keys.offsets.reserve(names.size() + 1);
    for (const std::string& name : names) {
      AppendSortKey(name, keys.text);
      keys.Close();
    }
    order.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) order[i] = {KeyHead(keys.Key(i)), i};
  }

  bool Less(const KeyedIndex& a, const KeyedIndex& b) const {
    if (a.head != b.head) return a.head < b.head;
    const int c = keys.Key(a.index).compare(keys.Key(b.index));
    if (c != 0) return c < 0;
    return names[a.index] < names[b.index];
  }

  void SortFirst(std::size_t count) {
    if (count <= sorted) return;
    auto less = [this](const KeyedIndex& a, const KeyedIndex& b) { return Less(a, b); };
    const auto from = order.begin() + static_cast<std::ptrdiff_t>(sorted);
    if (count >= order.size()) {
      std::sort(from, order.end(), less);
      sorted = order.size();
      return;
    }
    const auto to = order.begin() + static_cast<std::ptrdiff_t>(count);
    std::nth_element(from, to, order.end(), less);
    std::sort(from, to, less);
    sorted = count;
  }

  // The item that folds like `name` and comes first, if any.
  std::optional<std::size_t> FindFolded(std::string_view key, std::string_view fold) const {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Names that fold alike have equal keys: the key is made from the fold.
      if (keys.Key(i) != key || FoldCase(names[i]) != fold) continue;
      if (!best || Less({KeyHead(key), i}, {KeyHead(key), *best})) best = i;
    }
    return best;
  }

  std::optional<std::size_t> PositionOf(std::size_t index) const {
    for (std::size_t p = 0; p < sorted; ++p) {
      if (order[p].index == index) return p;
    }
    return std::nullopt;
  }
};

StagedListing::StagedListing(FolderListing unsorted)
    : folders_(std::make_unique<Part>(std::move(unsorted.folders))),
      files_(std::make_unique<Part>(std::move(unsorted.files))) {}

StagedListing::~StagedListing() = default;

std::size_t StagedListing::Size() const { return folders_->names.size() + files_->names.size(); }

std::size_t StagedListing::SortedRows() const {
  return folders_->sorted < folders_->names.size() ? folders_->sorted
                                                   : folders_->sorted + files_->sorted;
}

void StagedListing::SortFirst(std::size_t count) {
  const std::size_t folders = folders_->names.size();
  folders_->SortFirst(std::min(count, folders));
  if (count > folders) files_->SortFirst(count - folders);
}

void StagedListing::TakeRows(std::size_t from, std::size_t to, FolderListing& rows) {
  const std::size_t folders = folders_->names.size();
  to = std::min(to, SortedRows());
  for (std::size_t row = from; row < to; ++row) {
    if (row < folders) {
      rows.folders.push_back(std::move(folders_->names[folders_->order[row].index]));
    } else {
      rows.files.push_back(std::move(files_->names[files_->order[row - folders].index]));
    }
  }
}

std::optional<StagedListing::Match> StagedListing::FindFolded(std::string_view name) const {
  const std::string key = ListingSortKey(name);
  const std::string fold = FoldCase(name);
  if (std::optional<std::size_t> at = folders_->FindFolded(key, fold)) return Match{true, *at};
  if (std::optional<std::size_t> at = files_->FindFolded(key, fold)) return Match{false, *at};
  return std::nullopt;
}

std::optional<std::size_t> StagedListing::RowOf(const Match& match) const {
  if (match.folder) return folders_->PositionOf(match.index);
  if (folders_->sorted < folders_->names.size()) return std::nullopt;
  const std::optional<std::size_t> at = files_->PositionOf(match.index);
  if (!at) return std::nullopt;
  return folders_->names.size() + *at;
}

namespace {

// One folder of a tree being listed: once read, its audio files and its
// subfolders merged in one order.
//
// Why a tree in order gives the order of the full paths: the key of a full
// path is the key of its folder's path (each folder's key followed by "/")
// followed by the key of its name. Two paths below a folder part at their
// entries in that folder: a file (key: its name's) or a subfolder (key: its
// name's followed by "/"). Where those entry keys differ and the shorter is
// not a subfolder's key at the start of the other's, the entry keys alone
// decide, whatever follows: a file's key at the start of another's ends its
// path. Two files with equal keys are ordered by their names, as their
// paths are. Where two subfolders' keys are equal (names that differ only by
// letter case or leading zeros) or a subfolder's key is the start of another
// entry's, the paths below them may interleave: such a folder has all the
// files below it sorted by their paths instead.
struct TreeFolder {
  struct Entry {
    std::uint32_t offset;  // of the name in `names`
    std::uint32_t size;
    TreeFolder* folder;    // null for an audio file
  };

  std::string path;         // the full path, ending in "/"
  dev_t parentDevice = 0;   // the device of the folder above; 0 for the root
  std::string names;        // the entries' names, back to back
  std::vector<Entry> entries;
  std::vector<std::unique_ptr<TreeFolder>> folders;  // the entries' subfolders
  bool entriesOrderPaths = true;  // see above
  std::size_t files = 0;          // the audio files among the entries
  std::size_t below = 0;          // the audio files of the whole tree below

  std::string_view Name(const Entry& entry) const {
    return std::string_view(names).substr(entry.offset, entry.size);
  }
};

// What each thread of a walk keeps from one folder to the next.
struct WalkScratch {
  std::vector<char> buffer = std::vector<char>(EntryBufferSize);
  SortKeys keys;
  std::vector<KeyedIndex> order;
  std::vector<TreeFolder::Entry> sorted;
};

// Puts a folder's entries in the order of their keys (see TreeFolder).
void SortTreeEntries(TreeFolder& folder, WalkScratch& scratch) {
  std::vector<TreeFolder::Entry>& entries = folder.entries;
  if (entries.size() < 2) return;
  SortKeys& keys = scratch.keys;
  keys.text.clear();
  keys.offsets.assign(1, 0);
  for (const TreeFolder::Entry& entry : entries) {
    AppendSortKey(folder.Name(entry), keys.text);
    if (entry.folder) keys.text.push_back('/');
    keys.Close();
  }
  OrderByKeys(keys, scratch.order, [&](std::size_t a, std::size_t b) {
    return folder.Name(entries[a]) < folder.Name(entries[b]);
  });
  scratch.sorted.clear();
  for (std::size_t i = 0; i < scratch.order.size(); ++i) {
    const std::size_t index = scratch.order[i].index;
    scratch.sorted.push_back(entries[index]);
    if (i > 0 && scratch.sorted[i - 1].folder &&
        keys.Key(index).starts_with(keys.Key(scratch.order[i - 1].index))) {
      folder.entriesOrderPaths = false;
    }
  }
  entries.swap(scratch.sorted);
}

// Reads the folders of a tree on several threads. Each thread takes a
// folder still to read, reads and sorts its entries and hands on its
// subfolders; the walk ends when no folder is left and none is being read.
class TreeWalk {
 public:
  explicit TreeWalk(ListingProgress* progress) : progress_(progress) {}

  // Reads `root` and everything below it. Fails when `root` cannot be
  // opened, or with ECANCELED when the listing was cancelled.
  Result<void> Run(TreeFolder& root) {
    WalkScratch scratch;
    if (Result<void> read = Read(root, scratch, true); !read) return read;
    for (const auto& sub : root.folders) pending_.push_back(sub.get());
    Work(scratch);
    std::vector<std::thread> helpers;
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
      helpers.swap(helpers_);
    }
    for (std::thread& helper : helpers) helper.join();
    if (cancelled_.load(std::memory_order_relaxed) || Cancelled()) return Error::FromErrno(ECANCELED);
    return {};
  }

 private:
  // Threads beside the caller's: started one by one while more folders
  // wait than threads read, so a small tree is read on the caller's alone.
  static unsigned MaxHelpers() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u) - 1;
  }

  bool Cancelled() const {
    return progress_ && progress_->cancel.load(std::memory_order_relaxed);
  }

  void Work(WalkScratch& scratch) {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] {
        return !pending_.empty() || reading_ == 0 || cancelled_.load(std::memory_order_relaxed);
      });
      if (pending_.empty() || cancelled_.load(std::memory_order_relaxed)) {
        changed_.notify_all();
        return;
      }
      TreeFolder* folder = pending_.back();
      pending_.pop_back();
      ++reading_;
      lock.unlock();
      (void)Read(*folder, scratch, false);
      lock.lock();
      --reading_;
      for (const auto& sub : folder->folders) pending_.push_back(sub.get());
      if (pending_.size() > 1 && !ending_ && helpers_.size() < MaxHelpers() &&
          !cancelled_.load(std::memory_order_relaxed)) {
        helpers_.emplace_back([this] {
          WalkScratch own;
          Work(own);
        });
      }
      // A waiting thread for each new folder; all of them at the end.
      if (reading_ == 0 && pending_.empty()) {
        changed_.notify_all();
      } else {
        for (std::size_t i = 0; i < folder->folders.size(); ++i) changed_.notify_one();
      }
    }
  }

  // Reads one folder's entries. A folder below the root that cannot be
  // opened is left out; so is a kernel file system mounted in the tree.
  Result<void> Read(TreeFolder& folder, WalkScratch& scratch, bool isRoot) {
    const int fd = open(folder.path.c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW));
    if (fd < 0) return isRoot ? Result<void>(Error::FromErrno(errno)) : Result<void>();
    struct stat st;
    const dev_t device = fstat(fd, &st) == 0 ? st.st_dev : 0;
    if (device != folder.parentDevice && IsPseudoFileSystem(fd)) {
      close(fd);
      return {};
    }
    if (progress_) progress_->folders.fetch_add(1, std::memory_order_relaxed);
    ForEachEntry(fd, scratch.buffer, [&](unsigned char type, const char* name) {
      if (Cancelled()) {
        cancelled_.store(true, std::memory_order_relaxed);
        return false;
      }
      const EntryType kind = TypeOf(fd, type, name, false);
      if (kind == EntryType::Other || (kind == EntryType::File && !IsAudioFileName(name))) {
        return true;
      }
      const std::size_t size = std::strlen(name);
      TreeFolder::Entry entry{static_cast<std::uint32_t>(folder.names.size()),
                              static_cast<std::uint32_t>(size), nullptr};
      folder.names.append(name, size);
      if (kind == EntryType::Folder) {
        auto sub = std::make_unique<TreeFolder>();
        sub->path.reserve(folder.path.size() + size + 1);
        sub->path.append(folder.path).append(name, size).push_back('/');
        sub->parentDevice = device;
        entry.folder = sub.get();
        folder.folders.push_back(std::move(sub));
      } else {
        ++folder.files;
      }
      folder.entries.push_back(entry);
      return true;
    });
    close(fd);
    SortTreeEntries(folder, scratch);
    if (progress_) progress_->files.fetch_add(folder.files, std::memory_order_relaxed);
    return {};
  }

  ListingProgress* progress_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<TreeFolder*> pending_;  // read by no thread yet
  std::size_t reading_ = 0;           // folders being read now
  std::vector<std::thread> helpers_;
  bool ending_ = false;               // the caller's thread has stopped taking folders
  std::atomic<bool> cancelled_{false};
};

// Every audio file below `top`, sorted by their full paths: for a folder
// whose entries do not order the paths below it.
std::vector<std::string> SortedFilesBelow(const TreeFolder& top) {
  std::vector<std::string> paths;
  SortKeys keys;
  struct Below {
    const TreeFolder* folder;
    std::string key;  // of its path below `top`
  };
  std::vector<Below> stack{{&top, std::string()}};
  while (!stack.empty()) {
    Below below = std::move(stack.back());
    stack.pop_back();
    for (const TreeFolder::Entry& entry : below.folder->entries) {
      const std::string_view name = below.folder->Name(entry);
      if (entry.folder) {
        std::string key = below.key;
        AppendSortKey(name, key);
        key.push_back('/');
        stack.push_back({entry.folder, std::move(key)});
        continue;
      }
      paths.push_back(below.folder->path + std::string(name));
      keys.text.append(below.key);
      AppendSortKey(name, keys.text);
      keys.Close();
    }
  }
  SortByKeys(paths, keys);
  return paths;
}

// One folder's part of the list of every file: from `at` on, the folder's
// own files, with room left for each subfolder's; or, for a folder whose
// entries do not order the paths below it, every file below it sorted.
struct FilesPart {
  const TreeFolder* folder;
  std::size_t at;
};

// Counts the files below every folder (`below`) and gives each folder's
// part, `total` the count of every file. Explicit stacks keep deep trees
// off the call stack.
std::vector<FilesPart> PlanFiles(TreeFolder& root, std::size_t& total) {
  std::vector<TreeFolder*> folders{&root};
  for (std::size_t i = 0; i < folders.size(); ++i) {
    for (const auto& sub : folders[i]->folders) folders.push_back(sub.get());
  }
  // Every subfolder stands after its folder: backwards, each is counted
  // before the folder above it.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    TreeFolder& folder = **it;
    folder.below = folder.files;
    for (const auto& sub : folder.folders) folder.below += sub->below;
  }
  total = root.below;
  std::vector<FilesPart> parts;
  parts.reserve(folders.size());
  std::vector<FilesPart> stack{{&root, 0}};
  while (!stack.empty()) {
    const FilesPart part = stack.back();
    stack.pop_back();
    parts.push_back(part);
    if (!part.folder->entriesOrderPaths) continue;
    std::size_t at = part.at;
    for (const TreeFolder::Entry& entry : part.folder->entries) {
      if (!entry.folder) {
        ++at;
        continue;
      }
      stack.push_back({entry.folder, at});
      at += entry.folder->below;
    }
  }
  return parts;
}

// Writes one folder's part into `files`.
void FillFilesPart(const FilesPart& part, std::vector<std::string>& files) {
  const TreeFolder& folder = *part.folder;
  if (!folder.entriesOrderPaths) {
    std::vector<std::string> sorted = SortedFilesBelow(folder);
    std::move(sorted.begin(), sorted.end(), files.begin() + static_cast<std::ptrdiff_t>(part.at));
    return;
  }
  std::size_t at = part.at;
  for (const TreeFolder::Entry& entry : folder.entries) {
    if (entry.folder) {
      at += entry.folder->below;
      continue;
    }
    std::string& path = files[at++];
    path.reserve(folder.path.size() + entry.size);
    path.append(folder.path).append(folder.Name(entry));
  }
}

// The audio files of the read tree below `root` in the order of their full
// paths. Each folder's part has its place, so a large tree's paths are made
// on several threads.
void MakeTreeFiles(TreeFolder& root, std::vector<std::string>& files) {
  std::size_t total = 0;
  const std::vector<FilesPart> parts = PlanFiles(root, total);
  files.resize(total);
  std::atomic<std::size_t> next{0};
  auto fill = [&] {
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < parts.size();) {
      FillFilesPart(parts[i], files);
    }
  };
  constexpr std::size_t FilesPerThread = 1000;
  const std::size_t helpers = std::min<std::size_t>(
      {total / FilesPerThread, std::clamp(std::thread::hardware_concurrency(), 1u, 8u) - 1u,
       parts.size() - 1});
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) threads.emplace_back(fill);
  fill();
  for (std::thread& thread : threads) thread.join();
}

}  // namespace

Result<void> ListAudioTree(const std::string& folder, FolderListing& out,
                           ListingProgress* progress) {
  out.folders.clear();
  out.files.clear();
  // Every path starts with the folder's own, so the order of the full paths
  // is that of the paths below it.
  TreeFolder root;
  root.path = WithTrailingSlash(folder);
  TreeWalk walk(progress);
  if (Result<void> walked = walk.Run(root); !walked) return walked;
  MakeTreeFiles(root, out.files);
  return {};
}

}  // namespace vorel::platform

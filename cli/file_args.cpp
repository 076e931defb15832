// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/file_args.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "cli/names_io.h"
#include "jobs/batch_job.h"
#include "platform/folder_listing.h"
#include "tags/tag_file.h"
#include "text/utf8.h"

namespace vorel::cli {

namespace {

// What an operand names, by one stat of it; Unknown before it is looked at.
enum class OperandKind : unsigned char { Unknown, Missing, Regular, Folder, Other };

OperandKind KindOfOperand(const std::string& operand) {
  struct stat st {};
  if (::stat(operand.c_str(), &st) != 0) return OperandKind::Missing;
  if (S_ISREG(st.st_mode)) return OperandKind::Regular;
  if (S_ISDIR(st.st_mode)) return OperandKind::Folder;
  return OperandKind::Other;
}

// The kind an entry's type in a folder's listing tells, as a stat of it
// would; Unknown for a symbolic link (stat follows it) and where the file
// system gives no type.
OperandKind KindOfEntryType(unsigned char type) {
  switch (type) {
    case DT_REG: return OperandKind::Regular;
    case DT_DIR: return OperandKind::Folder;
    case DT_FIFO:
    case DT_CHR:
    case DT_BLK:
    case DT_SOCK: return OperandKind::Other;
    default: return OperandKind::Unknown;
  }
}

// Operands named in one folder (a shell's "*" over it): below this many,
// each is looked at by itself.
constexpr std::size_t ListedGroup = 32;

// The kinds of the operands `group` (indexes into `operands`, all named in
// `folder`) from one listing of the folder, when that costs less than a
// stat of each: a listing reads every entry, so a folder much larger than
// the group is not listed. Names the listing does not settle stay Unknown.
void KindsFromListing(const std::string& folder, const std::vector<std::string>& operands,
                      const std::vector<std::size_t>& group, std::vector<OperandKind>& kinds) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  // A folder's size grows with its entries (ext4: about 32 bytes for a
  // short name, a few times that in an indexed folder).
  if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) > group.size() * 1024) {
    ::close(fd);
    return;
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  std::unordered_map<std::string_view, std::size_t> byName;
  byName.reserve(group.size());
  for (const std::size_t i : group) {
    const std::string& operand = operands[i];
    // A name given twice is looked at by itself the second time.
    byName.emplace(std::string_view(operand).substr(operand.rfind('/') + 1), i);
  }
  while (const dirent* entry = ::readdir(dir)) {
    const auto found = byName.find(entry->d_name);
    if (found != byName.end()) kinds[found->second] = KindOfEntryType(entry->d_type);
  }
  ::closedir(dir);
}

// The kind of every operand. Many operands in one folder are settled by a
// listing of it; the rest are looked at one by one, a long list of them on
// several threads, a run of names each, since each look waits on the disk
// when the folder is not in the cache.
std::vector<OperandKind> KindsOfOperands(const std::vector<std::string>& operands) {
  std::vector<OperandKind> kinds(operands.size(), OperandKind::Unknown);
  if (operands.size() >= ListedGroup) {
    std::unordered_map<std::string_view, std::vector<std::size_t>> byFolder;
    for (std::size_t i = 0; i < operands.size(); ++i) {
      const std::string_view operand = operands[i];
      const std::size_t slash = operand.rfind('/');
      // "a.mp3/" names no entry of a listing.
      if (slash + 1 == operand.size()) continue;
      byFolder[slash == std::string_view::npos ? std::string_view(".") : operand.substr(0, slash + 1)]
          .push_back(i);
    }
    for (const auto& [folder, group] : byFolder) {
      if (group.size() >= ListedGroup) KindsFromListing(std::string(folder), operands, group, kinds);
    }
  }
  std::vector<std::size_t> rest;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (kinds[i] == OperandKind::Unknown) rest.push_back(i);
  }
  constexpr std::size_t Run = 64;
  std::atomic<std::size_t> next{0};
  auto look = [&] {
    for (std::size_t first; (first = next.fetch_add(Run)) < rest.size();) {
      const std::size_t end = std::min(first + Run, rest.size());
      for (std::size_t k = first; k < end; ++k) kinds[rest[k]] = KindOfOperand(operands[rest[k]]);
    }
  };
  const std::size_t runs = (rest.size() + Run - 1) / Run;
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::thread> helpers;
  try {
    for (unsigned t = 1; t < threads && t < runs; ++t) helpers.emplace_back(look);
  } catch (const std::system_error&) {
    // Fewer threads: this one looks with those that started.
  }
  look();
  for (std::thread& t : helpers) t.join();
  return kinds;
}

}  // namespace

void ExpandPathArguments(const std::vector<std::string>& operands, bool recursive,
                         std::vector<std::string>& files, Reporter& reporter) {
  const std::vector<OperandKind> kinds = KindsOfOperands(operands);
  files.reserve(files.size() + operands.size());
  for (std::size_t i = 0; i < operands.size(); ++i) {
    const std::string& operand = operands[i];
    const OperandKind kind = kinds[i];
    if (kind == OperandKind::Missing || kind == OperandKind::Regular) {
      // notes.txt or cover.png given by name (a shell's "*") is no audio
      // file: neither tags nor a new name go into it.
      if (!platform::IsAudioFileName(operand)) {
        reporter.Fail("cannot open", operand, jobs::NotAudioFile);
        continue;
      }
      files.push_back(operand);
      continue;
    }
    if (kind == OperandKind::Other) {
      // A device, a pipe or a socket is no audio file; opening a pipe would
      // wait forever, and a rewrite would put a file in the place of a device.
      reporter.Fail("cannot open", operand, "not a regular file");
      continue;
    }
    platform::FolderListing listing;
    const Result<void> listed = recursive ? platform::ListAudioTree(operand, listing)
                                          : platform::ListFolder(operand, listing);
    if (!listed) {
      reporter.Fail("cannot list", operand, listed.error().Text());
      continue;
    }
    if (recursive) {
      for (std::string& path : listing.files) files.push_back(std::move(path));
    } else {
      const std::string base = platform::WithTrailingSlash(operand);
      for (const std::string& name : listing.files) files.push_back(base + name);
    }
  }
}

// CollectFiles also asks for "recursive", which is not added here; a command that takes it lists
// it among its own options.
std::vector<OptionSpec> WithFileOptions(std::span<const OptionSpec> own) {
  std::vector<OptionSpec> all(own.begin(), own.end());
  all.push_back({"files-from", 1, false, 0});
  all.push_back({"null", 0, false, '0'});
  all.push_back({"quiet", 0, false, 'q'});
  all.push_back({"verbose", 0, false, 'v'});
  all.push_back({"keep-mtime", 0, false, 0});
  all.push_back({"padding", 1, false, 0});
  return all;
}

std::vector<std::string> SplitFileList(std::string_view text, bool nulSeparated) {
  std::vector<std::string> out;
  const char separator = nulSeparated ? '\0' : '\n';
  std::size_t start = 0;
  // With `<=` a text that ends in a separator gets one more round: for "a\n" start is 2, the entry
  // is empty and skipped, and start becomes 3, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view entry = text.substr(start, end - start);
    // In NUL mode a CR can be part of a file name, so it stays.
    if (!nulSeparated && entry.ends_with('\r')) entry.remove_suffix(1);
    if (!entry.empty()) out.emplace_back(entry);
    start = end + 1;
  }
  return out;
}

bool CollectFiles(const ParsedArgs& parsed, std::vector<std::string>& files, Reporter& reporter,
                  std::string& error, tags::TagWriteOptions* writes) {
  if (parsed.Has("quiet") && parsed.Has("verbose")) {
    error = "--quiet and --verbose exclude each other";
    return false;
  }
  tags::TagWriteOptions writeOptions = writes != nullptr ? *writes : tags::TagWriteOptions{};
  writeOptions.keepMtime = parsed.Has("keep-mtime");
  if (auto padding = parsed.Value("padding")) {
    std::uint32_t bytes = 0;
    if (!ParseUnsigned(*padding, bytes) || bytes > MaxPadding) {
      error = "--padding takes a number of bytes from 0 to " + std::to_string(MaxPadding);
      return false;
    }
    writeOptions.padding = bytes;
  }
  if (writes != nullptr) *writes = writeOptions;
  reporter.SetVerbosity(parsed.Has("quiet") ? Verbosity::Quiet
                        : parsed.Has("verbose") ? Verbosity::Verbose
                                                : Verbosity::Normal);
  std::vector<std::string> operands = parsed.operands;
  if (auto list = parsed.Value("files-from")) {
    const Result<std::string> text = ReadNamesInput(*list);
    if (!text) {
      error = "cannot read --files-from '" + DisplayPath(*list) + "': " + text.error().Text();
      return false;
    }
    for (std::string& path : SplitFileList(*text, parsed.Has("null"))) {
      operands.push_back(std::move(path));
    }
  } else if (parsed.Has("null")) {
    error = "--null applies to --files-from";
    return false;
  }
  if (operands.empty()) {
    error = "no PATH given";
    return false;
  }
  ExpandPathArguments(operands, parsed.Has("recursive"), files, reporter);
  return true;
}

bool CheckUtf8Argument(std::string_view what, std::string_view text, std::string& error) {
  if (text::IsValidUtf8(text)) return true;
  error = std::string(what) + " is not valid UTF-8: '" + DisplayPath(text) +
          "' (a text must be typed as text, not as the bytes of another code page)";
  return false;
}

}  // namespace vorel::cli

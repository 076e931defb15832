// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <unordered_map>
#include <utility>
#include <mutex>
#include <optional>
#include <string>

#include "base/error.h"
#include "jobs/masks.h"
#include "tags/eight_bit.h"

namespace vorel::jobs {

// The six main fields, by index: 0 track, 1 title, 2 artist, 3 album,
// 4 year, 5 comment (the placeholders "%0" to "%5").
inline constexpr std::size_t MainFieldCount = 6;
using NameFields = std::array<std::optional<std::string>, MainFieldCount>;

// The ID3v2 slot (tags::FrameSlot) of each of the six fields: TRCK, TIT2,
// TPE1, TALB, TYER, COMM.
inline constexpr std::array<std::size_t, MainFieldCount> MainFieldSlots = {3, 0, 1, 2, 4, 6};

// What the previews need of one file's tags.
struct FileTagFields {
  bool v2Loaded = false;  // the ID3v2 part below was read
  bool v2Usable = false;  // the read succeeded and the file has an ID3v2 header
  std::uint8_t v2Version = 0;  // its major version (2, 3, 4) when usable, else 0
  NameFields v2;          // the ID3v2 texts of the six fields, as read
  bool v1Loaded = false;
  bool v1Present = false;  // the file has an ID3v1 block
  std::uint32_t v1Track = 0;
  std::array<std::string, MainFieldCount - 1> v1Texts;  // title ... comment
  // Why a tag could not be read (not "the file has no such tag"); the
  // fields are then empty, and a name must not be built from them.
  Error readError;
};

// The file's values of the six fields by `source`: the ID3v2 texts that are
// not empty; then, for V1 and V2AndV1, the ID3v1 tag fills what is still
// missing (the track when above 0, written with two digits at least; the
// texts when not empty). Any other source gives no values.
NameFields FileValues(const FileTagFields& fields, TagSource source);

// Reads the tags that `source` needs from the file under `options`. No cache.
FileTagFields ReadFileTagFields(const std::string& path, TagSource source,
                                const tags::ReadOptions& options);

// What was read from each file, so that a preview run over unchanged files
// reads no file again. An entry belongs to a file by its device and inode
// and is used only while the file's size, modification time and status
// change time are those of the read; a file changed within the last
// `racyMargin` seconds is not kept, because a later change could carry the
// same time stamps. An entry answers only reads under the options it was
// read with. Safe to use from two threads.
//
// The program's edge owns one (the window, a vorel-cli run) and hands it to
// the previews and the steps with the read options (TagReading).
class TagCache {
 public:
  // Stats the file, then answers from the entry or reads the file.
  FileTagFields Load(const std::string& path, TagSource source, const tags::ReadOptions& options);
  // FileValues(Load(path, source, options), source), without copying the
  // entry whole. `why`, when given, receives the reason when the file cannot
  // be examined (it vanished, or it is no regular file); the values are then
  // empty.
  NameFields LoadValues(const std::string& path, TagSource source, const tags::ReadOptions& options,
                        Error* why = nullptr);

  // Drops the entry of the file at `path` (the core calls it before it
  // rewrites a file; a rewrite through a temporary file gives a new inode).
  void Forget(const std::string& path);
  void Clear();

  std::size_t Size() const;
  // Files read so far (answers not taken from an entry).
  std::uint64_t FileReads() const;
  void SetRacyMargin(std::time_t seconds);

 private:
  struct Key {
    std::uint64_t size = 0;
    std::int64_t mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    bool operator==(const Key&) const = default;
  };
  struct Entry {
    Key key;
    tags::ReadOptions options;
    FileTagFields fields;
  };
  using Id = std::pair<std::uint64_t, std::uint64_t>;  // device, inode
  struct IdHash {
    std::size_t operator()(const Id& id) const noexcept {
      return std::hash<std::uint64_t>{}(id.first * 0x9E3779B97F4A7C15ull ^ id.second);
    }
  };

  // Finds a current entry holding what `source` needs; else reads the file
  // and keeps what was read when the file is old enough. `use` sees a kept
  // entry's fields under the lock, and fields read just now outside it.
  template <typename Use>
  void With(const std::string& path, TagSource source, const tags::ReadOptions& options,
            Error* why, Use use);
  // A path that names no regular file (or none at all): read for what it
  // says, never kept.
  template <typename Use>
  void WithoutEntry(const std::string& path, TagSource source, const tags::ReadOptions& options,
                    Use& use);
  // Gives `use` the entry of the file when it is current and holds what is
  // needed; else counts a read, and `partial` takes a current entry that
  // holds only a part. `margin` takes the racy margin under the same lock.
  template <typename Use>
  bool UseEntry(const Id& id, const Key& key, const tags::ReadOptions& options, bool needV2,
                bool needV1, std::optional<FileTagFields>& partial, std::time_t& margin, Use& use);
  // Keeps what was read under `key` unless the file changed too recently
  // for its time stamps to tell a later change.
  void Keep(const Id& id, const Key& key, std::time_t margin, const tags::ReadOptions& options,
            FileTagFields fields);

  mutable std::mutex mutex_;
  std::unordered_map<Id, Entry, IdHash> entries_;
  std::uint64_t reads_ = 0;
  std::time_t racyMargin_ = 2;  // a 2-second time stamp (FAT) still tells a later change
};

// How the previews and the steps read tags: the read options of the
// program's edge and the cache it owns, which the steps also tell of the
// files they change.
struct TagReading {
  tags::ReadOptions options;
  TagCache& cache;
};

}  // namespace vorel::jobs

// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/tag_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "jobs/tag_edit.h"
#include "tags/file_reader.h"
#include "tags/tag_v1.h"
#include "tags/tag_v2.h"

namespace vorel::jobs {
namespace {

// Reads the six main fields from a file's ID3v2 and ID3v1 tags and keeps them in memory by device
// and inode. A cached read runs through With: stat the path, look for a current entry, read the
// parts still missing, hand the fields to the caller's function, then store them. The mutex guards
// the entries, the read counter and the margin, but is not held while a file is read, so two
// threads may read the same file and the later store replaces the earlier. The assertion ties the
// bare slot numbers to their names, because the code below pairs fields with texts by index alone.
static_assert(MainFieldSlots[0] == tags::SlotTrack && MainFieldSlots[1] == tags::SlotTitle &&
              MainFieldSlots[2] == tags::SlotArtist && MainFieldSlots[3] == tags::SlotAlbum &&
              MainFieldSlots[4] == tags::SlotYear && MainFieldSlots[5] == tags::SlotComment);

// Bounds the memory of a cache that sees ever new files; a full cache
// starts afresh.
constexpr std::size_t MaxEntries = 200000;

bool NeedsV2(TagSource source) {
  return source == TagSource::V2 || source == TagSource::V2AndV1;
}
bool NeedsV1(TagSource source) {
  return source == TagSource::V1 || source == TagSource::V2AndV1;
}

// Why a path that `stat` answered for (`statOk`) is no file to read tags from.
void NoteUnreadable(bool statOk, const struct stat& st, Error* why) {
  if (!why) return;
  // Uses the errno left by the caller's stat, so no call that may change errno can come between
  // the two.
  if (!statOk) *why = Error::FromErrno(errno);
  else if (S_ISDIR(st.st_mode)) *why = Error::FromErrno(EISDIR);
  else *why = Error::Message("not a regular file");
}

void LoadV2(tags::FileReader& file, const tags::ReadOptions& options, FileTagFields& out) {
  Result<tags::TagV2> read = ReadTagV2ForWrite(file, options);
  const bool ok = read.ok();
  // The first error stays: when both tags fail, the ID3v2 reason is the one reported.
  if (!ok && out.readError.empty()) {
    // An empty readError means success to the callers, so a failure without a reason of its own
    // must get some text.
    out.readError = read.error().empty() ? Error::Message("cannot read the tags") : read.error();
  }
  const tags::TagV2 tag = ok ? std::move(*read) : tags::TagV2{};
  // Set after a failed read too; it says the part was tried, and v2Usable says whether it gave
  // anything.
  out.v2Loaded = true;
  out.v2Usable = ok && tag.present;
  out.v2Version = out.v2Usable ? tag.version : 0;
  for (std::size_t i = 0; i < MainFieldCount; ++i)
    out.v2[i] = out.v2Usable ? tag.text[MainFieldSlots[i]] : std::nullopt;
}

void LoadV1(tags::FileReader& file, const tags::ReadOptions& options, FileTagFields& out) {
  tags::TagV1 tag;
  tags::ClearTagV1(tag);
  // A file without a block (or shorter than one) is no failure.
  const Result<void> read = tags::ReadTagV1(tag, file, options);
  if (!read && read.error().code() != Error::Code::NoTagV1 && out.readError.empty()) {
    out.readError = read.error().empty() ? Error::Message("cannot read the tags") : read.error();
  }
  out.v1Loaded = true;
  out.v1Present = tag.present;
  out.v1Track = tag.present ? tag.track : 0;
  // Same order as fields 1 to 5, so texts[i] belongs to field i + 1; the track is kept apart as a
  // number.
  const std::string* texts[] = {&tag.title, &tag.artist, &tag.album, &tag.year, &tag.comment};
  for (std::size_t i = 0; i < out.v1Texts.size(); ++i)
    out.v1Texts[i] = tag.present ? *texts[i] : std::string();
}

// The parts asked for, from one open of the file.
void LoadParts(const std::string& path, bool v2, bool v1, const tags::ReadOptions& options,
               FileTagFields& out) {
  if (!v2 && !v1) return;
  tags::FileReader file;
  if (const Result<void> opened = file.Open(path); !opened) {
    if (out.readError.empty()) {
      out.readError = opened.error().empty() ? Error::Message("cannot read the tags") : opened.error();
    }
    // Parts that could not be read count as loaded, with readError giving the reason; the "or"
    // keeps the flag of a part loaded earlier.
    out.v2Loaded = out.v2Loaded || v2;
    out.v1Loaded = out.v1Loaded || v1;
    return;
  }
  if (v2) LoadV2(file, options, out);
  if (v1) LoadV1(file, options, out);
}

}  // namespace

// ID3v2 goes first and ID3v1 only fills gaps. Under V2AndV1, an ID3v2 title "A" without a track
// and an ID3v1 tag with track 7 and title "B" give "07" and "A".
NameFields FileValues(const FileTagFields& fields, TagSource source) {
  NameFields values;
  if (NeedsV2(source) && fields.v2Usable) {
    for (std::size_t i = 0; i < MainFieldCount; ++i)
      if (fields.v2[i] && !fields.v2[i]->empty()) values[i] = fields.v2[i];
  }
  if (NeedsV1(source) && fields.v1Present) {
    if (!values[0] && fields.v1Track > 0) {
      char number[16];
      std::snprintf(number, sizeof number, "%02u", static_cast<unsigned>(fields.v1Track & 0xFF));
      values[0] = number;
    }
    for (std::size_t i = 1; i < MainFieldCount; ++i)
      if (!values[i] && !fields.v1Texts[i - 1].empty()) values[i] = fields.v1Texts[i - 1];
  }
  return values;
}

FileTagFields ReadFileTagFields(const std::string& path, TagSource source,
                                const tags::ReadOptions& options) {
  FileTagFields out;
  LoadParts(path, NeedsV2(source), NeedsV1(source), options, out);
  return out;
}

template <typename Use>
void TagCache::WithoutEntry(const std::string& path, TagSource source,
                            const tags::ReadOptions& options, Use& use) {
  {
    // The lock ends with this block, before the slow file read.
    std::lock_guard lock(mutex_);
    ++reads_;
  }
  const FileTagFields fields = ReadFileTagFields(path, source, options);
  const FileTagFields none;
  use(fields.readError.empty() ? fields : none);
}

// Returns true once `use` has run on the held entry. That happens under the lock, and std::mutex
// is not recursive, so `use` must not call back into the cache.
template <typename Use>
bool TagCache::UseEntry(const Id& id, const Key& key, const tags::ReadOptions& options,
                        bool needV2, bool needV1, std::optional<FileTagFields>& partial,
                        std::time_t& margin, Use& use) {
  std::lock_guard lock(mutex_);
  margin = racyMargin_;
  auto it = entries_.find(id);
  if (it != entries_.end() && it->second.key == key && it->second.options == options) {
    const FileTagFields& held = it->second.fields;
    if ((!needV2 || held.v2Loaded) && (!needV1 || held.v1Loaded)) {
      use(held);
      return true;
    }
    // Copied, because another thread may replace or erase the entry once the lock is released. An
    // entry read for V1 and now asked for V2AndV1 brings its ID3v1 part along, and only ID3v2 is
    // read.
    partial = held;  // read only the part still missing
  }
  ++reads_;
  return false;
}

void TagCache::Keep(const Id& id, const Key& key, std::time_t margin,
                    const tags::ReadOptions& options, FileTagFields fields) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // The later of the two times counts, since a program can set the modification time back while
  // the status change time still moves on. With a margin of 2 and a newest stamp of 100, a file is
  // not kept at 101 but is at 102; a stamp in the future is not kept either.
  const std::int64_t newest = std::max(key.mtimeSec, key.ctimeSec);
  // A change within the same tick as the last one could leave every time
  // stamp as it is; such a recent file is read again next time.
  if (now.tv_sec - newest < margin) return;

  std::lock_guard lock(mutex_);
  // Replacing an entry does not grow the map, so only a new file empties a full cache.
  if (entries_.size() >= MaxEntries && !entries_.count(id)) entries_.clear();
  entries_[id] = Entry{key, options, std::move(fields)};
}

template <typename Use>
void TagCache::With(const std::string& path, TagSource source, const tags::ReadOptions& options,
                    Error* why, Use use) {
  const bool needV2 = NeedsV2(source), needV1 = NeedsV1(source);
  struct stat st{};
  const bool statOk = ::stat(path.c_str(), &st) == 0;
  if (!statOk || !S_ISREG(st.st_mode)) {
    NoteUnreadable(statOk, st, why);
    WithoutEntry(path, source, options, use);
    return;
  }
  const Id id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  const Key key{static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
                st.st_ctim.tv_sec, st.st_ctim.tv_nsec};

  std::optional<FileTagFields> partial;
  std::time_t margin;
  if (UseEntry(id, key, options, needV2, needV1, partial, margin, use)) return;
  // The loaded flags of a partial entry tell LoadParts what to skip; without one both are false
  // and each needed part is read.
  FileTagFields fields = partial ? std::move(*partial) : FileTagFields();
  // The key was taken before the read, so what is read is at least as new
  // as the key says; a change after it moves the time stamps on.
  LoadParts(path, needV2 && !fields.v2Loaded, needV1 && !fields.v1Loaded, options, fields);
  if (!fields.readError.empty()) {
    if (why) *why = fields.readError;
    // One failed part withholds the other too, so no name is built from half of the tags.
    const FileTagFields none;
    use(none);
    return;  // not kept: the next run tries again
  }
  // Must come before Keep, which takes the fields by move.
  use(fields);
  Keep(id, key, margin, options, std::move(fields));
}

// Passes no `why`, and a failed read hands over blank fields, so the caller sees an empty result
// with readError empty as well.
FileTagFields TagCache::Load(const std::string& path, TagSource source,
                             const tags::ReadOptions& options) {
  FileTagFields out;
  if (!NeedsV2(source) && !NeedsV1(source)) return out;
  With(path, source, options, nullptr, [&](const FileTagFields& f) { out = f; });
  return out;
}

NameFields TagCache::LoadValues(const std::string& path, TagSource source,
                                const tags::ReadOptions& options, Error* why) {
  NameFields out;
  if (!NeedsV2(source) && !NeedsV1(source)) {
    // No tag is read, but a caller who asks still learns that the file is gone.
    if (why) {
      struct stat st{};
      const bool statOk = ::stat(path.c_str(), &st) == 0;
      if (!statOk || !S_ISREG(st.st_mode)) NoteUnreadable(statOk, st, why);
    }
    return out;
  }
  // On a hit the values are picked straight from the held entry under the lock, which spares
  // copying all its fields.
  With(path, source, options, why, [&](const FileTagFields& f) { out = FileValues(f, source); });
  return out;
}

// Finds the entry through the inode the path has now, so it must run before the file is replaced
// or removed; when stat fails, nothing is dropped.
void TagCache::Forget(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return;
  std::lock_guard lock(mutex_);
  entries_.erase(Id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
}

// The read counter is left as it is and goes on counting.
void TagCache::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

std::size_t TagCache::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::uint64_t TagCache::FileReads() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

// Applies to lookups from now on: a read under way keeps the margin it took in UseEntry, and
// entries already held stay.
void TagCache::SetRacyMargin(std::time_t seconds) {
  std::lock_guard lock(mutex_);
  racyMargin_ = seconds;
}

}  // namespace vorel::jobs

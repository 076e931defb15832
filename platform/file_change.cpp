// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_change.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/file_io.h"
#include "platform/journal.h"
#include "platform/safe_replace.h"

namespace vorel::platform {

namespace {


constexpr std::size_t CopyBuffer = std::size_t{1} << 20;

Result<void> ReadExactly(int fd, std::string& out, std::uint64_t count, std::uint64_t offset) {
  out.resize(static_cast<std::size_t>(count));
  std::size_t got = 0;
  if (Result<void> read = ReadAt(fd, out.data(), out.size(), offset, got); !read) return read;
  if (got != out.size()) return Error::Of(Error::Code::ChangedByAnotherProgram);
  return {};
}

// The piece of `now` (at `offset` in the file) that differs from `wanted`,
// of the same length; nothing when they are equal.
void AddOverwrite(std::vector<Region>& regions, std::uint64_t offset, std::string_view now,
                  std::string_view wanted) {
  std::size_t first = 0;
  while (first < now.size() && now[first] == wanted[first]) ++first;
  if (first == now.size()) return;
  std::size_t last = now.size();
  while (now[last - 1] == wanted[last - 1]) --last;
  regions.push_back({offset + first, std::string(now.substr(first, last - first)),
                     std::string(wanted.substr(first, last - first))});
}

// The journal's own errors say that they are the journal's; a full disk
// under the file is named.
Result<void> Named(Result<void> applied, const LockedFile& file) {
  if (applied || !applied.error().Context().empty()) return applied;
  return NameFullDisk(applied.error(), file.path());
}

// The ends ReplaceEnds puts in: `head` over the first `headLength` bytes of
// a file of `size` bytes, `tail` over its last `tailLength`.
struct Ends {
  std::uint64_t headLength;
  std::string_view head;
  std::uint64_t tailLength;
  std::string_view tail;
  std::uint64_t size;

  std::uint64_t TailOffset() const { return size - tailLength; }
  // The head keeps its length, and the tail is overwritten, cut off or
  // appended: the bytes between stay where they are.
  bool FitInPlace() const {
    return head.size() == headLength && (tail.size() == tailLength || tail.empty() || tailLength == 0);
  }
};

// In place under the journal (in `batch`, if any): the bytes of the ends
// that change.
Result<void> OverwriteEnds(LockedFile& file, const Ends& ends, bool keepMtime, Journal& journal,
                           WriteBatch* batch) {
  const std::uint64_t tailOffset = ends.TailOffset();
  InPlaceChange change;
  change.keepMtime = keepMtime;
  change.newSize = ends.size;
  std::string now;
  if (Result<void> read = ReadExactly(file.fd(), now, ends.headLength, 0); !read) return read;
  AddOverwrite(change.regions, 0, now, ends.head);
  if (Result<void> read = ReadExactly(file.fd(), now, ends.tailLength, tailOffset); !read) {
    return read;
  }
  if (ends.tail.size() == ends.tailLength) {
    AddOverwrite(change.regions, tailOffset, now, ends.tail);
  } else if (ends.tail.empty()) {
    change.regions.push_back({tailOffset, std::move(now), {}});
    change.newSize = tailOffset;
  } else {
    change.regions.push_back({ends.size, {}, std::string(ends.tail)});
    change.newSize = ends.size + ends.tail.size();
  }
  if (change.regions.empty()) return {};
  return Named(journal.ApplyInPlace(file, std::move(change), batch), file);
}

// The bytes [from, to) of the file into `out`, a megabyte at most at a time.
Result<void> CopyBetween(int fd, FileSink& out, std::uint64_t from, std::uint64_t to) {
  std::vector<char> buffer(
      static_cast<std::size_t>(std::clamp<std::uint64_t>(to - from, 1, CopyBuffer)));
  for (std::uint64_t offset = from; offset < to;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), to - offset));
    std::size_t got = 0;
    if (Result<void> read = ReadAt(fd, buffer.data(), want, offset, got); !read) return read;
    if (got == 0) return Error::Of(Error::Code::ChangedByAnotherProgram);
    if (Result<void> written = out.Write(std::string_view(buffer.data(), got)); !written) {
      return written;
    }
    offset += got;
  }
  return {};
}

// A rewrite through a temporary: the new head, the middle as it is, the new
// tail. With a journal (none: nullptr) the temporary's name is noted in it
// until the rewrite is done. Where a new file could not stand in for the
// old one, `identityLost` says why.
Result<void> RewriteWithEnds(LockedFile& file, const Ends& ends, bool keepMtime, Journal* journal,
                             Error& identityLost) {
  std::vector<std::uint64_t> notes;
  ReplaceOptions replace;
  replace.keepMtime = keepMtime;
  if (journal != nullptr) {
    const FileIdentity target = file.identity();
    const std::uint32_t owner = file.uid();
    replace.naming = [&notes, journal, target, owner](const std::string& folder,
                                                       const std::string& name) {
      notes.push_back(journal->NoteTemporary(target, folder, name, owner));
    };
    replace.named_done = [&notes, journal] {
      for (std::uint64_t n : notes) journal->Done(n);
      notes.clear();
    };
  }
  replace.identityLost = &identityLost;
  const int fd = file.fd();
  return ReplaceLockedFile(
      file,
      [&](FileSink& out) -> Result<void> {
        if (Result<void> written = out.Write(ends.head); !written) return written;
        if (Result<void> copied = CopyBetween(fd, out, ends.headLength, ends.TailOffset()); !copied) {
          return copied;
        }
        return out.Write(ends.tail);
      },
      replace);
}

// The whole file changed in place under the journal, as the rewrite would
// have left it; `identityLost` says why it was not rewritten.
Result<void> OverwriteWhole(LockedFile& file, const Ends& ends, bool keepMtime,
                            const Error& identityLost, Journal& journal) {
  if (ends.size > MaxInPlaceBytes) {
    return Error::Message("rewriting it in place needs more than the " +
                          std::to_string(MaxInPlaceBytes >> 20) + " MiB the journal holds of one file")
        .In(identityLost.Text());
  }
  std::string before;
  if (Result<void> read = ReadExactly(file.fd(), before, ends.size, 0); !read) return read;
  std::string after(ends.head);
  after.append(before, static_cast<std::size_t>(ends.headLength),
               static_cast<std::size_t>(ends.TailOffset() - ends.headLength));
  after += ends.tail;
  InPlaceChange change;
  change.keepMtime = keepMtime;
  change.newSize = after.size();
  // The bytes past the common length are appended or cut off at the end.
  const std::size_t common = std::min(before.size(), after.size());
  Region end{common, before.substr(common), after.substr(common)};
  AddOverwrite(change.regions, 0, std::string_view(before).substr(0, common),
               std::string_view(after).substr(0, common));
  if (!end.before.empty() || !end.after.empty()) change.regions.push_back(std::move(end));
  if (change.regions.empty()) return {};
  return Named(journal.ApplyInPlace(file, std::move(change)), file);
}

}  // namespace

std::uint64_t ContentHash(std::string_view bytes) {
  // Four lanes of 64-bit words, 32 bytes a step, mixed at the end, so that
  // a cover of a few hundred kilobytes costs a few microseconds. It tells
  // torn or foreign bytes apart; it is no defence against forgery (the
  // folder that holds the record is the user's own).
  constexpr std::uint64_t K1 = 0x9E3779B97F4A7C15ull, K2 = 0xC2B2AE3D27D4EB4Full;
  auto rotl = [](std::uint64_t v, int r) { return (v << r) | (v >> (64 - r)); };
  auto mix = [](std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
  };
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  std::uint64_t lane[4] = {K1 + K2, K2, 0, 0 - K1};
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    for (int l = 0; l < 4; ++l) {
      std::uint64_t word = 0;
      std::memcpy(&word, p + i + 8 * l, 8);
      lane[l] = rotl(lane[l] + word * K2, 31) * K1;
    }
  }
  std::uint64_t h = n * K1;
  for (std::uint64_t v : lane) h = rotl(h ^ mix(v), 27) * K1 + K2;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p + i, 8);
    h = rotl(h ^ (word * K2), 27) * K1 + K2;
  }
  std::uint64_t tail = 0;
  for (int shift = 0; i < n; ++i, shift += 8) tail |= std::uint64_t{static_cast<unsigned char>(p[i])} << shift;
  return mix(h ^ (tail * K2));
}

Result<void> ReplaceEnds(LockedFile& file, std::uint64_t headLength, std::string_view head,
                         std::uint64_t tailLength, std::string_view tail, bool keepMtime,
                         Journal& journal, WriteBatch* batch) {
  const std::uint64_t size = file.identity().size;
  if (headLength > size || tailLength > size - headLength) {
    return Error::Of(Error::Code::ChangedByAnotherProgram);
  }
  if (!file.writable()) return file.notWritableWhy();
  const Ends ends{headLength, head, tailLength, tail, size};

  if (ends.FitInPlace()) {
    const Result<void> usable = journal.Usable();
    if (!usable && !journal.Unavailable()) return usable.error().In("cannot write the journal");
    if (usable) return OverwriteEnds(file, ends, keepMtime, journal, batch);
  }

  const Result<void> usable = journal.Usable();
  Error identityLost;
  const Result<void> replaced =
      RewriteWithEnds(file, ends, keepMtime, usable ? &journal : nullptr, identityLost);
  if (replaced || identityLost.empty()) {
    file.Close();
    return replaced;
  }
  // A file that a new one cannot stand in for (several names, an owner or
  // attributes a new file cannot get) is changed itself, under the journal.
  if (!usable) return usable.error().In("rewriting it in place needs the journal");
  return OverwriteWhole(file, ends, keepMtime, identityLost, journal);
}

}  // namespace vorel::platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a writer is about to do to a file's content, told to whoever keeps
// the before states (the undo record), and the way back: a file's first and
// last bytes put back the same safe ways the writers use.
//
// A tag lives at the ends of its file: the ID3v2 tag (and its padding) is
// the head, the ID3v1 block the tail, and the audio between them is never
// changed. A Vorbis comment is in the head too (the first Ogg pages). So one
// change of a file's tags is the head and the tail before and after; the
// middle is the same bytes in both.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/locked_file.h"

namespace vorel::platform {

class Journal;
class WriteBatch;

struct FileChange {
  const LockedFile* file = nullptr;  // locked, as read
  std::string_view headBefore, headAfter;
  std::string_view tailBefore, tailAfter;
};

// Told of each change a writer is about to make; the caller of the writes
// hands it to them (tags::TagWriteContext::observer), and a writer gathers
// the bytes before and after only when it has one.
class ChangeObserver {
 public:
  virtual void Changing(const FileChange& change) = 0;
  // A change that cannot be told as ends before and after (an Ogg stream
  // whose later pages are renumbered): it cannot be put back.
  virtual void NotKept(const LockedFile& file, const Error& why) = 0;

 protected:
  ~ChangeObserver() = default;
};

// Replaces the first `headLength` bytes of the locked file by `head` and its
// last `tailLength` bytes by `tail`, the bytes between staying: in place
// under the journal when the head keeps its length (the tail may be cut off
// or appended), else by a rewrite of the whole file through a temporary.
// The file must still be as it was read; an error leaves it as it was.
// With `batch` (of `journal`), a write in place goes into it.
Result<void> ReplaceEnds(LockedFile& file, std::uint64_t headLength, std::string_view head,
                         std::uint64_t tailLength, std::string_view tail, bool keepMtime,
                         Journal& journal, WriteBatch* batch = nullptr);

// A 64-bit hash of bytes, to tell the content a run left from any other.
std::uint64_t ContentHash(std::string_view bytes);

}  // namespace vorel::platform

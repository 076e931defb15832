// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How tags are written, as values: the program's edge (the window's
// settings, vorel-cli's options) fills them and hands them to each job and
// each write; nothing here is kept by the process.

#include <cstdint>

#include "vorel_defaults.h"

namespace vorel::platform {
class ChangeObserver;
class Journal;
class WriteBatch;
}  // namespace vorel::platform

namespace vorel::tags {

// How the writer puts a slot text that is not all ASCII into its frame (an
// all-ASCII text always goes under encoding 0).
enum class V2TextForm : std::uint8_t {
  Unicode = 0,     // encoding 1, UTF-16 with byte-order mark: every reader shows it
  OldPlayers = 1,  // code page 1251 under encoding 0 where every character fits, else
                   // encoding 1: for players that read only 8-bit text
};

// Which version the writer gives a tag: Keep writes a version 4 tag as
// version 4 and any other (version 2 and 3, a new tag) as version 3; V23
// and V24 convert to that version.
enum class V2Version : std::uint8_t { Keep = 0, V23 = 1, V24 = 2 };

// The padding behind the frames of a rewritten tag unless one is chosen.
inline constexpr std::uint64_t DefaultTagPadding = VOREL_DEFAULT_TAG_PADDING;

struct TagWriteOptions {
  V2Version version = V2Version::Keep;
  V2TextForm textForm = V2TextForm::Unicode;
  // Padding left behind the frames when the whole file is rewritten, so
  // that later edits fit in place; 0 writes the frames with no padding.
  std::uint64_t padding = DefaultTagPadding;
  // Give a file back its modification time after a write.
  bool keepMtime = false;
};

// Where the writes of a file go, besides how: the program's journal (made
// by the program's edge and owned there; null: there is none, and nothing
// is written in place), the write batch of that journal the caller holds,
// into which the in-place writes go to be carried out with others (null:
// each at once), and who is told of each change before it is made (the
// run's undo record; null: nobody).
struct TagWriteContext {
  TagWriteOptions options;
  platform::Journal* journal = nullptr;
  platform::WriteBatch* batch = nullptr;
  platform::ChangeObserver* observer = nullptr;
};

}  // namespace vorel::tags

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/journal.h"
#include "platform/locked_file.h"
#include "platform/safe_replace.h"
#include "tags/tag_v1.h"
#include "tags/tag_v2.h"
#include "tags/write_options.h"

namespace vorel::tags {

struct OggComments;  // tags/ogg_file.h
struct OggWrite;     // tags/ogg_file.h

// The most padding an in-place write leaves; a tag that shrinks by more
// gives the space back through a rewrite with the usual padding.
std::uint64_t KeptPaddingLimit(std::uint64_t padding);

// One file's read-modify-write of its tags: opened and locked, both tags
// read from the locked file, then changed in one step, so that the file
// goes from its old content to its new one at once:
//  - in place when the new ID3v2 tag fits in the space of the old one (its
//    frames and padding; the rest becomes padding) and the ID3v1 block is
//    replaced, appended or cut off, under the journal;
//  - otherwise by one rewrite of the whole file (new tag, padding, audio,
//    ID3v1 block) through a temporary file that takes the file's place with
//    its owner, permissions and extended attributes;
//  - a file that a new file cannot stand in for (several hard links, an
//    owner or ACL a new file cannot get) gets the whole new content in
//    place under the journal, which holds the old bytes (up to
//    platform::MaxInPlaceBytes),
//    or fails with the reason.
class TagFileEdit {
 public:
  enum class Change { Keep, Write, Remove };

  // Opens and locks the file and reads both tags under `options`;
  // `beforeWait` (the write batch the caller hands its writes to) lets go of
  // its files before a wait for this one's lock. The error when the file
  // cannot be opened or either tag cannot be read (a file without a tag is
  // no failure). A commit writes the ID3v1 block in the code page of these
  // options.
  Result<void> Open(const std::string& path, const ReadOptions& options,
                    platform::LockWaitHook* beforeWait = nullptr);

  // The tags as read; edit them and commit.
  TagV2 v2;
  TagV1 v1;

  // Applies the changes as `to` says: Write puts the record's tag into the
  // file, Remove takes the tag out, Keep leaves it. An error leaves the
  // file as it was (Error::Code::ChangedByAnotherProgram when someone else
  // changed it since it was read). Both Keep: nothing is written.
  Result<void> Commit(Change v2Change, Change v1Change, const TagWriteContext& to);

  // What the last commit did (for the tests and the benchmarks).
  bool lastInPlace() const { return lastInPlace_; }
  const platform::LockedFile& file() const { return file_; }
  // The file is an Ogg stream: `v2` stands for its Vorbis comment, it has
  // no ID3v1 tag, and a commit writes the comment and takes out any ID3 tag
  // an earlier tagger put around the stream.
  bool isOgg() const { return ogg_ != nullptr; }
  // It has such ID3 tags.
  bool oggHasId3() const;

 private:
  // What one commit writes, from the tags as read and the changes asked for.
  struct CommitPlan {
    Change v2Change = Change::Keep;
    Change v1Change = Change::Keep;
    bool nothing = false;      // both Keep once what is not there is not removed
    std::string frames;        // the new tag, header and frames, without padding
    std::size_t largeBytes = 0;     // the large frames in front in `frames`
    std::uint64_t oldSpace = 0;     // the space of the tag as read (0: none)
    std::uint64_t v1Offset = 0;     // where the ID3v1 block is or would go
    std::uint64_t audioBegin = 0;   // behind the tag as read
    bool v2InPlace = false;    // the new tag fits the old one's space
  };
  // The plan, or why the changes cannot be written.
  Result<void> PlanCommit(Change v2Change, Change v1Change, const TagWriteOptions& options,
                          CommitPlan& plan) const;
  // The plan's new tag can take the old one's space, with `padding` chosen.
  static bool NewTagFitsInPlace(const CommitPlan& plan, std::uint64_t padding);
  // The in-place write under the journal: the tag in its old space (its
  // bytes that differ) and the ID3v1 block replaced, appended or cut off.
  Result<void> WriteInPlace(CommitPlan& plan, const TagWriteContext& to);
  // The tag's part of it; `headBefore` and `headAfter` for an observer.
  Result<void> PlanHeadInPlace(CommitPlan& plan, const TagWriteOptions& options,
                               const platform::ChangeObserver* observer,
                               platform::InPlaceChange& change, std::string& headBefore,
                               std::string& headAfter);
  // The ID3v1 block's part, from its bytes before and after.
  void PlanV1InPlace(const CommitPlan& plan, const std::string& oldBlock,
                     const std::string& newBlock, platform::InPlaceChange& change) const;
  // The ID3v1 block as read (empty: none) and as the file ends after the
  // change (empty: none).
  std::string ReadV1Bytes() const;
  std::string NewV1Bytes(Change v1Change) const;
  // The rewrite of the whole file through a temporary (the journal notes
  // the temporary when `usable`), or in place when the file's identity
  // cannot go over to a new file.
  Result<void> Rewrite(CommitPlan& plan, const TagWriteContext& to, const Result<void>& usable);
  // The journal's notes of the rewrite's temporary files, kept in `notes`.
  void NoteTemporaries(platform::ReplaceOptions& replace, platform::Journal* journal,
                       std::vector<std::uint64_t>& notes) const;
  // Tells the change observer (when there is one) what the rewrite changes.
  Result<void> NoteRewrite(const CommitPlan& plan, const std::string& newBlock,
                           platform::ChangeObserver* observer);
  Result<void> RewriteInPlace(const std::string& frames, std::uint64_t copyFrom,
                              std::uint64_t v1Offset, const std::string& newBlock,
                              const TagWriteContext& to, const Result<void>& usable);

  // Reads the Ogg stream's comment into `v2` when the file is one (true).
  Result<bool> OpenOgg();
  // Tells `observer` (the undo record) what an in-place write of the
  // comment pages changes.
  void NoteOggInPlace(const platform::InPlaceChange& change, platform::ChangeObserver& observer);
  Result<void> CommitOgg(Change v2Change, Change v1Change, const TagWriteContext& to);
  // The comment a commit writes: the slots as edited and the pictures of a
  // tag in front, or none.
  Result<void> MakeOggComment(Change v2Change, VorbisComment& comment) const;
  // The comment pages written over in place under the journal.
  Result<void> WriteOggInPlace(OggWrite& plan, const TagWriteContext& to);
  // The stream rewritten through a temporary (noted in the journal when
  // `journaled`).
  Result<void> RewriteOgg(const OggWrite& plan, const TagWriteContext& to, bool journaled);

  ReadOptions readOptions_;
  std::shared_ptr<const OggComments> ogg_;
  TagV2 oggRead_;  // the slots as the comment alone gives them
  std::vector<std::string> oggPictures_;  // from an ID3v2 tag in front, for the comment
  platform::LockedFile file_;
  std::string tagBytes_;     // the ID3v2 tag as read (up to the first hole)
  std::uint64_t size_ = 0;   // the file's length as read
  std::uint64_t readTagSize_ = 0;  // the space of the tag as read (0: none)
  bool readV1Present_ = false;
  TagV1Block readV1Block_{};
  TagV1 readV1_;  // the ID3v1 record as read, to tell the fields left alone
  bool lastInPlace_ = false;
};

// Puts back what interrupted writes of earlier runs left (see
// platform::RecoverJournals) from the journal folder, one line per file for
// the user; nothing when nothing was left.
std::vector<std::string> RecoverInterruptedWrites();

}  // namespace vorel::tags

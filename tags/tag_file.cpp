// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/tag_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_change.h"
#include "platform/file_io.h"
#include "platform/safe_replace.h"
#include "tags/ogg_file.h"
#include "tags/syncsafe.h"

namespace vorel::tags {

namespace {

// The header's size field has 28 bits.
constexpr std::uint64_t MaxFramesSize = (std::uint64_t{1} << 28) - 1;
constexpr std::size_t CopyBuffer = std::size_t{1} << 20;

void SetHeaderSize(std::string& tag, std::uint64_t framesSize) {
  tag.replace(6, 4, SyncsafeText(RenderSyncsafe(static_cast<std::uint32_t>(framesSize))));
}

// A short read counts as an error here, because the caller compares the result byte by byte with a
// string of exactly `count` bytes.
Result<void> ReadExactlyAt(int fd, std::string& out, std::uint64_t count, std::uint64_t offset) {
  out.resize(static_cast<std::size_t>(count));
  std::size_t got = 0;
  if (Result<void> read = platform::ReadAt(fd, out.data(), out.size(), offset, got); !read) {
    return read;
  }
  // The file got shorter.
  if (got != out.size()) return Error::Of(Error::Code::ChangedByAnotherProgram);
  return {};
}

// The smallest range [first, last) in which `before` and `after` (same
// length) differ; first == last when they are the same.
std::pair<std::size_t, std::size_t> DifferingRange(std::string_view before, std::string_view after) {
  // Whole blocks at a time where they are equal, then the bytes.
  std::size_t first = 0;
  constexpr std::size_t Step = 4096;
  while (before.size() - first >= Step && std::memcmp(&before[first], &after[first], Step) == 0)
    first += Step;
  while (first < before.size() && before[first] == after[first]) ++first;
  if (first == before.size()) return {first, first};
  std::size_t last = before.size();
  while (last - first >= Step && std::memcmp(&before[last - Step], &after[last - Step], Step) == 0)
    last -= Step;
  while (before[last - 1] == after[last - 1]) --last;
  return {first, last};
}

// The smallest region of `before` that differs from `after` (same length),
// cut out of the two strings in place.
void AddDifference(std::vector<platform::Region>& regions, std::uint64_t offset, std::string before,
                   std::string after) {
  const auto [first, last] = DifferingRange(before, after);
  if (first == last) return;
  for (std::string* s : {&before, &after}) {
    s->resize(last);
    s->erase(0, first);
  }
  regions.push_back({offset + first, std::move(before), std::move(after)});
}

// An in-place write of a tag whose large frames sit behind its text frames
// (laid out so by another program): `after` holds the tag with the large
// frames first, padded to the old tag's space. When the texts keep their
// lengths the slot order changes far fewer bytes, and the tag keeps it;
// when the large frames move anyway (a text in front of them grew or
// shrank) the new layout costs at most the small frames more, and the tag
// takes it, so that the edits after this one are small.
void KeepCheaperLayout(const TagV2& tag, const TagWriteOptions& options, std::string_view before,
                       std::string& after, std::size_t largeBytes) {
  std::string slotOrder = BuildTagV2(tag, options, TagLayout::SlotOrder, nullptr);
  const std::size_t framesEnd = slotOrder.size();
  if (framesEnd > after.size() || framesEnd < 10 + largeBytes) return;
  SetHeaderSize(slotOrder, after.size() - 10);
  slotOrder.resize(after.size(), '\0');
  const auto [largeFirstBegin, largeFirstEnd] = DifferingRange(before, after);
  const auto [slotBegin, slotEnd] = DifferingRange(before, slotOrder);
  const std::size_t smallBytes = framesEnd - 10 - largeBytes;
  if (largeFirstEnd - largeFirstBegin > slotEnd - slotBegin + smallBytes) after = std::move(slotOrder);
}

// The new content of a rewritten file: `frames` (the new tag and its
// padding; empty: none), the bytes of `fd` from `copyFrom` up to `v1Offset`
// (the audio, the old tag with it when it stays), `newBlock` (the ID3v1
// block; empty: none).
Result<void> WriteWholeFile(platform::FileSink& out, int fd, const std::string& frames,
                            std::uint64_t copyFrom, std::uint64_t v1Offset,
                            const std::string& newBlock) {
  if (!frames.empty()) {
    if (Result<void> written = out.Write(frames); !written) return written;
  }
  std::vector<char> buffer(static_cast<std::size_t>(
      std::clamp<std::uint64_t>(v1Offset - std::min(copyFrom, v1Offset), 1, CopyBuffer)));
  for (std::uint64_t offset = copyFrom; offset < v1Offset;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), v1Offset - offset));
    std::size_t got = 0;
    if (Result<void> read = platform::ReadAt(fd, buffer.data(), want, offset, got); !read) {
      return read;
    }
    // The file got shorter.
    if (got == 0) return Error::Of(Error::Code::ChangedByAnotherProgram);
    if (Result<void> written = out.Write(std::string_view(buffer.data(), got)); !written) {
      return written;
    }
    offset += got;
  }
  if (newBlock.empty()) return {};
  return out.Write(newBlock);
}

}  // namespace

// The default 4096 gives 65536, and 100 gives 65536 too through the lower bound; 8192 gives
// 131072. With 0, only a tag that fills the old space exactly can go in place.
std::uint64_t KeptPaddingLimit(std::uint64_t padding) {
  if (padding == 0) return 0;
  return std::max<std::uint64_t>(padding * 16, 64 * 1024);
}

Result<void> TagFileEdit::Open(const std::string& path, const ReadOptions& options,
                         platform::LockWaitHook* beforeWait) {
  readOptions_ = options;
  ClearTagV2(v2);
  ClearTagV1(v1);
  ogg_.reset();
  if (Result<void> opened = file_.Open(path, beforeWait); !opened) return opened;
  size_ = file_.identity().size;
  if (Result<bool> ogg = OpenOgg(); !ogg || *ogg) return ogg ? Result<void>() : Result<void>(ogg.error());
  if (const Result<void> read = ReadTagV2(v2, file_.fd(), size_, tagBytes_, readOptions_); !read) {
    return read.error().In("cannot read the ID3v2 tag");
  }
  readTagSize_ = v2.tagSize;
  readV1Present_ = false;
  ClearTagV1(readV1_);
  if (TagV1BlockFits(size_, readTagSize_)) {
    std::size_t got = 0;
    if (const Result<void> read =
            platform::ReadAt(file_.fd(), readV1Block_.data(), TagV1BlockSize, size_ - TagV1BlockSize, got);
        !read) {
      return read.error().In("cannot read the ID3v1 tag");
    }
    if (got != TagV1BlockSize) return Error::Of(Error::Code::ChangedByAnotherProgram);
    readV1Present_ = ParseTagV1(readV1Block_, tagBytes_, v1, readOptions_);
    readV1_ = v1;
  }
  return {};
}

Result<void> TagFileEdit::Commit(Change v2Change, Change v1Change, const TagWriteContext& to) {
  lastInPlace_ = false;
  if (file_.fd() < 0) return Error::Message("the file is not open");
  if (ogg_) return CommitOgg(v2Change, v1Change, to);
  CommitPlan plan;
  if (Result<void> planned = PlanCommit(v2Change, v1Change, to.options, plan); !planned) {
    return planned;
  }
  if (plan.nothing) return {};
  platform::Journal* journal = to.journal;
  const Result<void> usable = journal != nullptr ? journal->Usable() : Result<void>(Error());
  if (plan.v2InPlace && journal != nullptr && !usable && !journal->Unavailable()) {
    // The journal's disk fails or is full: the file is left alone rather
    // than written without a way back.
    return usable.error();
  }
  if (plan.v2InPlace && usable) return WriteInPlace(plan, to);
  return Rewrite(plan, to, usable);
}

Result<void> TagFileEdit::PlanCommit(Change v2Change, Change v1Change,
                                     const TagWriteOptions& options, CommitPlan& plan) const {
  plan.oldSpace = readTagSize_;  // 0: no usable tag
  if (v2Change == Change::Remove && plan.oldSpace == 0) v2Change = Change::Keep;
  if (v1Change == Change::Remove && !readV1Present_) v1Change = Change::Keep;
  plan.v2Change = v2Change;
  plan.v1Change = v1Change;
  plan.nothing = v2Change == Change::Keep && v1Change == Change::Keep;
  if (plan.nothing) return {};
  if (!file_.writable()) return file_.notWritableWhy();
  if (v2Change == Change::Write) {
    // Its end is unknown: a new tag in front of it would hide it.
    if (v2.truncated) return Error::Of(Error::Code::TagV2PastEnd);
    if (v2.framesUnread) return Error::Of(Error::Code::TagV2FramesUnread);
    // With padding, a tag is laid out with its large frames first, so that
    // the next text edit fits in place and moves only the small frames;
    // without padding every write is a whole rewrite and the frames keep
    // the slot order.
    const TagLayout layout = options.padding > 0 ? TagLayout::LargeFirst : TagLayout::SlotOrder;
    plan.frames = BuildTagV2(v2, options, layout, &plan.largeBytes);
    if (plan.frames.size() - 10 > MaxFramesSize) {
      return Error::Message("the tag is larger than ID3v2 allows");
    }
  }
  plan.v1Offset = readV1Present_ ? size_ - TagV1BlockSize : size_;
  plan.audioBegin = std::min(plan.oldSpace, plan.v1Offset);
  plan.v2InPlace = v2Change == Change::Keep ||
                   (v2Change == Change::Write && NewTagFitsInPlace(plan, options.padding));
  return {};
}

bool TagFileEdit::NewTagFitsInPlace(const CommitPlan& plan, std::uint64_t padding) {
  // The new frames fit into the old tag's space and not too much padding is
  // left, and the journal can hold the old bytes; the ID3v1 block changes
  // at the end in any case.
  const std::uint64_t oldSpace = plan.oldSpace;
  return oldSpace > 0 && plan.frames.size() <= oldSpace &&
         oldSpace - plan.frames.size() <= KeptPaddingLimit(padding) &&
         oldSpace <= plan.v1Offset && oldSpace <= platform::MaxInPlaceBytes;
}

std::string TagFileEdit::ReadV1Bytes() const {
  if (!readV1Present_) return {};
  return std::string(reinterpret_cast<const char*>(readV1Block_.data()), TagV1BlockSize);
}

std::string TagFileEdit::NewV1Bytes(Change v1Change) const {
  if (v1Change == Change::Keep) return ReadV1Bytes();
  if (v1Change == Change::Remove) return {};
  const auto block = readV1Present_ ? RenderTagV1(v1, readV1_, readV1Block_, readOptions_.codePage)
                                    : RenderTagV1(v1, readOptions_.codePage);
  return std::string(reinterpret_cast<const char*>(block.data()), TagV1BlockSize);
}

Result<void> TagFileEdit::PlanHeadInPlace(CommitPlan& plan, const TagWriteOptions& options,
                                          const platform::ChangeObserver* observer,
                                          platform::InPlaceChange& change,
                                          std::string& headBefore, std::string& headAfter) {
  if (plan.v2Change != Change::Write) return {};
  // The tag as read holds the whole space unless the file has a hole.
  std::string before = std::move(tagBytes_);
  if (before.size() != plan.oldSpace) {
    if (Result<void> read = ReadExactlyAt(file_.fd(), before, plan.oldSpace, 0); !read) return read;
  }
  std::string& after = plan.frames;
  SetHeaderSize(after, plan.oldSpace - 10);
  after.resize(static_cast<std::size_t>(plan.oldSpace), '\0');
  if (plan.largeBytes > 0) KeepCheaperLayout(v2, options, before, after, plan.largeBytes);
  if (observer != nullptr) {
    headBefore = before;
    headAfter = after;
  }
  AddDifference(change.regions, 0, std::move(before), std::move(after));
  return {};
}

void TagFileEdit::PlanV1InPlace(const CommitPlan& plan, const std::string& oldBlock,
                                const std::string& newBlock,
                                platform::InPlaceChange& change) const {
  if (plan.v1Change == Change::Write) {
    if (readV1Present_) {
      AddDifference(change.regions, plan.v1Offset, oldBlock, newBlock);
    } else {
      change.regions.push_back({size_, {}, newBlock});
      change.newSize = size_ + TagV1BlockSize;
    }
  } else if (plan.v1Change == Change::Remove) {
    change.regions.push_back({plan.v1Offset, oldBlock, {}});
    change.newSize = plan.v1Offset;
  }
}

Result<void> TagFileEdit::WriteInPlace(CommitPlan& plan, const TagWriteContext& to) {
  platform::InPlaceChange change;
  std::string headBefore, headAfter;  // for an observer of the change
  change.keepMtime = to.options.keepMtime;
  change.newSize = size_;
  if (Result<void> head =
          PlanHeadInPlace(plan, to.options, to.observer, change, headBefore, headAfter);
      !head) {
    return head;
  }
  const std::string oldBlock = ReadV1Bytes();
  const std::string newBlock = NewV1Bytes(plan.v1Change);
  PlanV1InPlace(plan, oldBlock, newBlock, change);
  if (change.regions.empty() && change.newSize == size_) return {};  // same bytes
  if (to.observer != nullptr) {
    to.observer->Changing({&file_, headBefore, headAfter, oldBlock, newBlock});
  }
  if (Result<void> applied = to.journal->ApplyInPlace(file_, std::move(change), to.batch);
      !applied) {
    return applied;
  }
  lastInPlace_ = true;
  file_.Close();
  return {};
}

void TagFileEdit::NoteTemporaries(platform::ReplaceOptions& replace, platform::Journal* journal,
                                  std::vector<std::uint64_t>& notes) const {
  const platform::FileIdentity target = file_.identity();
  const std::uint32_t owner = file_.uid();
  // The identity is copied: the callback runs after this function has ended.
  replace.naming = [&notes, journal, target, owner](const std::string& folder,
                                                     const std::string& name) {
    notes.push_back(journal->NoteTemporary(target, folder, name, owner));
  };
  // The name last noted is the one the temporary got.
  replace.named_file = [&notes, journal](const platform::FileIdentity& temporary) {
    if (!notes.empty()) journal->NoteTemporaryFile(notes.back(), temporary);
  };
  replace.named_done = [&notes, journal] {
    for (std::uint64_t n : notes) journal->Done(n);
    notes.clear();
  };
}

Result<void> TagFileEdit::NoteRewrite(const CommitPlan& plan, const std::string& newBlock,
                                      platform::ChangeObserver* observer) {
  if (observer == nullptr) return {};
  std::string headBefore;
  if (plan.v2Change != Change::Keep) {
    if (Result<void> read = ReadExactlyAt(file_.fd(), headBefore, plan.audioBegin, 0); !read) {
      return read;
    }
  }
  observer->Changing({&file_, headBefore, plan.frames, ReadV1Bytes(), newBlock});
  return {};
}

Result<void> TagFileEdit::Rewrite(CommitPlan& plan, const TagWriteContext& to,
                                  const Result<void>& usable) {
  // The new tag with padding (or the old tag, or none), the audio, the
  // ID3v1 block.
  std::uint64_t copyFrom = plan.audioBegin;
  std::string& frames = plan.frames;
  if (plan.v2Change == Change::Write) {
    const std::uint64_t padding =
        std::min<std::uint64_t>(to.options.padding, MaxFramesSize - (frames.size() - 10));
    SetHeaderSize(frames, frames.size() - 10 + padding);
    frames.resize(frames.size() + static_cast<std::size_t>(padding), '\0');
  } else if (plan.v2Change == Change::Keep) {
    copyFrom = 0;
  }
  const std::string newBlock = NewV1Bytes(plan.v1Change);

  std::vector<std::uint64_t> notes;
  platform::ReplaceOptions replace;
  replace.keepMtime = to.options.keepMtime;
  if (usable) NoteTemporaries(replace, to.journal, notes);
  // A file with several names, or whose owner or attributes a new file
  // cannot get, is rewritten into its own inode instead.
  Error identityLost;
  replace.identityLost = &identityLost;
  if (Result<void> noted = NoteRewrite(plan, newBlock, to.observer); !noted) return noted;
  const int fd = file_.fd();
  const std::uint64_t v1Offset = plan.v1Offset;
  Result<void> replaced = platform::ReplaceLockedFile(
      file_,
      [&](platform::FileSink& out) {
        return WriteWholeFile(out, fd, frames, copyFrom, v1Offset, newBlock);
      },
      replace);
  if (!replaced && !identityLost.empty()) {
    replaced = RewriteInPlace(frames, copyFrom, v1Offset, newBlock, to,
                              usable ? Result<void>() : usable);
    if (!replaced) replaced = replaced.error().In(identityLost.Text());
  }
  file_.Close();
  return replaced;
}

Result<void> TagFileEdit::RewriteInPlace(const std::string& frames, std::uint64_t copyFrom,
                                         std::uint64_t v1Offset, const std::string& newBlock,
                                         const TagWriteContext& to, const Result<void>& usable) {
  if (to.journal == nullptr) return Error::Message("it cannot be rewritten in place without the journal");
  if (!usable) return usable.error().In("rewriting it in place needs the journal");
  const std::uint64_t audio = v1Offset - std::min(copyFrom, v1Offset);
  // The old bytes from the tag on go into the journal (and both contents
  // are held in memory).
  if (size_ > platform::MaxInPlaceBytes) {
    return Error::Message("rewriting it in place needs more than the " +
                          std::to_string(platform::MaxInPlaceBytes >> 20) +
                          " MiB the journal holds of one file");
  }
  std::string before;
  if (Result<void> read = ReadExactlyAt(file_.fd(), before, size_, 0); !read) return read;
  std::string after = frames;
  after.append(before, static_cast<std::size_t>(std::min(copyFrom, v1Offset)),
               static_cast<std::size_t>(audio));
  after += newBlock;
  platform::InPlaceChange change;
  change.keepMtime = to.options.keepMtime;
  change.newSize = after.size();
  const std::size_t common = std::min(before.size(), after.size());
  // The bytes past the common length are appended or cut off at the end.
  platform::Region tail;
  tail.offset = common;
  if (after.size() > common) tail.after = after.substr(common);
  if (before.size() > common) tail.before = before.substr(common);
  before.resize(common);
  after.resize(common);
  AddDifference(change.regions, 0, std::move(before), std::move(after));
  if (!tail.before.empty() || !tail.after.empty()) change.regions.push_back(std::move(tail));
  if (change.regions.empty()) return {};
  if (Result<void> applied = to.journal->ApplyInPlace(file_, std::move(change), to.batch); !applied) {
    return applied;
  }
  lastInPlace_ = true;
  return {};
}

std::vector<std::string> RecoverInterruptedWrites() {
  std::vector<std::string> lines;
  for (const platform::RecoveryNote& note : platform::RecoverJournalFolders())
    lines.push_back(platform::DescribeRecovery(note));
  return lines;
}

}  // namespace vorel::tags

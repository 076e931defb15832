// SPDX-License-Identifier: GPL-3.0-or-later
// The read-modify-write of an Ogg file's Vorbis comment, for TagFileEdit.
#include <algorithm>
#include <vector>

#include "platform/file_change.h"
#include "platform/safe_replace.h"
#include "tags/id3v2_frames.h"
#include "tags/ogg_file.h"
#include "tags/tag_file.h"

namespace vorel::tags {

bool TagFileEdit::oggHasId3() const {
  return ogg_ != nullptr && (ogg_->hasId3Front() || ogg_->hasId3Back());
}

Result<bool> TagFileEdit::OpenOgg() {
  const ReadBytes read = ReadBytesOf(file_.fd());
  const std::optional<std::uint64_t> start = OggStreamStart(read, size_);
  if (!start) return false;
  Result<OggComments> ogg = ReadOggComments(read, size_, *start);
  if (!ogg) return ogg.error().In("cannot read the Ogg comment");
  // The ID3 tags an earlier tagger put around the stream, for the fields
  // the comment lacks.
  TagV2 front;
  if (ogg->hasId3Front()) {
    std::string bytes;
    if (const Result<void> r = ReadTagV2(front, file_.fd(), size_, bytes, readOptions_); !r) {
      return r.error().In("cannot read the ID3v2 tag in front of the Ogg stream");
    }
  }
  TagV1 back;
  if (ogg->hasId3Back()) {
    std::size_t got = 0;
    TagV1Block block{};
    if (const Result<void> r = platform::ReadAt(file_.fd(), block.data(), block.size(), ogg->streamEnd, got);
        !r) {
      return r.error().In("cannot read the ID3v1 tag behind the Ogg stream");
    }
    if (got != block.size()) return Error::Of(Error::Code::ChangedByAnotherProgram);
    back.present = ParseTagV1(block, {}, back, readOptions_);
  }
  // The pictures of that ID3v2 tag go with it into the comment, unless the
  // comment has pictures of its own.
  oggPictures_.clear();
  const bool hasPictures = std::ranges::any_of(ogg->comment.comments, [](const std::string& c) {
    return IsPictureCommentName(CommentName(c));
  });
  if (front.present && !hasPictures) {
    // Only the pictures are taken, which no write option changes.
    for (const FrameInfo& frame : ListFrames(front, TagWriteOptions{})) {
      if (frame.pictureType) {
        oggPictures_.push_back(PictureComment(*frame.pictureType, frame.mime, frame.description, frame.data));
      }
    }
  }
  OggCommentsToTagV2(*ogg, nullptr, nullptr, oggRead_);
  OggCommentsToTagV2(*ogg, front.present ? &front : nullptr, &back, v2);
  ogg_ = std::make_shared<const OggComments>(std::move(*ogg));
  readTagSize_ = 0;
  readV1Present_ = false;
  return true;
}

void TagFileEdit::NoteOggInPlace(const platform::InPlaceChange& change,
                                 platform::ChangeObserver& observer) {
  // The pages keep their layout: the head of the file up to the last
  // changed byte, before and after.
  std::uint64_t end = 0;
  for (const platform::Region& r : change.regions) {
    if (r.before.size() != r.after.size()) {
      observer.NotKept(file_, Error::Message("the Ogg stream changes its length"));
      return;
    }
    end = std::max<std::uint64_t>(end, r.offset + r.before.size());
  }
  std::string before(static_cast<std::size_t>(end), '\0');
  std::size_t got = 0;
  if (!platform::ReadAt(file_.fd(), before.data(), before.size(), 0, got) || got != before.size()) {
    observer.NotKept(file_, Error::Of(Error::Code::ChangedByAnotherProgram));
    return;
  }
  std::string after = before;
  for (const platform::Region& r : change.regions)
    after.replace(static_cast<std::size_t>(r.offset), r.after.size(), r.after);
  observer.Changing({&file_, before, after, {}, {}});
}

Result<void> TagFileEdit::CommitOgg(Change v2Change, Change v1Change, const TagWriteContext& to) {
  const TagWriteOptions& options = to.options;
  platform::Journal* journal = to.journal;
  if (v2Change == Change::Keep) {
    if (v1Change == Change::Keep) return {};
    return Error::Message("an Ogg file keeps its tags in its Vorbis comment and takes no ID3v1 tag");
  }
  if (!file_.writable()) return file_.notWritableWhy();
  VorbisComment comment = ogg_->comment;
  if (Result<void> made = MakeOggComment(v2Change, comment); !made) return made;
  if (comment.comments == ogg_->comment.comments && !oggHasId3()) return {};  // same bytes
  Result<OggWrite> plan = PlanOggWrite(*ogg_, comment, options.padding, KeptPaddingLimit(options.padding));
  if (!plan) return plan.error();

  const Result<void> usable = journal != nullptr ? journal->Usable() : Result<void>(Error());
  const bool journaled = usable.ok();
  if (plan->inPlace && journal != nullptr && !journaled && !journal->Unavailable()) {
    // The journal's disk fails or is full: the file is left alone rather
    // than written without a way back.
    return usable.error().In("cannot write the journal");
  }
  if (plan->inPlace && journaled) return WriteOggInPlace(*plan, to);
  if (plan->inPlace) {
    // No journal to be had here: the pages are laid out anew in a rewrite.
    plan = PlanOggWrite(*ogg_, comment, options.padding, KeptPaddingLimit(options.padding), false);
    if (!plan) return plan.error();
  }
  return RewriteOgg(*plan, to, journaled);
}

Result<void> TagFileEdit::MakeOggComment(Change v2Change, VorbisComment& comment) const {
  if (v2Change == Change::Remove) {
    comment.comments.clear();
    return {};
  }
  if (Result<void> applied = ApplySlotEdits(comment, oggRead_, v2); !applied) return applied;
  comment.comments.insert(comment.comments.end(), oggPictures_.begin(), oggPictures_.end());
  return {};
}

Result<void> TagFileEdit::WriteOggInPlace(OggWrite& plan, const TagWriteContext& to) {
  plan.change.keepMtime = to.options.keepMtime;
  if (to.observer != nullptr) NoteOggInPlace(plan.change, *to.observer);
  if (Result<void> applied = to.journal->ApplyInPlace(file_, std::move(plan.change), to.batch);
      !applied) {
    return applied;
  }
  lastInPlace_ = true;
  file_.Close();
  return {};
}

Result<void> TagFileEdit::RewriteOgg(const OggWrite& plan, const TagWriteContext& to,
                                     bool journaled) {
  platform::Journal* journal = to.journal;
  std::vector<std::uint64_t> notes;
  platform::ReplaceOptions replace;
  replace.keepMtime = to.options.keepMtime;
  if (journaled) {
    const platform::FileIdentity target = file_.identity();
    replace.naming = [&notes, journal, target](const std::string& folder, const std::string& name) {
      notes.push_back(journal->NoteTemporary(target, folder, name));
    };
    replace.named_done = [&] {
      for (std::uint64_t n : notes) journal->Done(n);
      notes.clear();
    };
  }
  if (to.observer != nullptr) {
    // The later pages get new numbers and CRCs: the file's old bytes are
    // not its ends before.
    to.observer->NotKept(file_, Error::Message("the Ogg stream's pages are laid out anew"));
  }
  const ReadBytes read = ReadBytesOf(file_.fd());
  const OggComments& ogg = *ogg_;
  const Result<void> replaced = platform::ReplaceLockedFile(
      file_, [&](platform::FileSink& out) { return WriteRewrittenOgg(read, ogg, plan, out); },
      replace);
  file_.Close();
  return replaced;
}

}  // namespace vorel::tags

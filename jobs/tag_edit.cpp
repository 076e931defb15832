// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/tag_edit.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "jobs/tag_cache.h"
#include "tags/genres.h"
#include "tags/file_reader.h"
#include "tags/tag_file.h"
#include "tags/tag_v1.h"
#include "text/leading_number.h"

namespace vorel::jobs {
namespace {

// An empty text writes no frame; say so in the record.
std::optional<std::string> FrameText(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::uint32_t LeadingNumber(std::string_view text) {
  return static_cast<std::uint32_t>(text::LeadingNumber(text, 0xFFFFFFFFu));
}

namespace {

// A regular file shorter than an ID3v2 header holds no tag, and a step may
// still write one: the tag as read is then the empty record of its length.
Result<tags::TagV2> ForWrite(tags::TagV2 tag, const Result<void>& read) {
  if (read || read.error().code() == Error::Code::ShortForTagV2Header) return tag;
  return read.error();
}

}  // namespace

Result<tags::TagV2> ReadTagV2ForWrite(tags::FileReader& file, const tags::ReadOptions& options) {
  tags::TagV2 tag;
  const Result<void> read = tags::ReadTagV2(tag, file, options);
  return ForWrite(std::move(tag), read);
}

Result<tags::TagV2> ReadTagV2ForWrite(const std::string& path, const tags::ReadOptions& options) {
  tags::TagV2 tag;
  const Result<void> read = tags::ReadTagV2(tag, path, options);
  return ForWrite(std::move(tag), read);
}

std::optional<std::string> ResolveField(bool lock, std::string_view text,
                                        const std::optional<std::string>& current,
                                        const text::TextTransform& transform, bool singleFile) {
  if (lock || singleFile) return std::string(text);
  if (!text::ChangesText(transform)) return std::nullopt;
  return text::ApplyTextTransform(current.value_or(std::string()), transform)
      .value_or(std::string());
}

bool SameTagV1Fields(const tags::TagV1& a, const tags::TagV1& b) {
  return a.title == b.title && a.artist == b.artist && a.album == b.album && a.year == b.year &&
         a.comment == b.comment && (a.track & 0xFF) == (b.track & 0xFF) && a.genre == b.genre;
}

namespace {

bool SameTexts(const tags::TagV2& a, const tags::TagV2& b) {
  if (a.text != b.text || a.commentLanguage != b.commentLanguage ||
      a.extraFrames.size() != b.extraFrames.size())
    return false;
  for (std::size_t i = 0; i < a.extraFrames.size(); ++i) {
    const tags::RawFrame& x = a.extraFrames[i];
    const tags::RawFrame& y = b.extraFrames[i];
    if (x.id != y.id || x.flags != y.flags || x.body != y.body) return false;
  }
  return true;
}

// The plan's old and new records start as the tags read from the locked
// file. The edit's records are taken, not copied: the plan's new ones go
// back into it to be written.
TagEditPlan PlanFrom(tags::TagFileEdit& edit) {
  TagEditPlan plan;
  plan.oldV2 = std::move(edit.v2);
  plan.oldV1 = std::move(edit.v1);
  plan.newV2 = plan.oldV2;
  plan.newV1 = plan.oldV1;
  return plan;
}

// An ID3v1 record is written when it differs from what the file holds; a
// file without a block gets one only for fields that are not empty.
bool V1Changes(const TagEditPlan& plan) {
  if (plan.oldV1.present) return !SameTagV1Fields(plan.oldV1, plan.newV1);
  return !SameTagV1Fields(tags::TagV1{}, plan.newV1);
}

}  // namespace

namespace {

TagEditPlan PlanCopyV1ToV2(tags::TagFileEdit& edit) {
  TagEditPlan plan = PlanFrom(edit);
  if (!plan.oldV1.present) {
    plan.note = Error::Of(Error::Code::NoTagV1);
    return plan;
  }
  tags::TagV2& v2 = plan.newV2;
  const tags::TagV1& v1 = plan.oldV1;
  tags::SetTagText(v2, tags::SlotTitle, FrameText(v1.title));
  tags::SetTagText(v2, tags::SlotArtist, FrameText(v1.artist));
  tags::SetTagText(v2, tags::SlotAlbum, FrameText(v1.album));
  tags::SetTagText(v2, tags::SlotTrack, std::to_string(v1.track & 0xFF));  // 0 gives "0"
  tags::SetTagText(v2, tags::SlotYear, FrameText(v1.year));
  tags::SetTagText(v2, tags::SlotGenre, FrameText(std::string(tags::GenreName(v1.genre))));
  tags::SetTagText(v2, tags::SlotComment, FrameText(v1.comment));
  // The copy is asked for: it is written even when the texts are the same.
  plan.writeV2 = true;
  return plan;
}

TagEditPlan PlanCopyV2ToV1(tags::TagFileEdit& edit) {
  // The ID3v1 record is replaced or appended; track and genre start from it.
  TagEditPlan plan = PlanFrom(edit);
  if (edit.isOgg()) {
    plan.note = Error::Message("an Ogg file has no ID3v1 tag: its tags are its Vorbis comment");
    return plan;
  }
  if (!plan.oldV2.present) {
    plan.note = Error::Message("no ID3v2 tag");
    return plan;
  }
  if (plan.oldV2.tagSize == 0 && !plan.oldV2.truncated) {
    // A header that cannot be read gives no texts: copying them would empty
    // the ID3v1 tag.
    plan.failure = Error::Of(Error::Code::TagV2UnreadableForCopy, "ID3v2")
                       .With(std::to_string(plan.oldV2.version));
    return plan;
  }
  const tags::TagV2& v2 = plan.oldV2;
  tags::TagV1& v1 = plan.newV1;
  auto text = [&](std::size_t slot) {
    return v2.text[slot] ? std::string_view(*v2.text[slot]) : std::string_view();
  };
  tags::CopyFixedField(v1.title, text(tags::SlotTitle), tags::TitleWidth);
  tags::CopyFixedField(v1.artist, text(tags::SlotArtist), tags::ArtistWidth);
  tags::CopyFixedField(v1.album, text(tags::SlotAlbum), tags::AlbumWidth);
  tags::CopyFixedField(v1.year, text(tags::SlotYear), tags::YearWidth);
  tags::CopyFixedField(v1.comment, text(tags::SlotComment), tags::CommentWidth);
  if (v2.text[tags::SlotTrack]) v1.track = LeadingNumber(*v2.text[tags::SlotTrack]);
  if (v2.text[tags::SlotGenre]) v1.genre = tags::GenreIndex(*v2.text[tags::SlotGenre]);
  plan.writeV1 = true;
  return plan;
}

// The ID3v2 fields and frame edits of the form, or the tag removed.
void PlanV2Edits(TagEditPlan& plan, const TagEditForm& form) {
  tags::TagV2& v2 = plan.newV2;
  if (form.writeV2) {
    for (std::size_t row = 0; row < V2RowCount; ++row) {
      const std::size_t slot = V2FieldRows[row].slot;
      auto value = ResolveField(form.v2Fields[row].lock, form.v2Fields[row].text, v2.text[slot],
                                form.transform, form.singleFile);
      if (value) tags::SetTagText(v2, slot, FrameText(std::move(*value)));
    }
    for (const tags::FrameEdit& edit : form.frameEdits) tags::ApplyFrameEdit(v2, edit);
    plan.writeV2 = !SameTexts(plan.oldV2, v2);
  } else if (plan.oldV2.present && plan.oldV2.tagSize == 0) {
    // A header that is not usable (version 2.2 or older, or a size past the
    // end of the file) is not dropped: the file keeps it, and says so.
    plan.failure = Error::Of(Error::Code::TagV2UnreadableForRemove, "ID3v2")
                       .With(std::to_string(plan.oldV2.version));
  } else if (plan.oldV2.present) {
    plan.removeV2 = true;
  }
}

// The ID3v1 fields of the form, or the tag removed.
void PlanV1Edits(TagEditPlan& plan, const TagEditForm& form) {
  tags::TagV1& v1 = plan.newV1;
  if (form.writeV1) {
    auto resolve = [&](V1Row row, const std::string& current,
                       const text::TextTransform& transform) {
      return ResolveField(form.v1Fields[row].lock, form.v1Fields[row].text, current, transform,
                          form.singleFile);
    };
    if (auto v = resolve(V1Track, std::to_string(v1.track), form.transform))
      v1.track = LeadingNumber(*v);
    struct TextRow {
      V1Row row;
      std::string* field;
      std::size_t width;
    };
    const TextRow rows[] = {{V1Title, &v1.title, tags::TitleWidth},
                            {V1Artist, &v1.artist, tags::ArtistWidth},
                            {V1Album, &v1.album, tags::AlbumWidth},
                            {V1Year, &v1.year, tags::YearWidth},
                            {V1Comm, &v1.comment, tags::CommentWidth}};
    // A text left as it is stays whole: an ID3v1.0 comment has 30 characters.
    for (const TextRow& r : rows)
      if (auto v = resolve(r.row, *r.field, form.transform); v && *v != *r.field)
        tags::CopyFixedField(*r.field, std::string_view(*v), r.width);
    // The genre changes only when locked or for a single file: no transform.
    // A byte of no genre that another program wrote (192-254) stays until
    // the genre is set.
    const std::string genre(tags::GenreName(v1.genre));
    if (auto v = resolve(V1Genre, genre, text::TextTransform{}); v && *v != genre)
      v1.genre = tags::GenreIndex(*v);
    plan.writeV1 = V1Changes(plan);
  } else if (plan.oldV1.present) {
    plan.removeV1 = true;
  }
}

TagEditPlan PlanEdits(tags::TagFileEdit& edit, const TagEditForm& form) {
  TagEditPlan plan = PlanFrom(edit);
  PlanV2Edits(plan, form);
  PlanV1Edits(plan, form);
  // An Ogg file's tags are its Vorbis comment, which the ID3v2 fields stand
  // for; it never gets an ID3v1 tag.
  if (edit.isOgg()) plan.writeV1 = plan.removeV1 = false;
  return plan;
}

// Writes what the plan says into the file it was made from, both tags in
// one step on the locked file: it goes from its old content to its new one
// at once. A part that cannot be done (plan.failure) does not keep the other
// part from being done.
StepResult CarryOut(const std::string& path, tags::TagFileEdit& edit, TagEditPlan&& plan,
                    TagCache& cache, const tags::TagWriteContext& to) {
  using Change = tags::TagFileEdit::Change;
  const Change v2Change = plan.writeV2 ? Change::Write : plan.removeV2 ? Change::Remove : Change::Keep;
  const Change v1Change = plan.writeV1 ? Change::Write : plan.removeV1 ? Change::Remove : Change::Keep;
  if (v2Change == Change::Keep && v1Change == Change::Keep) {
    return plan.failure.empty() ? Unchanged() : Failed(plan.failure);
  }
  // A conversion to another version drops the frames that version lacks:
  // the step names them.
  std::string dropped;
  if (v2Change == Change::Write) {
    for (const std::string& id : tags::FramesDroppedByWrite(plan.newV2, to.options.version)) {
      dropped += (dropped.empty() ? "" : ", ") + id;
    }
    if (!dropped.empty()) {
      dropped = "ID3v2." + std::to_string(tags::WrittenVersion(plan.newV2, to.options.version)) +
                " has no place for " + dropped + ", dropped";
    }
  }
  edit.v2 = std::move(plan.newV2);
  edit.v1 = std::move(plan.newV1);
  cache.Forget(path);
  if (const Result<void> written = edit.Commit(v2Change, v1Change, to); !written) {
    if (plan.failure.empty()) return Failed(written.error());
    return Failed(Error::Message(plan.failure.Text() + "; " + written.error().Text()));
  }
  if (!plan.failure.empty()) return Failed(plan.failure);
  if (!dropped.empty()) return StepResult{StepOutcome::Changed, Error::Message(dropped), {}};
  return Changed();
}

template <typename Plan>
Result<TagEditPlan> PlanFile(const std::string& path, const tags::ReadOptions& options, Plan plan) {
  tags::TagFileEdit edit;
  if (Result<void> opened = edit.Open(path, options); !opened) return opened.error();
  return plan(edit);
}

// The step: the file is opened, read and locked once, planned from what was
// read and written.
template <typename Plan>
StepResult PlanAndCarryOut(const std::string& path, Plan plan, const TagReading& reading,
                           const tags::TagWriteContext& to) {
  tags::TagFileEdit edit;
  if (Result<void> opened = edit.Open(path, reading.options, to.batch); !opened) {
    return Failed(opened.error());
  }
  return CarryOut(path, edit, plan(edit), reading.cache, to);
}

// A copy is asked for: done, it changed the file, whatever the texts were.
template <typename Plan>
StepResult CarryOutCopy(const std::string& path, Plan plan, const TagReading& reading,
                        const tags::TagWriteContext& to) {
  tags::TagFileEdit edit;
  if (Result<void> opened = edit.Open(path, reading.options, to.batch); !opened) {
    return Failed(opened.error());
  }
  TagEditPlan planned = plan(edit);
  if (!planned.note.empty()) return Unchanged(planned.note);
  const StepResult result = CarryOut(path, edit, std::move(planned), reading.cache, to);
  return result.ok() ? Changed() : result;
}

}  // namespace

Result<TagEditPlan> PlanCopyTagV1ToV2(const std::string& path, const tags::ReadOptions& options) {
  return PlanFile(path, options, PlanCopyV1ToV2);
}

Result<TagEditPlan> PlanCopyTagV2ToV1(const std::string& path, const tags::ReadOptions& options) {
  return PlanFile(path, options, PlanCopyV2ToV1);
}

Result<TagEditPlan> PlanTagEdits(const std::string& path, const TagEditForm& form,
                                 const tags::ReadOptions& options) {
  return PlanFile(path, options,
                  [&form](tags::TagFileEdit& edit) { return PlanEdits(edit, form); });
}

StepResult CopyTagV1ToV2(const std::string& path, const TagReading& reading,
                         const tags::TagWriteContext& to) {
  return CarryOutCopy(path, PlanCopyV1ToV2, reading, to);
}

StepResult CopyTagV2ToV1(const std::string& path, const TagReading& reading,
                         const tags::TagWriteContext& to) {
  return CarryOutCopy(path, PlanCopyV2ToV1, reading, to);
}

StepResult ApplyTagEdits(const std::string& path, const TagEditForm& form,
                         const TagReading& reading, const tags::TagWriteContext& to) {
  return PlanAndCarryOut(
      path, [&form](tags::TagFileEdit& edit) { return PlanEdits(edit, form); }, reading, to);
}

TagEditForm NumberedForm(const TagEditForm& form, const TrackNumbering& numbering,
                         std::uint32_t number) {
  TagEditForm numbered = form;
  const std::string n = std::to_string(number);
  numbered.v1Fields[V1Track] = {true, n};
  numbered.v2Fields[V2Track] = {true, numbering.withTotal ? n + "/" + std::to_string(numbering.total) : n};
  return numbered;
}

}  // namespace vorel::jobs

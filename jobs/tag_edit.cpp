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

Result<tags::TagV2> ReadTagV2ForWrite(tags::FileReader& file) {
  tags::TagV2 tag;
  std::string why;
  if (tags::ReadTagV2(tag, file, &why)) return tag;
  // An ID3v2 header takes 10 bytes.
  if (file.Size() >= 10) return Error(std::move(why));
  tags::ClearTagV2(tag);
  tag.fileLength = file.Size();
  return tag;
}

Result<tags::TagV2> ReadTagV2ForWrite(const std::string& path) {
  tags::TagV2 tag;
  std::string why;
  if (tags::ReadTagV2(tag, path, &why)) return tag;
  // An ID3v2 header takes 10 bytes.
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= 10) {
    return Error(std::move(why));
  }
  tags::ClearTagV2(tag);
  tag.fileLength = static_cast<std::uint64_t>(st.st_size);
  return tag;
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

// Reads both tags into the plan's old and new records. A tag that cannot
// be read (anything but "the file has no such tag") fails the step.
bool ReadPlan(const std::string& path, TagEditPlan& plan, std::string& why) {
  tags::TagFileEdit edit;
  if (!edit.Open(path, &why)) return false;
  plan.oldV2 = edit.v2;
  plan.oldV1 = edit.v1;
  plan.newV2 = plan.oldV2;
  plan.newV1 = plan.oldV1;
  return true;
}

// Whether the file's tags as read under the lock are those the plan was
// made from.
bool SameAsPlanned(const tags::TagFileEdit& edit, const TagEditPlan& plan) {
  return edit.v2.present == plan.oldV2.present && edit.v2.tagSize == plan.oldV2.tagSize &&
         SameTexts(edit.v2, plan.oldV2) && edit.v1.present == plan.oldV1.present &&
         SameTagV1Fields(edit.v1, plan.oldV1);
}

// An ID3v1 record is written when it differs from what the file holds; a
// file without a block gets one only for fields that are not empty.
bool V1Changes(const TagEditPlan& plan) {
  if (plan.oldV1.present) return !SameTagV1Fields(plan.oldV1, plan.newV1);
  return !SameTagV1Fields(tags::TagV1{}, plan.newV1);
}

}  // namespace

Result<TagEditPlan> PlanCopyTagV1ToV2(const std::string& path) {
  TagEditPlan plan;
  std::string why;
  if (!ReadPlan(path, plan, why)) return Error(std::move(why));
  if (!plan.oldV1.present) {
    plan.note = "no ID3v1 tag";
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

Result<TagEditPlan> PlanCopyTagV2ToV1(const std::string& path) {
  TagEditPlan plan;
  std::string why;
  // The ID3v1 record is replaced or appended; track and genre start from it.
  if (!ReadPlan(path, plan, why)) return Error(std::move(why));
  if (!plan.oldV2.present) {
    plan.note = "no ID3v2 tag";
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

Result<TagEditPlan> PlanTagEdits(const std::string& path, const TagEditForm& form) {
  TagEditPlan plan;
  std::string why;
  if (!ReadPlan(path, plan, why)) return Error(std::move(why));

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
    plan.failure = "ID3v2: the tag is not readable (version 2." +
                   std::to_string(plan.oldV2.version) + " or a size past the end) and cannot be removed";
  } else if (plan.oldV2.present) {
    plan.removeV2 = true;
  }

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
    for (const TextRow& r : rows)
      if (auto v = resolve(r.row, *r.field, form.transform))
        tags::CopyFixedField(*r.field, std::string_view(*v), r.width);
    // The genre changes only when locked or for a single file: no transform.
    if (auto v = resolve(V1Genre, std::string(tags::GenreName(v1.genre)), text::TextTransform{}))
      v1.genre = tags::GenreIndex(*v);
    plan.writeV1 = V1Changes(plan);
  } else if (plan.oldV1.present) {
    plan.removeV1 = true;
  }
  return plan;
}

StepResult CarryOutTagEditPlan(const std::string& path, const TagEditPlan& plan) {
  using Change = tags::TagFileEdit::Change;
  const Change v2Change = plan.writeV2 ? Change::Write : plan.removeV2 ? Change::Remove : Change::Keep;
  const Change v1Change = plan.writeV1 ? Change::Write : plan.removeV1 ? Change::Remove : Change::Keep;
  if (v2Change == Change::Keep && v1Change == Change::Keep) {
    return plan.failure.empty() ? Unchanged() : Failed(plan.failure);
  }
  // Both tags change in one step on the locked file: it goes from its old
  // content to its new one at once. A part that cannot be done (plan.failure)
  // does not keep the other part from being done.
  std::string why;
  tags::TagFileEdit edit;
  if (!edit.Open(path, &why)) return Failed(why);
  if (!SameAsPlanned(edit, plan)) return Failed(platform::ChangedByAnotherProgram);
  edit.v2 = plan.newV2;
  edit.v1 = plan.newV1;
  SharedTagCache().Forget(path);
  if (!edit.Commit(v2Change, v1Change, &why)) {
    return Failed(plan.failure.empty() ? why : plan.failure + "; " + why);
  }
  return plan.failure.empty() ? Changed() : Failed(plan.failure);
}

namespace {

// A copy is asked for: done, it changed the file, whatever the texts were.
StepResult CarryOutCopy(const std::string& path, const Result<TagEditPlan>& plan) {
  if (!plan) return Failed(plan.error());
  if (!plan->note.empty()) return Unchanged(plan->note);
  const StepResult result = CarryOutTagEditPlan(path, *plan);
  return result.ok() ? Changed() : result;
}

}  // namespace

StepResult CopyTagV1ToV2(const std::string& path) {
  return CarryOutCopy(path, PlanCopyTagV1ToV2(path));
}

StepResult CopyTagV2ToV1(const std::string& path) {
  return CarryOutCopy(path, PlanCopyTagV2ToV1(path));
}

StepResult ApplyTagEdits(const std::string& path, const TagEditForm& form) {
  const Result<TagEditPlan> plan = PlanTagEdits(path, form);
  if (!plan) return Failed(plan.error());
  return CarryOutTagEditPlan(path, *plan);
}

}  // namespace vorel::jobs

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/step_result.h"
#include "jobs/tag_cache.h"
#include "jobs/tag_fields.h"
#include "tags/id3v2_frames.h"
#include "tags/tag_v1.h"
#include "tags/tag_v2.h"
#include "text/transform.h"

namespace vorel::jobs {

// One field row of the tag editor page: its lock check box and its text.
struct FieldEdit {
  bool lock = false;
  std::string text;
};

// The tag editor page as the WriteTags job reads it. With several files
// (singleFile false) and no transform, only the locked fields are written
// and every other field keeps the file's value; a tag whose write flag is
// set is kept (and made only when a field changes), one whose flag is clear
// is removed. The window locks the fields the user edited and clears a flag
// only where the user unticked the box and confirmed.
struct TagEditForm {
  bool writeV2 = true;  // check box "ID3v2 Tag" ticked or partly ticked
  bool writeV1 = true;  // check box "ID3v1 Tag" ticked or partly ticked
  std::array<FieldEdit, V2RowCount> v2Fields;
  std::array<FieldEdit, V1RowCount> v1Fields;
  text::TextTransform transform{};
  bool singleFile = false;  // exactly one audio file is selected
  // Changes to frames outside the rows (any text frame, TXXX, COMM, USLT,
  // APIC), applied after the rows when the ID3v2 tag is written.
  std::vector<tags::FrameEdit> frameEdits;
};

// What a tag step would do to one file: both tags as read and as they would
// be written. A tag is written only when a field or frame changes, so that
// an edit that changes nothing adds no empty tag to an untagged file.
struct TagEditPlan {
  tags::TagV2 oldV2, newV2;
  tags::TagV1 oldV1, newV1;
  bool writeV2 = false, removeV2 = false;
  bool writeV1 = false, removeV1 = false;
  // A part that cannot be done (an ID3v2 header that cannot be removed).
  Error failure;
  // Why the step has nothing to do (a copy without the tag to copy from):
  // the step is Unchanged with this note.
  Error note;

  bool Changes() const { return writeV2 || removeV2 || writeV1 || removeV1; }
};

// Whether two ID3v1 records hold the same fields.
bool SameTagV1Fields(const tags::TagV1& a, const tags::TagV1& b);

// Reads the file under `options` and computes each step's plan, or why the
// file cannot be planned (no regular file, tags that cannot be read). An
// Unchanged result of the step (no tag to copy) gives a plan with nothing to
// change and its note.
[[nodiscard]] Result<TagEditPlan> PlanCopyTagV1ToV2(const std::string& path,
                                                    const tags::ReadOptions& options);
[[nodiscard]] Result<TagEditPlan> PlanCopyTagV2ToV1(const std::string& path,
                                                    const tags::ReadOptions& options);
[[nodiscard]] Result<TagEditPlan> PlanTagEdits(const std::string& path, const TagEditForm& form,
                                               const tags::ReadOptions& options);

// The leading decimal number of a text ("03" and "3/12" give 3), 0 without
// one; numbers past 32 bits stop at the largest.
std::uint32_t LeadingNumber(std::string_view text);

// Numbers the selected tracks in order: the file of list index i gets the
// track numbers[i] (0: the file is no track to number), "N" or, with
// `withTotal`, "N/total" in the ID3v2 tag and N in the ID3v1 tag.
struct TrackNumbering {
  std::vector<std::uint32_t> numbers;
  std::uint32_t total = 0;
  bool withTotal = false;
};

// The form with the track locked to `number` (of `numbering`) in the tags
// the form writes.
TagEditForm NumberedForm(const TagEditForm& form, const TrackNumbering& numbering,
                         std::uint32_t number);

// Whether a field changes and, if so, its new value. A locked field, or any
// field when only one file is selected, takes the page's text (empty
// included). Otherwise a chosen transform rewrites the current value (an
// absent or empty value becomes empty); with no transform the field stays.
std::optional<std::string> ResolveField(bool lock, std::string_view text,
                                        const std::optional<std::string>& current,
                                        const text::TextTransform& transform, bool singleFile);

// ReadTagV2 for a step that goes on to write the tag: a regular file too
// short to hold an ID3v2 header (an empty file) holds no tag, so that a new
// tag goes in front of its bytes, instead of failing the read.
[[nodiscard]] Result<tags::TagV2> ReadTagV2ForWrite(const std::string& path,
                                                   const tags::ReadOptions& options);
// The same from a file already open.
[[nodiscard]] Result<tags::TagV2> ReadTagV2ForWrite(tags::FileReader& file,
                                                   const tags::ReadOptions& options);

// The steps below read the file under `reading.options` and tell
// `reading.cache` of the file before they write it.

// The copy from ID3v1 to ID3v2: the ID3v1 fields go into the ID3v2 tag. A file without an ID3v1
// block is left alone (Unchanged).
StepResult CopyTagV1ToV2(const std::string& path, const TagReading& reading,
                         const tags::TagWriteContext& to);

// The copy from ID3v2 to ID3v1: the ID3v2 texts go into the ID3v1 tag (appended when the file has
// none). A file without an ID3v2 header is left alone (Unchanged).
StepResult CopyTagV2ToV1(const std::string& path, const TagReading& reading,
                         const tags::TagWriteContext& to);

// The tag editor's job: the page's fields go into both tags; a tag whose box is not
// ticked is removed from the file.
StepResult ApplyTagEdits(const std::string& path, const TagEditForm& form,
                         const TagReading& reading, const tags::TagWriteContext& to);

}  // namespace vorel::jobs

#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "jobs/step_result.h"
#include "tags/tag_v2.h"
#include "text/transform.h"

namespace vorel::jobs {

// One field row of the tag editor page: its lock check box and its text.
struct FieldEdit {
  bool lock = false;
  std::string text;
};

// The ID3v2 rows of the tag editor page, in the page's order.
enum V2Row : std::size_t {
  V2Track, V2Title, V2Artist, V2Album, V2Year, V2Genre,
  V2Comm, V2Comp, V2Orig, V2Copy, V2Url, V2Encod,
  V2RowCount
};

// The frame slot (tags::FrameSlot) each ID3v2 row edits. TLAN, TDRC, TIT1
// and TOAL have no row and are written back as they were read.
inline constexpr std::array<std::size_t, V2RowCount> V2RowSlots = {
    tags::SlotTrack,    tags::SlotTitle,      tags::SlotArtist,    tags::SlotAlbum,
    tags::SlotYear,     tags::SlotGenre,      tags::SlotComment,   tags::SlotComposer,
    tags::SlotOrigArtist, tags::SlotCopyright, tags::SlotUrl,      tags::SlotEncodedBy,
};

// The ID3v1 rows of the tag editor page, in the page's order.
enum V1Row : std::size_t {
  V1Track, V1Title, V1Artist, V1Album, V1Year, V1Comm, V1Genre,
  V1RowCount
};

// The tag editor page as the WriteTags job reads it.
struct TagEditForm {
  bool writeV2 = true;  // check box "ID3v2 Tag"
  bool writeV1 = true;  // check box "ID3v1 Tag"
  std::array<FieldEdit, V2RowCount> v2Fields;
  std::array<FieldEdit, V1RowCount> v1Fields;
  text::TextTransform transform{};
  bool singleFile = false;  // exactly one audio file is selected
};

// The leading decimal number of a text ("03" and "3/12" give 3), 0 without
// one; numbers past 32 bits stop at the largest.
std::uint32_t LeadingNumber(std::string_view text);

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
bool ReadTagV2ForWrite(tags::TagV2& tag, const std::string& path, std::string* why = nullptr);

// Kind 1: the ID3v1 fields go into the ID3v2 tag. A file without an ID3v1
// block is left alone (Unchanged).
StepResult CopyTagV1ToV2(const std::string& path);

// Kind 2: the ID3v2 texts go into the ID3v1 tag (appended when the file has
// none). A file without an ID3v2 header is left alone (Unchanged).
StepResult CopyTagV2ToV1(const std::string& path);

// Kind 3: the page's fields go into both tags; a tag whose box is not
// ticked is removed from the file.
StepResult ApplyTagEdits(const std::string& path, const TagEditForm& form);

}  // namespace vorel::jobs

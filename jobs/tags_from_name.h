// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "jobs/masks.h"
#include "jobs/step_result.h"
#include "jobs/tag_cache.h"
#include "tags/write_options.h"
#include "text/transform.h"

namespace vorel::jobs {

// How the parsed fields and the file's values are merged (method combo box).
enum class FillMethod : std::uint8_t {
  KeepFileValues = 0,  // the file's value when it has one, else the parsed one
  PreferName = 1,      // the parsed value when there is one, else the file's
  FillGaps = 2,        // the parsed value only where the file has none (as 0)
  NameOnly = 3,        // the parsed values alone
};

// The options of the tags-from-names page.
struct TagsFromNameOptions {
  bool usePath = false;  // parse the whole path, folders included
  NameMask mask = std::string(DefaultMask);
  FillMethod method = FillMethod::KeepFileValues;
  TagSource tagSource = TagSource::V1;
  std::array<bool, MainFieldCount> fixed{};  // the field's check box is ticked
  std::array<std::string, MainFieldCount> fixedTexts;  // the field's edit
  std::string replaceWhat;
  std::string replaceWith;
  text::TextTransform transform{};
};

// Splits the file name (or the whole path without extension, with usePath)
// into the six fields by the mask, then applies the replacement and the
// transform to each present, non-empty field. A path without "." gives no
// fields.
NameFields ParseNameByMask(const std::string& path, const TagsFromNameOptions& options);

// The parsed fields merged with the file's values by the method (any other
// method value gives no fields).
NameFields MergeFields(const NameFields& parsed, const NameFields& fileValues, FillMethod method);

// With `apply` (how and where to write): the TagsFromNames step, writes the
// tags that `tagSource` names (the ID3v1 genre and the other ten ID3v2
// frames keep the file's values). Without (null): the preview; `preview`, when given, receives for
// each field that is not fixed the text its edit shows (empty when absent),
// and nothing (leave the edit as it is) for a fixed field; the preview
// fails (after filling `preview`) when the file cannot be examined. The
// file's values are read through `reading`.
StepResult TagsFromName(const std::string& path, const tags::TagWriteContext* apply,
                        const TagsFromNameOptions& options, const TagReading& reading,
                        NameFields* preview = nullptr);

}  // namespace vorel::jobs

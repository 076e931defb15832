// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/tags_from_name.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "jobs/tag_edit.h"
#include "tags/tag_file.h"
#include "tags/tag_v1.h"
#include "tags/tag_v2.h"
#include "text/utf8.h"

namespace vorel::jobs {
namespace {

// Fills a file's ID3 tags from the text of its name. ParseNameByMask cuts the name into optional
// fields by a mask, MergeFields settles each one against the value the file holds, and
// TagsFromName runs both, either to fill a preview or to write the tags. An absent field (the mask
// has no placeholder for it) is kept apart from an empty one (its placeholder matched no text).
// Decode and Encode surround the parsing so that names are cut between code points, not inside
// them.
std::u32string Decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  // DecodeUtf8 moves pos past what it read, so the loop has no step of its own.
  for (std::size_t pos = 0; pos < s.size();) out += text::DecodeUtf8(s, pos);
  return out;
}

std::string Encode(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) text::AppendUtf8(out, c);
  return out;
}

bool IsPlaceholder(std::u32string_view mask, std::size_t at) {
  return at + 1 < mask.size() && mask[at] == U'%' && mask[at + 1] >= U'0' && mask[at + 1] <= U'5';
}

// The literal text of the mask from `from` up to its next placeholder.
std::u32string_view LiteralAt(std::u32string_view mask, std::size_t from) {
  std::size_t end = from;
  while (end < mask.size() && !IsPlaceholder(mask, end)) ++end;
  return mask.substr(from, end - from);
}

using ParsedName = std::array<std::optional<std::u32string>, MainFieldCount>;

// The part of the name each placeholder of the mask stands for. A literal
// character of the mask stands for one character of the name; both are
// walked by code points.
ParsedName SplitByMask(std::u32string name, std::u32string mask) {
  ParsedName parsed;
  std::size_t p = 0;
  while (p + 1 < mask.size()) {
    if (IsPlaceholder(mask, p)) {
      std::size_t n = mask[p + 1] - U'0';
      parsed[n] = p < name.size() ? name.substr(p) : std::u32string();
      // The field ends where the literal text after the placeholder (up to
      // the next placeholder or the mask's end) first occurs, so "%2 - %1"
      // splits "The Beatles - Let It Be" at " - ", not at the first blank;
      // only where the whole text does not occur, at its first character.
      // The end is looked for only when the mask goes on for two more
      // characters at least, so a last literal character is not.
      if (p + 3 < mask.size()) {
        const std::u32string_view literal = LiteralAt(mask, p + 2);
        std::size_t q = literal.empty() ? std::u32string::npos : parsed[n]->find(literal);
        if (q == std::u32string::npos) q = parsed[n]->find(mask[p + 2]);
        if (q != std::u32string::npos) {
          parsed[n]->resize(q);
          name.erase(0, p + q);
          mask.erase(0, p + 2);
          p = 0;
        }
      }
    }
    ++p;
  }
  return parsed;
}

// A field as parsed, with the replacement and the text transform applied.
std::string FieldText(const std::u32string& parsed, const TagsFromNameOptions& options) {
  std::string field = Encode(parsed);
  if (!field.empty()) {
    field = text::ReplaceAll(std::move(field), options.replaceWhat, options.replaceWith);
    if (auto transformed = text::ApplyTextTransform(field, options.transform))
      field = std::move(*transformed);
  }
  return field;
}

bool ReadsV2(TagSource s) { return s == TagSource::V2 || s == TagSource::V2AndV1; }
bool ReadsV1(TagSource s) { return s == TagSource::V1 || s == TagSource::V2AndV1; }

// The fields a run would write, for the preview (the fixed ones left
// out), from the tags as the cache holds them; a file that cannot be read
// fails, its preview still shown.
StepResult PreviewFromName(const std::string& path, const NameFields& parsed,
                           const TagsFromNameOptions& options, const TagReading& reading,
                           NameFields* preview) {
  Error unreadable;
  NameFields values = reading.cache.LoadValues(path, options.tagSource, reading.options, &unreadable);
  NameFields result = MergeFields(parsed, values, options.method);
  if (preview) {
    for (std::size_t i = 0; i < MainFieldCount; ++i)
      (*preview)[i] = options.fixed[i] ? std::nullopt
                                       : std::optional<std::string>(result[i].value_or(""));
  }
  if (!unreadable.empty()) return Failed(std::move(unreadable));
  return Unchanged();
}

// The fields of the tags the edit read, as far as `source` reads them.
FileTagFields HeldFields(const tags::TagFileEdit& edit, TagSource source) {
  const tags::TagV2& v2 = edit.v2;
  const tags::TagV1& v1 = edit.v1;
  FileTagFields held;
  held.v2Loaded = ReadsV2(source);
  held.v2Usable = ReadsV2(source) && v2.present;
  for (std::size_t i = 0; i < MainFieldCount; ++i)
    if (held.v2Usable) held.v2[i] = v2.text[MainFieldSlots[i]];
  held.v1Loaded = true;
  held.v1Present = v1.present;
  held.v1Track = v1.track;
  held.v1Texts = {v1.title, v1.artist, v1.album, v1.year, v1.comment};
  return held;
}

// The six fields into the ID3v2 tag; its other slots keep what the file
// held.
void PutIntoV2(const NameFields& result, tags::TagV2& v2) {
  for (std::size_t i = 0; i < MainFieldCount; ++i) {
    std::optional<std::string> text = result[i];
    if (text && text->empty()) text.reset();  // an empty text writes no frame
    tags::SetTagText(v2, MainFieldSlots[i], std::move(text));
  }
}

// The six fields into the ID3v1 tag, each cut to its width; the genre stays.
void PutIntoV1(const NameFields& result, tags::TagV1& v1) {
  if (result[0]) v1.track = LeadingNumber(*result[0]);
  auto text = [&](std::size_t i) {
    return result[i] ? std::string_view(*result[i]) : std::string_view();
  };
  tags::CopyFixedField(v1.title, text(1), tags::TitleWidth);
  tags::CopyFixedField(v1.artist, text(2), tags::ArtistWidth);
  tags::CopyFixedField(v1.album, text(3), tags::AlbumWidth);
  tags::CopyFixedField(v1.year, text(4), tags::YearWidth);
  tags::CopyFixedField(v1.comment, text(5), tags::CommentWidth);
}

}  // namespace

NameFields ParseNameByMask(const std::string& path, const TagsFromNameOptions& options) {
  NameFields fields;
  if (path.empty()) return fields;
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return fields;
  std::string_view raw = std::string_view(path).substr(0, dot);
  if (!options.usePath) {
    std::size_t slash = raw.rfind('/');
    if (slash != std::string_view::npos) raw = raw.substr(slash + 1);
  }
  const ParsedName parsed = SplitByMask(Decode(text::ToValidUtf8(raw)), Decode(options.mask));
  for (std::size_t i = 0; i < MainFieldCount; ++i) {
    if (parsed[i]) fields[i] = FieldText(*parsed[i], options);
  }
  return fields;
}

// Presence decides, not content: with PreferName an empty parsed field still replaces the file's
// text.
NameFields MergeFields(const NameFields& parsed, const NameFields& fileValues, FillMethod method) {
  NameFields result;
  for (std::size_t i = 0; i < MainFieldCount; ++i) {
    switch (method) {
      case FillMethod::KeepFileValues:
      case FillMethod::FillGaps:  // the same rule: parsed only where the file has none
        result[i] = fileValues[i] ? fileValues[i] : parsed[i];
        break;
      case FillMethod::PreferName:
        result[i] = parsed[i] ? parsed[i] : fileValues[i];
        break;
      case FillMethod::NameOnly:
        result[i] = parsed[i];
        break;
      default:
        break;
    }
  }
  return result;
}

StepResult TagsFromName(const std::string& path, const tags::TagWriteContext* apply,
                        const TagsFromNameOptions& options, const TagReading& reading,
                        NameFields* preview) {
  const NameFields parsed = ParseNameByMask(path, options);
  const TagSource source = options.tagSource;
  if (apply == nullptr) return PreviewFromName(path, parsed, options, reading, preview);
  if (!ReadsV2(source) && !ReadsV1(source)) {
    return Unchanged(Error::Message("no tag version chosen"));
  }

  // Both tags are read from the locked file (a tag that cannot be read
  // fails the step) and change in one step.
  tags::TagFileEdit edit;
  if (Result<void> opened = edit.Open(path, reading.options, apply->batch); !opened) {
    return Failed(opened.error().empty() ? Error::Message("cannot read the file") : opened.error());
  }
  if (!ReadsV1(source)) tags::ClearTagV1(edit.v1);
  NameFields result = MergeFields(parsed, FileValues(HeldFields(edit, source), source), options.method);
  for (std::size_t i = 0; i < MainFieldCount; ++i)
    if (options.fixed[i]) result[i] = options.fixedTexts[i];

  reading.cache.Forget(path);
  if (ReadsV2(source)) PutIntoV2(result, edit.v2);
  if (ReadsV1(source)) PutIntoV1(result, edit.v1);
  using Change = tags::TagFileEdit::Change;
  if (Result<void> written = edit.Commit(ReadsV2(source) ? Change::Write : Change::Keep,
                                         ReadsV1(source) ? Change::Write : Change::Keep,
                                         *apply);
      !written) {
    return Failed(written.error());
  }
  return Changed();
}

}  // namespace vorel::jobs

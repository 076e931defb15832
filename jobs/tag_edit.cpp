#include "jobs/tag_edit.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "jobs/tag_cache.h"
#include "tags/genres.h"
#include "tags/tag_v1.h"

namespace vorel::jobs {
namespace {

// A step works on regular files only: an entry that became a folder (or
// vanished) since the listing fails with the reason.
bool CheckRegularFile(const std::string& path, std::string& why) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = std::strerror(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return false;
  }
  return true;
}

// An empty text writes no frame; say so in the record.
std::optional<std::string> FrameText(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

bool HasTransform(const text::TextTransform& t) {
  return static_cast<std::uint8_t>(t.translit) != 0 || static_cast<std::uint8_t>(t.caseMode) != 0;
}

}  // namespace

std::uint32_t LeadingNumber(std::string_view text) {
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(c - '0'), 0xFFFFFFFFu);
  }
  return static_cast<std::uint32_t>(value);
}

bool ReadTagV2ForWrite(tags::TagV2& tag, const std::string& path, std::string* why) {
  if (tags::ReadTagV2(tag, path, why)) return true;
  // An ID3v2 header takes 10 bytes.
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= 10) return false;
  tags::ClearTagV2(tag);
  tag.fileLength = static_cast<std::uint64_t>(st.st_size);
  if (why) why->clear();
  return true;
}

std::optional<std::string> ResolveField(bool lock, std::string_view text,
                                        const std::optional<std::string>& current,
                                        const text::TextTransform& transform, bool singleFile) {
  if (lock || singleFile) return std::string(text);
  if (!HasTransform(transform)) return std::nullopt;
  return text::ApplyTextTransform(current.value_or(std::string()), transform)
      .value_or(std::string());
}

StepResult CopyTagV1ToV2(const std::string& path) {
  std::string why;
  if (!CheckRegularFile(path, why)) return Failed(why);
  tags::TagV1 v1;
  tags::ClearTagV1(v1);
  tags::ReadTagV1(v1, path);
  if (!v1.present) return Unchanged("no ID3v1 tag");
  tags::TagV2 v2;
  if (!tags::ReadTagV2(v2, path, &why)) return Failed(why);

  tags::SetTagText(v2, tags::SlotTitle, FrameText(v1.title));
  tags::SetTagText(v2, tags::SlotArtist, FrameText(v1.artist));
  tags::SetTagText(v2, tags::SlotAlbum, FrameText(v1.album));
  tags::SetTagText(v2, tags::SlotTrack, std::to_string(v1.track & 0xFF));  // 0 gives "0"
  tags::SetTagText(v2, tags::SlotYear, FrameText(v1.year));
  tags::SetTagText(v2, tags::SlotGenre, FrameText(std::string(tags::GenreName(v1.genre))));
  tags::SetTagText(v2, tags::SlotComment, FrameText(v1.comment));

  SharedTagCache().Forget(path);
  if (!tags::WriteTagV2(v2, path, &why)) return Failed(why);
  return Changed();
}

StepResult CopyTagV2ToV1(const std::string& path) {
  std::string why;
  if (!CheckRegularFile(path, why)) return Failed(why);
  tags::TagV2 v2;
  if (!tags::ReadTagV2(v2, path, &why)) return Failed(why);
  if (!v2.present) return Unchanged("no ID3v2 tag");
  tags::TagV1 v1;
  tags::ClearTagV1(v1);
  tags::ReadTagV1(v1, path);  // replace or append; track and genre start from it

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

  SharedTagCache().Forget(path);
  if (!tags::WriteTagV1(v1, path, &why)) return Failed(why);
  return Changed();
}

StepResult ApplyTagEdits(const std::string& path, const TagEditForm& form) {
  std::string why;
  if (!CheckRegularFile(path, why)) return Failed(why);
  bool wrote = false;
  std::string failure;  // a failed ID3v2 step does not keep the ID3v1 step from running

  tags::TagV2 v2;
  if (!ReadTagV2ForWrite(v2, path, &why)) return Failed(why);
  if (form.writeV2) {
    bool changed = false;
    for (std::size_t row = 0; row < V2RowCount; ++row) {
      const std::size_t slot = V2RowSlots[row];
      auto value = ResolveField(form.v2Fields[row].lock, form.v2Fields[row].text, v2.text[slot],
                                form.transform, form.singleFile);
      if (!value) continue;
      tags::SetTagText(v2, slot, FrameText(std::move(*value)));
      changed = true;
    }
    if (changed) {
      SharedTagCache().Forget(path);
      if (tags::WriteTagV2(v2, path, &why)) wrote = true;
      else failure = "ID3v2: " + why;
    }
  } else if (v2.present && v2.tagSize == 0) {
    // A header that is not usable (version 2.2 or older, or a size past the
    // end of the file) is not dropped: the file keeps it, and says so.
    failure = "ID3v2: the tag is not readable (version 2." + std::to_string(v2.version) +
              " or a size past the end) and cannot be removed";
  } else if (v2.present) {
    SharedTagCache().Forget(path);
    if (tags::RemoveTagV2(v2, path, &why)) wrote = true;
    else failure = "ID3v2: " + why;
  }

  // Read after the ID3v2 step, so the record sees the file as it now is.
  tags::TagV1 v1;
  tags::ClearTagV1(v1);
  tags::ReadTagV1(v1, path);
  if (form.writeV1) {
    bool changed = false;
    auto resolve = [&](V1Row row, const std::string& current,
                       const text::TextTransform& transform) {
      auto value = ResolveField(form.v1Fields[row].lock, form.v1Fields[row].text, current,
                                transform, form.singleFile);
      changed = changed || value.has_value();
      return value;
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
    if (changed) {
      SharedTagCache().Forget(path);
      if (tags::WriteTagV1(v1, path, &why)) wrote = true;
      else failure += (failure.empty() ? "ID3v1: " : "; ID3v1: ") + why;
    }
  } else if (v1.present) {
    SharedTagCache().Forget(path);
    if (tags::RemoveTagV1(v1, path, &why)) wrote = true;
    else failure += (failure.empty() ? "ID3v1: " : "; ID3v1: ") + why;
  }
  if (!failure.empty()) return Failed(failure);
  return wrote ? Changed() : Unchanged();
}

}  // namespace vorel::jobs

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorel::tags {

// Field widths of the ID3v1.1 block, counted in characters. Every character
// that CP1251 holds is one byte in the file.
inline constexpr std::size_t TitleWidth = 30;
inline constexpr std::size_t ArtistWidth = 30;
inline constexpr std::size_t AlbumWidth = 30;
inline constexpr std::size_t YearWidth = 4;
inline constexpr std::size_t CommentWidth = 28;

inline constexpr std::uint8_t GenreNone = 148;

// One ID3v1 tag in memory. Texts are UTF-8, each at most its width in
// characters and never ending in a blank after a read.
struct TagV1 {
  std::string title;
  std::string artist;
  std::string album;
  std::string year;
  std::string comment;
  std::uint32_t track = 0;  // only the low 8 bits reach the file
  std::uint8_t genre = GenreNone;
  bool present = false;  // the file held an ID3v1 block when last read
};

// Removes blanks (0x20 only) from the end of the text.
void TrimTrailingSpaces(std::string& text);

// Puts at most `width` characters of `source` into `field` and trims the
// trailing blanks. A null source empties the field.
void CopyFixedField(std::string& field, const char* source, std::size_t width);
void CopyFixedField(std::string& field, std::string_view source, std::size_t width);

void ClearTagV1(TagV1& tag);

// `why`, when given, receives the reason of a false result.
bool ReadTagV1(TagV1& tag, const std::string& path, std::string* why = nullptr);
bool WriteTagV1(const TagV1& tag, const std::string& path, std::string* why = nullptr);
bool RemoveTagV1(const TagV1& tag, const std::string& path, std::string* why = nullptr);

}  // namespace vorel::tags

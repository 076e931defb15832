// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/genres.h"

#include <string>

namespace vorel::tags {

// The ID3v1 genre table: the byte in the file, the parenthesised number of an
// ID3v2 TCON frame and the genre combo boxes all index it. 0-79 are the
// first list, 80-125 the first extension, 126-191 Winamp's, which every
// current reader knows.
const std::array<std::string_view, GenreCount> GenreNames = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop",
    "Jazz", "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap",
    "Reggae", "Rock", "Techno", "Industrial", "Alternative", "Ska", "Death Metal", "Pranks",
    "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance",
    "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise",
    "Alt. Rock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop",
    "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic",
    "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta Rap", "Top 40",
    "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave", "Psychedelic",
    "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka",
    "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk", "Folk/Rock", "National Folk", "Swing",
    "Fast-Fusion", "Bebob", "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock",
    "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus",
    "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber Music",
    "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club",
    "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet",
    "Punk Rock", "Drum Solo", "A Cappella", "Euro-House", "Dance Hall", "Goa", "Drum & Bass",
    "Club-House", "Hardcore", "Terror", "Indie", "BritPop", "Negerpunk", "Polsk Punk", "Beat",
    "Christian Gangsta Rap", "Heavy Metal", "Black Metal", "Crossover", "Contemporary Christian",
    "Christian Rock", "Merengue", "Salsa", "Thrash Metal", "Anime", "JPop", "Synthpop",
    "Abstract", "Art Rock", "Baroque", "Bhangra", "Big Beat", "Breakbeat", "Chillout",
    "Downtempo", "Dub", "EBM", "Eclectic", "Electro", "Electroclash", "Emo", "Experimental",
    "Garage", "Global", "IDM", "Illbient", "Industro-Goth", "Jam Band", "Krautrock", "Leftfield",
    "Lounge", "Math Rock", "New Romantic", "Nu-Breakz", "Post-Punk", "Post-Rock", "Psytrance",
    "Shoegaze", "Space Rock", "Trop Rock", "World Music", "Neoclassical", "Audiobook",
    "Audio Theatre", "Neue Deutsche Welle", "Podcast", "Indie Rock", "G-Funk", "Dubstep",
    "Garage Rock", "Psybient",
};

// The first match wins and the scan covers the whole table. The cast to a byte loses nothing: the
// last index is 191, so a result of 255 can only mean GenreNone and never a genre.
std::uint8_t GenreIndex(std::string_view name) {
  for (std::size_t i = 0; i < GenreNames.size(); ++i) {
    if (GenreNames[i] == name) return static_cast<std::uint8_t>(i);
  }
  return GenreNone;
}

// The view points at a string literal, so it stays valid while the program runs. GenreNone needs
// no check before the call: 255 lies past the table and gives the empty name.
std::string_view GenreName(unsigned index) {
  return index < GenreNames.size() ? GenreNames[index] : std::string_view();
}

}  // namespace vorel::tags

namespace vorel::tags {

std::optional<std::uint8_t> FindGenre(std::string_view text) {
  // Three digits at most keep the number at 999 or below, so std::stoul can neither throw nor
  // overflow. Leading zeros are accepted: "017" gives 17. Four digits, as in "0017", are compared
  // with the names instead and match none.
  if (!text.empty() && text.size() <= 3 &&
      text.find_first_not_of("0123456789") == std::string_view::npos) {
    const unsigned n = static_cast<unsigned>(std::stoul(std::string(text)));
    if (n < GenreNames.size()) return static_cast<std::uint8_t>(n);
    // A number past the table, such as "200", ends the search here. No name consists of digits
    // alone, so the loop below could not have found it either.
    return std::nullopt;
  }
  // Folds the ASCII letters only, whatever the locale. Other bytes have to be equal as they stand.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < GenreNames.size(); ++i) {
    const std::string_view name = GenreNames[i];
    // The equal length is what lets the loop below index `text` with positions of `name`; it also
    // rejects most names without looking at a letter.
    if (name.size() != text.size()) continue;
    bool same = true;
    // The loop stops at the first letter that differs, and both sides are folded, so "hip-hop" and
    // "HIP-HOP" both give 7.
    for (std::size_t k = 0; k < name.size() && same; ++k) same = lower(name[k]) == lower(text[k]);
    if (same) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

}  // namespace vorel::tags

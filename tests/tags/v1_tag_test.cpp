// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tags/genres.h"
#include "tags/tag_v1.h"
#include "tags/v1_test_files.h"
#include "support/outcome.h"
#include "support/writes.h"

namespace vorel::tags {
namespace {

using testsupport::FileSize;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// A 128-byte ID3v1 block: "TAG", zeros, and the given bytes at their offsets.
std::string Block(std::vector<std::pair<std::size_t, std::string>> parts = {}) {
  std::string block(128, '\0');
  block.replace(0, 3, "TAG");
  // A part replaces as many bytes as it has, so the block stays 128 bytes long if the part ends by
  // offset 128; two bytes at 127 would make it 129. The tests use these offsets: title 3, artist
  // 33, album 63, year 93, comment 97, track 126, genre 127.
  for (const auto& [offset, bytes] : parts) block.replace(offset, bytes.size(), bytes);
  return block;
}

// The filler byte is the letter U, so no stretch of it can spell "TAG" or "ID3": a tag in a test
// file comes from the bytes a test adds on purpose.
std::string Audio(std::size_t n) { return std::string(n, '\x55'); }

// The 10-byte header of a version 3 ID3v2 tag whose frames take `size` bytes
// (below 16384).
std::string TagV2Head(std::size_t size) {
  // The size is stored seven bits to a byte, so 200 becomes 1 and 72 (1 * 128 + 72). The two
  // higher size bytes stay zero, which is why 16384 no longer fits. The explicit length 8 keeps
  // the NULs of the literal.
  return std::string("ID3\x03\0\0\0\0", 8) + static_cast<char>(size >> 7) +
         static_cast<char>(size & 0x7F);
}

// ---------------------------------------------------------------- genres

// The names every current reader gives the bytes (Winamp's list).
TEST(Genres, TableHasWinampsNames) {
  // Valid indexes are thus 0 to 191; the next test relies on this when it expects no name for 192.
  ASSERT_EQ(GenreNames.size(), 192u);
  const std::pair<unsigned, std::string_view> known[] = {
      {0, "Blues"},       {40, "Alt. Rock"}, {79, "Hard Rock"},       {123, "A Cappella"},
      {147, "Synthpop"},  {148, "Abstract"}, {160, "Electroclash"}, {185, "Neue Deutsche Welle"},
      {191, "Psybient"},
  };
  for (const auto& [index, name] : known) EXPECT_EQ(GenreName(index), name) << index;
  // Every name finds its own index, so no name is in the table twice.
  for (unsigned i = 0; i < GenreNames.size(); ++i) EXPECT_EQ(GenreIndex(GenreName(i)), i) << i;
}

TEST(Genres, LookupsAreExact) {
  struct Row {
    const char* name;
    std::uint8_t index;
  };
  const Row rows[] = {
      {"Rock", 17},  {"rock", GenreNone},   {"", GenreNone}, {"Rock ", GenreNone},
      {"Drum & Bass", 127}, {"JPop", 146}, {"Abstract", 148}, {"Psybient", 191},
  };
  // GenreIndex wants the name exactly as the table has it: "rock" and "Rock " both give GenreNone.
  // FindGenre below is looser and also takes "psybient" and the decimal text "191".
  for (const Row& row : rows) EXPECT_EQ(GenreIndex(row.name), row.index) << row.name;
  for (unsigned none : {192u, 254u, 255u}) EXPECT_EQ(GenreName(none), "") << none;
  EXPECT_EQ(FindGenre("191"), 191);
  EXPECT_EQ(FindGenre("psybient"), 191);
  // 192 is a well-formed number just past the last index, so the range is checked as well as the
  // digits.
  EXPECT_EQ(FindGenre("192"), std::nullopt);
  EXPECT_EQ(FindGenre(""), std::nullopt);
}

// ---------------------------------------------------------------- fields

TEST(FixedField, CutsToWidthInCharactersAndTrims) {
  struct Row {
    const char* name;
    std::string source;
    std::size_t width;
    std::string expected;
  };
  const std::string forty(40, 'x');
  // Ж takes two bytes in UTF-8, so the string constructor that repeats one char cannot build this
  // text.
  const std::string cyrillic40 = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "Ж";
    return s;
  }();
  const std::string cyrillic30 = cyrillic40.substr(0, 60);  // 30 letters of 2 bytes
  // The cut comes before the trim. In the second row the first 30 characters are 28 letters and
  // two blanks, and those blanks then go; trimming first would leave them, because "tail" still
  // stands behind them.
  const Row rows[] = {
      {"long title keeps 30", forty, 30, forty.substr(0, 30)},
      {"blanks at the cut go", std::string(28, 'a') + "   tail", 30, std::string(28, 'a')},
      {"cyrillic counts letters", cyrillic40, 30, cyrillic30},
      {"year of five digits", "20245", 4, "2024"},
      {"short text stays", "Abc", 28, "Abc"},
      {"only blanks go, tabs stay", "a\t  ", 30, "a\t"},
      {"all blanks", "    ", 30, ""},
      {"ends at a NUL", std::string("ab\0cd", 5), 30, "ab"},
      {"empty", "", 30, ""},
  };
  for (const Row& row : rows) {
    // A leftover value shows that the field is replaced, also when the source is empty.
    std::string field = "old";
    CopyFixedField(field, row.source, row.width);
    EXPECT_EQ(field, row.expected) << row.name;
  }
  std::string field = "old";
  // A null C string counts as empty text and still clears the old value.
  CopyFixedField(field, static_cast<const char*>(nullptr), 30);
  EXPECT_EQ(field, "");
  CopyFixedField(field, "c string  ", 30);
  EXPECT_EQ(field, "c string");
}

TEST(FixedField, TrimTrailingSpacesRemovesOnlyBlanks) {
  struct Row {
    // Blank means the space character alone. In "a \t" the tab ends the run, so the space before
    // it stays too.
    std::string text, expected;
  } const rows[] = {{"a  ", "a"}, {"  a", "  a"}, {"   ", ""},
                    {"", ""},     {"a\n", "a\n"}, {"a \t", "a \t"}};
  // The trim works in place, so it gets a copy and the message can still show the original, in
  // brackets that make its blanks visible.
  for (const Row& row : rows) {
    std::string text = row.text;
    TrimTrailingSpaces(text);
    EXPECT_EQ(text, row.expected) << "[" << row.text << "]";
  }
}

TEST(TagV1Record, ClearedRecord) {
  TagV1 tag;
  tag.title = "x";
  tag.track = 5;
  tag.genre = 3;
  tag.present = true;
  // The cleared genre is GenreNone and not 0, since 0 is a real genre, "Blues".
  ClearTagV1(tag);
  EXPECT_EQ(tag.title, "");
  EXPECT_EQ(tag.comment, "");
  EXPECT_EQ(tag.track, 0u);
  EXPECT_EQ(tag.genre, GenreNone);
  EXPECT_FALSE(tag.present);
}

// ---------------------------------------------------------------- reading

class TagV1Files : public ::testing::Test {
 protected:
  // Must stay declared before path: members are initialised in order of declaration, and the
  // initialiser of path uses the folder.
  TempFolder folder;
  std::string path = folder / "a.mp3";
};

TEST_F(TagV1Files, ReadsBlockFields) {
  struct Row {
    const char* name;
    std::string block;
    TagV1 expected;
  };
  auto tag = [](std::string title, std::string artist, std::string album, std::string year,
                std::string comment, std::uint32_t track, std::uint8_t genre) {
    TagV1 t;
    t.title = title;
    t.artist = artist;
    t.album = album;
    t.year = year;
    t.comment = comment;
    t.track = track;
    t.genre = genre;
    t.present = true;
    return t;
  };
  // Byte 125 decides how the comment ends. If it is zero, byte 126 is the track, as in the row
  // with 28 letters and track 7. With "x*" at the end, byte 125 is 'x', so '*' belongs to the
  // comment and the track is 0. With 29 letters byte 125 is the last 'c', which again means no
  // track.
  const Row rows[] = {
      {"plain v1.1",
       Block({{3, "Title"},
              {33, "Artist"},
              {63, "Album"},
              {93, "1999"},
              {97, "Comment"},
              {126, "\x07"},
              {127, "\x11"}}),
       tag("Title", "Artist", "Album", "1999", "Comment", 7, 17)},
      {"blank padding is dropped",
       Block({{3, "Song" + std::string(26, ' ')}, {33, std::string(30, ' ')}, {93, "99  "}}),
       tag("Song", "", "", "99", "", 0, 0)},
      {"field ends at its first NUL", Block({{3, std::string("ab\0cd", 5)}}),
       tag("ab", "", "", "", "", 0, 0)},
      {"full 30-byte fields", Block({{3, std::string(30, 't')}, {33, std::string(30, 'r')}}),
       tag(std::string(30, 't'), std::string(30, 'r'), "", "", "", 0, 0)},
      {"v1.0 comment of 30 bytes: no track", Block({{97, std::string(28, 'c') + "x*"}}),
       tag("", "", "", "", std::string(28, 'c') + "x*", 0, 0)},
      {"v1.0 comment of 29 bytes: no track", Block({{97, std::string(29, 'c')}}),
       tag("", "", "", "", std::string(29, 'c'), 0, 0)},
      {"v1.1: 28 bytes of comment, then the track",
       Block({{97, std::string(28, 'c')}, {126, "\x07"}}),
       tag("", "", "", "", std::string(28, 'c'), 7, 0)},
      {"genre 255 is no genre", Block({{127, "\xFF"}}), tag("", "", "", "", "", 0, GenreNone)},
      {"genre 148 is Abstract", Block({{127, "\x94"}}), tag("", "", "", "", "", 0, 148)},
      {"genre 191 is Psybient", Block({{127, "\xBF"}}), tag("", "", "", "", "", 0, 191)},
      {"genre 200 is kept as it is", Block({{127, "\xC8"}}), tag("", "", "", "", "", 0, 200)},
      {"CP1251 becomes UTF-8", Block({{3, "\xCF\xF0\xE8\xE2\xE5\xF2"}, {33, "\xA8\xB8"}}),
       tag("Привет", "Ёё", "", "", "", 0, 0)},
  };
  for (const Row& row : rows) {
    // The block has to be the last 128 bytes of the file, so the audio goes in front of it.
    WriteFile(path, Audio(1000) + row.block);
    TagV1 got;
    // A failed ASSERT leaves the whole test, so the remaining rows are not run; the EXPECT lines
    // below let the loop go on.
    ASSERT_TRUE(ReadTagV1(got, path, {})) << row.name;
    EXPECT_EQ(got.title, row.expected.title) << row.name;
    EXPECT_EQ(got.artist, row.expected.artist) << row.name;
    EXPECT_EQ(got.album, row.expected.album) << row.name;
    EXPECT_EQ(got.year, row.expected.year) << row.name;
    EXPECT_EQ(got.comment, row.expected.comment) << row.name;
    EXPECT_EQ(got.track, row.expected.track) << row.name;
    EXPECT_EQ(got.genre, row.expected.genre) << row.name;
    EXPECT_TRUE(got.present) << row.name;
  }
}

TEST_F(TagV1Files, ShortOrTaglessFilesHaveNoBlock) {
  struct Row {
    const char* name;
    std::string bytes;
    bool hasTag;
  };
  // The last rows turn on where the ID3v2 tag ends. A stated size of 200 ends it at byte 210. With
  // 200 bytes behind the header the block starts at 210 and counts; with 199 it starts at 209,
  // inside the tag, and does not. With 72 the file is 10 + 72 + 128 = 210 bytes, all of it ID3v2
  // tag.
  const Row rows[] = {
      {"0 bytes", "", false},
      {"1 byte", "T", false},
      {"9 bytes", "TAGTAGTAG", false},
      {"10 bytes", "ID3\x03" + std::string(6, '\0'), false},
      {"127 bytes that begin with TAG", Block().substr(0, 127), false},
      {"128 bytes that are a block", Block({{3, "Only tag"}}), true},
      {"128 bytes of audio", Audio(128), false},
      {"TAG not at 128 before the end", Block() + "x", false},
      {"lower-case tag", "tag" + Block().substr(3), false},
      // An ID3v2 tag of 10 + 200 bytes ahead of the last 128.
      {"block right behind an ID3v2 tag", TagV2Head(200) + std::string(200, '\0') + Block(), true},
      {"ID3v2 tag states one byte into the block",
       TagV2Head(200) + std::string(199, '\0') + Block(), false},
      {"file that is all ID3v2 tag ending in TAG", TagV2Head(200) + std::string(72, '\0') + Block(),
       false},
  };
  for (const Row& row : rows) {
    WriteFile(path, row.bytes);
    TagV1 got;
    // The record starts with a stale title and the opposite of the expected present, so a reader
    // that returns without touching it fails the checks. A failed read must leave a cleared
    // record, not the previous file's fields.
    got.title = "stale";
    got.present = !row.hasTag;
    EXPECT_EQ(ReadTagV1(got, path, {}).ok(), row.hasTag) << row.name;
    EXPECT_EQ(got.present, row.hasTag) << row.name;
    if (!row.hasTag) {
      EXPECT_EQ(got.title, "") << row.name;
      EXPECT_EQ(got.genre, GenreNone) << row.name;
    }
  }
}

TEST_F(TagV1Files, PathsThatAreNoFile) {
  TagV1 tag;
  Error why;
  EXPECT_FALSE(testsupport::Done(ReadTagV1(tag, folder.path(), {}), &why));
  EXPECT_EQ(why.System(), EISDIR);
  EXPECT_FALSE(testsupport::Done(ReadTagV1(tag, (folder / "missing.mp3"), {}), &why));
  EXPECT_EQ(why.System(), ENOENT);
  EXPECT_FALSE(testsupport::Done(ReadTagV1(tag, "/dev/null", {}), &why));
  EXPECT_FALSE(tag.present);

  // Removing with present false succeeds without doing anything, so present has to be true for the
  // path itself to cause the failure.
  tag.present = true;
  EXPECT_FALSE(testsupport::Done(WriteTagV1(tag, folder.path(), {}, testsupport::Writes()), &why));
  EXPECT_FALSE(testsupport::Done(RemoveTagV1(tag, folder.path(), testsupport::Writes()), &why));
  EXPECT_FALSE(testsupport::Done(WriteTagV1(tag, "/dev/null", {}, testsupport::Writes()), &why));
}

TEST_F(TagV1Files, UnreadableFileGivesFalse) {
  WriteFile(path, Audio(10) + Block({{3, "Secret"}}));
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  // Other users may enter the folder, so that the EACCES expected below comes from the file's mode
  // 0 and not from the folder.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  // Mode bits do not stop root from reading, so the check runs as an unprivileged user. Its
  // conditions are joined into one bool, which includes that the record stays empty.
  EXPECT_AS_UNPRIVILEGED(([&] {
    TagV1 tag;
    Error why;
    return !testsupport::Done(ReadTagV1(tag, path, {}), &why) && why.System() == EACCES &&
           !tag.present && tag.title.empty();
  }));
}

// ---------------------------------------------------------------- writing

TagV1 SampleTag() {
  // present keeps its default, false, so writing this record appends a block; a test that wants a
  // replacement sets it.
  TagV1 tag;
  tag.title = "Title";
  tag.artist = "Artist";
  tag.album = "Album";
  tag.year = "2001";
  tag.comment = "Comment";
  tag.track = 3;
  tag.genre = 17;
  return tag;
}

TEST_F(TagV1Files, WritesTheBlockByteForByte) {
  struct Row {
    const char* name;
    TagV1 tag;
    std::string block;
  };
  // Gives a changed copy of the sample, so each row states just the fields in which it differs.
  auto with = [](auto change) {
    TagV1 tag = SampleTag();
    change(tag);
    return tag;
  };
  const std::string sample = Block({{3, "Title"},
                                    {33, "Artist"},
                                    {63, "Album"},
                                    {93, "2001"},
                                    {97, "Comment"},
                                    {126, "\x03"},
                                    {127, "\x11"}});
  std::string sample44 = sample;
  // 300 is 256 + 44, and the track has one byte.
  sample44[126] = 44;
  std::string noGenre = sample;
  noGenre[127] = '\xFF';
  std::string abstract = sample;
  abstract[127] = '\x94';
  std::string unknownGenre = sample;
  unknownGenre[127] = '\xC8';
  std::string longComment = sample;
  // The 30 letters fill bytes 97 to 126 and so take the place of the track. The 31st byte writes
  // the genre, 17, back at 127.
  longComment.replace(97, 31, std::string(30, 'c') + '\x11');
  std::string cutComment = sample;
  // The 28 letters end at byte 124. Byte 125 stays zero and marks byte 126, still 3 from the
  // sample, as the track.
  cutComment.replace(97, 28, std::string(28, 'c'));
  std::string cyrillic = sample;
  cyrillic.replace(3, 30, "\xCF\xF0\xE8\xE2\xE5\xF2" + std::string(24, '\0'));
  std::string unmapped = sample;
  // Seven bytes of text and 23 zeros fill the 30-byte field, so nothing of the sample's "Artist"
  // is left behind them. CP1252 has ö as F6 but lacks 日.
  unmapped.replace(33, 30, "Bj\xF6rk ?" + std::string(23, '\0'));
  std::string unmappedCyrillic = cyrillic;
  // One code page serves the whole block: the Cyrillic title brings in CP1251, which has no ö, so
  // the artist loses that letter as well.
  unmappedCyrillic.replace(33, 30, "Bj?rk ?" + std::string(23, '\0'));
  std::string cut = sample;
  cut.replace(3, 30, std::string(30, 'z'));
  cut.replace(93, 4, "1234");
  std::string cyrillicFull = sample;
  // Ж is the single byte C6 in CP1251, so 30 letters fill the album. The source has 35 letters in
  // 70 bytes; a cut at 30 bytes of UTF-8 would leave just 15.
  cyrillicFull.replace(63, 30, std::string(30, '\xC6'));
  std::string thirtyZh;
  for (int i = 0; i < 35; ++i) thirtyZh += "Ж";
  const Row rows[] = {
      {"sample record", SampleTag(), sample},
      {"track 300 keeps its low 8 bits", with([](TagV1& t) { t.track = 300; }), sample44},
      {"no genre is 255", with([](TagV1& t) { t.genre = GenreNone; }), noGenre},
      {"genre 148 is Abstract's byte", with([](TagV1& t) { t.genre = 148; }), abstract},
      {"a byte of no genre that another program wrote stays", with([](TagV1& t) { t.genre = 200; }),
       unknownGenre},
      {"without a track a 30-character comment is ID3v1.0", with([](TagV1& t) {
         t.comment = std::string(30, 'c');
         t.track = 0;
       }),
       longComment},
      {"with a track the comment has 28", with([](TagV1& t) { t.comment = std::string(30, 'c'); }),
       cutComment},
      {"Cyrillic as CP1251", with([](TagV1& t) { t.title = "Привет"; }), cyrillic},
      {"no Cyrillic: CP1252, what it lacks becomes ?", with([](TagV1& t) { t.artist = "Björk 日"; }),
       unmapped},
      {"Cyrillic: CP1251 for every field, what it lacks becomes ?", with([](TagV1& t) {
         t.title = "Привет";
         t.artist = "Björk 日";
       }),
       unmappedCyrillic},
      {"overlong texts are cut to their width", with([](TagV1& t) {
         t.title = std::string(45, 'z');
         t.year = "123456";
       }),
       cut},
      {"widths count letters, not UTF-8 bytes", with([&](TagV1& t) { t.album = thirtyZh; }),
       cyrillicFull},
  };
  for (const Row& row : rows) {
    WriteFile(path, Audio(500));
    ASSERT_TRUE(WriteTagV1(row.tag, path, {}, testsupport::Writes())) << row.name;
    std::string bytes = ReadFile(path);
    // 500 bytes of audio and one appended block make 628. The size is asserted first because
    // substr throws if the file is shorter than its start offset.
    ASSERT_EQ(bytes.size(), 628u) << row.name;
    EXPECT_EQ(bytes.substr(0, 500), Audio(500)) << row.name;
    EXPECT_EQ(bytes.substr(500), row.block) << row.name;
  }
}

// Fields left as read go back byte for byte when the page the block is
// written in cannot hold one of them: another program's UTF-8, or a Western
// name beside a new Cyrillic one, is not turned into "?". When the page
// holds them all they are written in it, so a UTF-8 block becomes CP1251.
TEST_F(TagV1Files, FieldsLeftAloneKeepTheirBytes) {
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語 in UTF-8
  // In the second row CP1252 lacks only Ю, while CP1251 lacks both ö and ü. The block therefore
  // stays in CP1252 and the new artist becomes "?". That row's literal is split before the "e"
  // because e is a hex digit and would otherwise be read as part of the \xFC escape.
  const struct {
    const char* name;
    std::string before;
    std::string artist;  // the one field the edit sets
    std::string after;
  } rows[] = {
      // One page for the block: CP1251 holds more of it than CP1252.
      {"western title beside a new Cyrillic artist", Block({{3, "\xC4rzte"}, {33, "Bj\xF6rk"}}),
       "Новый", Block({{3, "?rzte"}, {33, "\xCD\xEE\xE2\xFB\xE9"}})},
      {"a western title of more accents beside a short Cyrillic artist",
       Block({{3, "M\xF6tley Cr\xFC" "e"}}), "Ю", Block({{3, "M\xF6tley Cr\xFC" "e"}, {33, "?"}})},
      {"UTF-8 title beside an ASCII artist", Block({{3, japanese}, {33, "A"}}), "X",
       Block({{3, japanese}, {33, "X"}})},
      {"UTF-8 title that CP1251 holds is converted", Block({{3, "\xD0\x95\xD1\x89\xD1\x91"}, {33, "A"}}),
       "Новый", Block({{3, "\xC5\xF9\xB8"}, {33, "\xCD\xEE\xE2\xFB\xE9"}})},
      {"the field the user sets is written in the page", Block({{3, "T"}, {33, "\xC4rzte"}}),
       "Дом", Block({{3, "T"}, {33, "\xC4\xEE\xEC"}})},
      {"a UTF-8 block keeps every field left alone",
       Block({{3, "\xD0\x95\xD1\x89\xD1\x91"}, {63, japanese}, {33, "A"}}), "B",
       Block({{3, "\xD0\x95\xD1\x89\xD1\x91"}, {63, japanese}, {33, "B"}})},
  };
  for (const auto& row : rows) {
    WriteFile(path, Audio(500) + row.before);
    // The record has to come from the file, so that the artist is the one field that differs from
    // what was read. The read also sets present, so the write replaces the block; a second one
    // behind it would make the comparison from byte 500 fail.
    TagV1 tag;
    ASSERT_TRUE(ReadTagV1(tag, path, {})) << row.name;
    tag.artist = row.artist;
    ASSERT_TRUE(WriteTagV1(tag, path, {}, testsupport::Writes())) << row.name;
    EXPECT_EQ(ReadFile(path).substr(500), row.after) << row.name;
  }
}

TEST_F(TagV1Files, WriteReadRoundTrip) {
  TagV1 tag = SampleTag();
  tag.title = "Группа крови";
  tag.artist = std::string(30, 'A');
  tag.comment = "Ёлка — «ёж»";  // dash and guillemets are in CP1251
  tag.genre = GenreNone;
  // The largest track that one byte holds, so it comes back unchanged, unlike 300 in the test
  // above.
  tag.track = 255;
  // An empty file is a valid target: the block becomes its whole content, hence the size of 128 at
  // the end.
  WriteFile(path, "");
  ASSERT_TRUE(WriteTagV1(tag, path, {}, testsupport::Writes()));
  TagV1 back;
  ASSERT_TRUE(ReadTagV1(back, path, {}));
  EXPECT_EQ(back.title, tag.title);
  EXPECT_EQ(back.artist, tag.artist);
  EXPECT_EQ(back.album, tag.album);
  EXPECT_EQ(back.year, tag.year);
  EXPECT_EQ(back.comment, tag.comment);
  EXPECT_EQ(back.track, tag.track);
  EXPECT_EQ(back.genre, tag.genre);
  EXPECT_EQ(FileSize(path), 128u);
}

TEST_F(TagV1Files, PresentDecidesBetweenReplaceAndAppend) {
  const std::string original = Audio(300) + Block({{3, "Old"}});
  TagV1 tag;

  // Read first, as every caller does: the block is replaced in place.
  WriteFile(path, original);
  ASSERT_TRUE(ReadTagV1(tag, path, {}));
  tag.title = "New";
  ASSERT_TRUE(WriteTagV1(tag, path, {}, testsupport::Writes()));
  std::string bytes = ReadFile(path);
  // An unchanged size shows that the old block was overwritten; an append would add 128 bytes.
  ASSERT_EQ(bytes.size(), original.size());
  EXPECT_EQ(bytes.substr(0, 300), Audio(300));
  EXPECT_EQ(bytes.substr(303, 3), "New");

  // A record that says "no block" never puts a second block behind one
  // that is there: the file stays as it was.
  WriteFile(path, original);
  // The file ends in a block again, but the record now denies it. The write has to look at the
  // file itself to notice, and must refuse instead of trusting the record.
  tag.present = false;
  Error why;
  EXPECT_FALSE(testsupport::Done(WriteTagV1(tag, path, {}, testsupport::Writes()), &why));
  EXPECT_EQ(why.code(), Error::Code::TagV1AlreadyPresent) << why;
  EXPECT_EQ(ReadFile(path), original);

  // A file shorter than a block gets one appended.
  WriteFile(path, "abc");
  // The successful write above may not be relied on to leave present false, so it is set again for
  // the append.
  tag.present = false;
  ASSERT_TRUE(WriteTagV1(tag, path, {}, testsupport::Writes()));
  EXPECT_EQ(FileSize(path), 131u);
  EXPECT_EQ(ReadFile(path).substr(0, 6), "abcTAG");
}

TEST_F(TagV1Files, WriteFailuresLeaveTheFileAlone) {
  struct Row {
    const char* name;
    std::string bytes;
    bool present;
    mode_t mode;
  };
  // A write can fail on the file's mode or because the record says present and the file has no
  // block at its end. The read-only rows run under the test's own user and expect a refusal even
  // if that is root, whom mode bits alone do not stop.
  const Row rows[] = {
      {"read-only file, append", Audio(200), false, 0444},
      {"read-only file, replace", Audio(200) + Block({{3, "Old"}}), true, 0444},
      {"no write bit at all", Audio(200), false, 0},
      {"present but the block is gone", Audio(300), true, 0644},
      {"present but shorter than a block", Audio(100), true, 0644},
  };
  for (const Row& row : rows) {
    WriteFile(path, row.bytes);
    ASSERT_EQ(::chmod(path.c_str(), row.mode), 0);
    TagV1 tag = SampleTag();
    tag.present = row.present;
    Error why;
    EXPECT_FALSE(testsupport::Done(WriteTagV1(tag, path, {}, testsupport::Writes()), &why))
        << row.name;
    EXPECT_FALSE(why.empty()) << row.name;
    // The mode is restored before the content is compared: an ordinary user could not read the
    // file at mode 0, nor could the next row overwrite it at 0444.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(ReadFile(path), row.bytes) << row.name;
  }
}

TEST_F(TagV1Files, ReadOnlyFileForAnOrdinaryUser) {
  const std::string original = Audio(200) + Block({{3, "Old"}});
  WriteFile(path, original);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  // Anyone may create and rename files in this folder, so the refusal has to come from the file's
  // own mode. A write that put a new file in place of the read-only one would succeed here and
  // fail the test.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
  EXPECT_AS_UNPRIVILEGED(([&] {
    TagV1 tag = SampleTag();
    // Without this the removal would count as nothing to do and succeed.
    tag.present = true;
    Error why;
    return !testsupport::Done(WriteTagV1(tag, path, {}, testsupport::Writes()), &why) &&
           why.System() == EACCES &&
           !testsupport::Done(RemoveTagV1(tag, path, testsupport::Writes()), &why) &&
           why.System() == EACCES;
  }));
  EXPECT_EQ(ReadFile(path), original);
}

TEST_F(TagV1Files, WriteToAMissingFileCreatesNothing) {
  TagV1 tag = SampleTag();
  Error why;
  // No test file is written first, and present is false, so this is the append case, where an open
  // that creates files would leave one behind.
  EXPECT_FALSE(testsupport::Done(WriteTagV1(tag, path, {}, testsupport::Writes()), &why));
  EXPECT_EQ(why.System(), ENOENT);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A file-size limit makes the write stop part of the way, as a full disk does.
class FileSizeLimit {
 public:
  // The limit holds for the whole process, so the object should live just around the write under
  // test. The old limit is saved first, since the destructor needs it.
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit fails
    // with EFBIG instead, and this has to be set before the limit drops.
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    // Only the soft limit changes. An unprivileged process may raise that again up to the hard
    // limit, which the destructor depends on.
    lowered.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  // Undoes the steps in reverse, so the signal is still ignored for as long as the low limit is in
  // force.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  sighandler_t old_handler_{};
};

TEST_F(TagV1Files, ShortAppendIsAFailureAndIsUndone) {
  const std::string original = Audio(1000);
  WriteFile(path, original);
  Error why;
  {
    FileSizeLimit limit(1050);  // room for 50 of the 128 bytes
    EXPECT_FALSE(testsupport::Done(WriteTagV1(SampleTag(), path, {}, testsupport::Writes()), &why));
  }
  // The cause has to survive the clean-up: cutting the partial block off again must not replace
  // the error of the write. The file is compared after the limit is lifted.
  EXPECT_EQ(why.System(), EFBIG);
  EXPECT_EQ(ReadFile(path), original);
}

// ---------------------------------------------------------------- removing

TEST_F(TagV1Files, RemovesOnlyABlockThatIsThere) {
  struct Row {
    const char* name;
    std::string bytes;
    bool present;
    bool ok;
    std::string after;
  };
  const std::string withTag = Audio(400) + Block({{3, "T"}});
  // present decides whether the file is touched at all. When false, the removal succeeds and even
  // a block that is there stays. When true, the last 128 bytes must be a block, or the call fails
  // and cuts nothing; otherwise audio would be lost, as with the 400 bytes that have no block.
  const Row rows[] = {
      {"block removed", withTag, true, true, Audio(400)},
      {"only a block", Block(), true, true, ""},
      {"not present: nothing to do", withTag, false, true, withTag},
      {"not present, no block", Audio(400), false, true, Audio(400)},
      {"present but the block is gone", Audio(400), true, false, Audio(400)},
      {"present but shorter than a block", Audio(20), true, false, Audio(20)},
  };
  for (const Row& row : rows) {
    WriteFile(path, row.bytes);
    TagV1 tag;
    tag.present = row.present;
    Error why;
    EXPECT_EQ(testsupport::Done(RemoveTagV1(tag, path, testsupport::Writes()), &why), row.ok) << row.name << ": " << why;
    EXPECT_EQ(ReadFile(path), row.after) << row.name;
  }
}

TEST_F(TagV1Files, RemoveFromReadOnlyFileFails) {
  const std::string original = Audio(400) + Block();
  WriteFile(path, original);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  TagV1 tag;
  // Reading works at mode 0444 and sets present, without which the removal would succeed by doing
  // nothing.
  ASSERT_TRUE(ReadTagV1(tag, path, {}));
  Error why;
  EXPECT_FALSE(testsupport::Done(RemoveTagV1(tag, path, testsupport::Writes()), &why));
  EXPECT_EQ(why.System(), EACCES);
  EXPECT_EQ(ReadFile(path), original);
  // The record still says present after the failed removal, so a missing file is an error here
  // too.
  EXPECT_FALSE(testsupport::Done(RemoveTagV1(tag, (folder / "missing.mp3"), testsupport::Writes()), &why));
}

}  // namespace
}  // namespace vorel::tags

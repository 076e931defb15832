// SPDX-License-Identifier: GPL-3.0-or-later
// Forms that real files hold and that a write must keep: plain frame sizes
// in version 4 tags, frames that hold frames (chapters), compressed slot
// frames, an empty TYER beside TDRC, the language of a comment.
#include <gtest/gtest.h>

#include <map>

#include "tags/tag_file.h"
#include "tags/tag_v2.h"
#include "v2_test_util.h"
#include "support/outcome.h"
#include "support/writes.h"

namespace vorel::tags {
namespace {

using namespace testing;  // NOLINT: the byte builders

// A version 4 frame whose size is a plain 32-bit number, as iTunes wrote them.
std::string FramePlain(std::string_view id, std::string_view body) {
  return std::string(id) + BigEndian(static_cast<std::uint32_t>(body.size())) + "\0\0"_b +
         std::string(body);
}

// Picture data that holds no frame header anywhere.
std::string PictureData(std::size_t size) {
  std::string data = "\xFF\xD8\xFF\xE0"_b;
  for (std::size_t i = data.size(); i < size; ++i) data.push_back(static_cast<char>(0x80 + i % 97));
  return data;
}

const std::string kAudio = Audio(3000);

// A file's tag before, the slots an edit sets, and the frames after it.
struct EditCase {
  const char* name;
  std::string before;
  std::map<std::size_t, std::optional<std::string>> edit;
  std::string frames;
};

class RealFormsTest : public ::testing::Test {
 protected:
  std::string Path() { return folder_ / "a.mp3"; }
  TagV2 Read() {
    TagV2 tag;
    Error why;
    EXPECT_TRUE(testsupport::Done(ReadTagV2(tag, Path(), {}), &why)) << why;
    return tag;
  }
  // Reads the file, sets the slots given, writes it, and returns the new
  // file. The expected files are laid out exactly, without padding.
  std::string Edit(const std::map<std::size_t, std::optional<std::string>>& slots,
                   V2TextForm form = V2TextForm::Unicode, V2Version version = V2Version::Keep) {
    TagV2 tag = Read();
    for (const auto& [slot, text] : slots) SetTagText(tag, slot, text);
    Error why;
    EXPECT_TRUE(testsupport::Done(
                    WriteTagV2(tag, Path(),
                               testsupport::Writes({.version = version, .textForm = form, .padding = 0})),
                    &why))
        << why;
    return Slurp(Path());
  }
  TempFolder folder_;
};

std::string Carried(const TagV2& tag, std::string_view id) {
  for (const RawFrame& f : tag.extraFrames) {
    if (f.id == id) return f.body;
  }
  return "<none>";
}

// A 70,000-byte cover whose size 00 01 11 70 is a plain number: read as
// syncsafe it would be 18,672 bytes and the artist and comment behind it
// would be lost; a write would cut the cover.
TEST_F(RealFormsTest, PlainSizesInAVersion4TagHoldForTheWholeTag) {
  const std::string apic = "\0image/jpeg\0\x03\0"_b + PictureData(70000 - 14);
  ASSERT_EQ(apic.size(), 70000u);
  const struct {
    const char* name;
    std::string frames;
    std::size_t padding;
  } rows[] = {
      {"itunes_plain_sizes",
       FramePlain("TIT2", "\0Song"_b) + FramePlain("APIC", apic) + FramePlain("TPE1", "\0Artist"_b) +
           FramePlain("COMM", "\0eng\0Nice"_b),
       0},
      {"itunes_plain_sizes_then_padding",
       FramePlain("TIT2", "\0Song"_b) + FramePlain("APIC", apic) + FramePlain("TPE1", "\0Artist"_b) +
           FramePlain("COMM", "\0eng\0Nice"_b),
       2048},
      {"syncsafe_sizes",
       Frame4("TIT2", "\0Song"_b) + Frame4("APIC", apic) + Frame4("TPE1", "\0Artist"_b) +
           Frame4("COMM", "\0eng\0Nice"_b),
       100},
  };
  for (const auto& r : rows) {
    Put(Path(), Tag(4, r.frames, r.padding) + kAudio);
    TagV2 tag = Read();
    EXPECT_EQ(tag.text[SlotArtist].value_or("<absent>"), "Artist") << r.name;
    EXPECT_EQ(tag.text[SlotComment].value_or("<absent>"), "Nice") << r.name;
    EXPECT_EQ(Carried(tag, "APIC"), apic) << r.name;

    const std::string written = Edit({{SlotTitle, "New"}});
    // Written back as version 4, with syncsafe sizes.
    EXPECT_EQ(written, Tag(4, Frame4("TIT2", "\0New"_b) + Frame4("TPE1", "\0Artist"_b) +
                                  Frame4("COMM", "\0eng\0Nice"_b) + Frame4("APIC", apic)) +
                           kAudio)
        << r.name;
  }
}

// Small frames read the same either way; a frame past 127 bytes decides.
TEST_F(RealFormsTest, SizeReadingFollowsTheFramesThatLand) {
  const std::string long200 = "\0"_b + std::string(199, 'x');
  const struct {
    const char* name;
    std::string frames;
    const char* artist;
  } rows[] = {
      {"small_frames_either_way", FramePlain("TIT2", "\0A"_b) + FramePlain("TPE1", "\0B"_b), "B"},
      // 200 as syncsafe is 00 00 01 48; read plain it is 328 bytes and lands nowhere.
      {"syncsafe_long_frame", Frame4("TIT3", long200) + Frame4("TPE1", "\0B"_b), "B"},
      {"plain_long_frame", FramePlain("TIT3", long200) + FramePlain("TPE1", "\0B"_b), "B"},
  };
  for (const auto& r : rows) {
    Put(Path(), Tag(4, r.frames, 64) + kAudio);
    TagV2 tag = Read();
    EXPECT_EQ(tag.text[SlotArtist].value_or("<absent>"), r.artist) << r.name;
  }
}

// Chapters hold frames of their own: a tag of either version keeps them
// byte for byte; converted to version 3, their embedded frames take
// version 3 form (plain sizes, version 3 flags, encodings 0 and 1).
TEST_F(RealFormsTest, ChaptersAreCarriedWithTheirEmbeddedFrames) {
  const std::string bom = "\xFF\xFE"_b;
  const std::string longTitle(150, 'c');  // past 127 bytes: syncsafe and plain differ
  const std::string times = "\0\0\0\0\0\0\x03\xE8\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"_b;
  const std::string ctocHead = "toc\0\x03\x02" "ch0\0ch1\0"_b;
  const std::string v4 =
      Frame4("CTOC", ctocHead + Frame4("TIT2", "\x03" "Содержание"_b)) +
      Frame4("CHAP", "ch0\0"_b + times + Frame4("TIT2", "\x03" "Глава 1"_b) +
                         Frame4("TIT3", "\0"_b + longTitle)) +
      // An embedded frame with a data-length indicator and read-only status.
      Frame4("CHAP", "ch1\0"_b + times +
                         Frame4("TIT2", Syncsafe(11) + "\x02"_b + Utf16Be(u"Don’t"), 0x1001));
  const std::string v3 =
      Frame3("CTOC", ctocHead + Frame3("TIT2", "\x01"_b + bom + Utf16Le(u"Содержание"))) +
      Frame3("CHAP", "ch0\0"_b + times + Frame3("TIT2", "\x01"_b + bom + Utf16Le(u"Глава 1")) +
                         Frame3("TIT3", "\0"_b + longTitle)) +
      Frame3("CHAP", "ch1\0"_b + times +
                         Frame3("TIT2", "\x01"_b + bom + Utf16Le(u"Don’t"), 0x2000));
  Put(Path(), Tag(4, Frame4("TIT2", "\0Old"_b) + v4, 200) + kAudio);
  EXPECT_EQ(Edit({{SlotTitle, "New"}}), Tag(4, Frame4("TIT2", "\0New"_b) + v4) + kAudio);
  Put(Path(), Tag(4, Frame4("TIT2", "\0Old"_b) + v4, 200) + kAudio);
  EXPECT_EQ(Edit({{SlotTitle, "New"}}, V2TextForm::Unicode, V2Version::V23),
            Tag(3, Frame3("TIT2", "\0New"_b) + v3) + kAudio);

  // A version 3 tag's chapters go back as they were.
  Put(Path(), Tag(3, Frame3("TIT2", "\0Old"_b) + v3) + kAudio);
  EXPECT_EQ(Edit({{SlotTitle, "New"}}), Tag(3, Frame3("TIT2", "\0New"_b) + v3) + kAudio);
}

// A compressed or encrypted version 3 frame in a slot cannot be read; the
// slot frame that a write puts there replaces it. Left alone, it stays.
TEST_F(RealFormsTest, UnreadableSlotFrameIsReplacedByTheWrittenOne) {
  const std::string compressed = Frame3("TIT2", "\0\0\0\x20x\x9C\x01\x02\x03"_b, 0x0080);
  const std::string encrypted = Frame3("TIT2", "\x05\x01\x02\x03"_b, 0x0040);
  const std::string artist = Frame3("TPE1", "\0Band"_b);
  const struct {
    const char* name;
    std::string frame;
    std::map<std::size_t, std::optional<std::string>> edit;
    std::string frames;  // of the written tag
  } rows[] = {
      {"compressed_replaced", compressed, {{SlotTitle, "New"}}, Frame3("TIT2", "\0New"_b) + artist},
      {"encrypted_replaced", encrypted, {{SlotTitle, "New"}}, Frame3("TIT2", "\0New"_b) + artist},
      {"compressed_kept_when_title_untouched", compressed, {{SlotArtist, "Other"}},
       Frame3("TPE1", "\0Other"_b) + compressed},
  };
  for (const auto& r : rows) {
    Put(Path(), Tag(3, r.frame + artist) + kAudio);
    EXPECT_FALSE(Read().text[SlotTitle]) << r.name;
    EXPECT_EQ(Edit(r.edit), Tag(3, r.frames) + kAudio) << r.name;
  }
}

// An empty TYER beside a TDRC holds no year: the year comes from TDRC, and
// a write keeps TDRC unless the year was cleared.
TEST_F(RealFormsTest, EmptyYearBesideRecordingTime) {
  const std::string tdrc = Frame3("TDRC", "\0" "1988-05-01"_b);
  const struct {
    const char* name;
    std::map<std::size_t, std::optional<std::string>> edit;
    std::string frames;
  } rows[] = {
      {"title_edit_keeps_recording_time", {{SlotTitle, "New"}},
       Frame3("TIT2", "\0New"_b) + Frame3("TYER", "\0" "1988"_b) + tdrc},
      {"cleared_year_drops_it", {{SlotTitle, "New"}, {SlotYear, std::nullopt}},
       Frame3("TIT2", "\0New"_b)},
  };
  for (const auto& r : rows) {
    Put(Path(), Tag(3, Frame3("TYER", "\0"_b) + tdrc) + kAudio);
    EXPECT_EQ(Read().text[SlotYear].value_or("<absent>"), "1988") << r.name;
    EXPECT_EQ(Edit(r.edit), Tag(3, r.frames) + kAudio) << r.name;
  }
}

// A changed year takes the recording time beside it away: programs that
// prefer TDRC to TYER would show the old year. A year left alone keeps it.
TEST_F(RealFormsTest, ChangedYearDropsTheRecordingTime) {
  const std::string date = Frame3("TDRC", "\0" "1988-05-01"_b);
  const EditCase rows[] = {
      // Version 4 keeps its year in TDRC, and gets no TYER.
      {"v4_year_changed", Tag(4, Frame4("TDRC", "\0" "1988-05-01"_b)), {{SlotYear, "2020"}},
       Frame4("TDRC", "\0" "2020"_b)},
      {"v4_title_edit_keeps_it", Tag(4, Frame4("TDRC", "\0" "1988-05-01"_b)), {{SlotTitle, "T"}},
       Frame4("TIT2", "\0T"_b) + Frame4("TDRC", "\0" "1988-05-01"_b)},
      {"v3_both_year_changed", Tag(3, Frame3("TYER", "\0" "1988"_b) + date), {{SlotYear, "2020"}},
       Frame3("TYER", "\0" "2020"_b)},
      {"v3_same_year_set_keeps_it", Tag(3, Frame3("TYER", "\0" "1988"_b) + date),
       {{SlotYear, "1988"}, {SlotTitle, "T"}},
       Frame3("TIT2", "\0T"_b) + Frame3("TYER", "\0" "1988"_b) + date},
      {"v3_disagreeing_title_edit_keeps_both", Tag(3, Frame3("TYER", "\0" "2001"_b) + date),
       {{SlotTitle, "T"}}, Frame3("TIT2", "\0T"_b) + Frame3("TYER", "\0" "2001"_b) + date},
      {"v3_disagreeing_year_changed", Tag(3, Frame3("TYER", "\0" "2001"_b) + date),
       {{SlotYear, "2020"}}, Frame3("TYER", "\0" "2020"_b)},
      {"new_recording_time_with_new_year", Tag(3, Frame3("TYER", "\0" "1988"_b) + date),
       {{SlotYear, "2020"}, {SlotRecordingTime, "2020-01-02"}},
       Frame3("TYER", "\0" "2020"_b) + Frame3("TDRC", "\0" "2020-01-02"_b)},
  };
  for (const auto& r : rows) {
    Put(Path(), r.before + kAudio);
    EXPECT_EQ(Edit(r.edit), Tag(static_cast<unsigned char>(r.before[3]), r.frames) + kAudio) << r.name;
  }
}

// The slot's COMM keeps the language it was read with; a comment new to the
// file gets "eng".
TEST_F(RealFormsTest, CommentKeepsItsLanguage) {
  const EditCase rows[] = {
      {"title_edit_keeps_comment", Frame3("COMM", "\0eng\0Hello"_b), {{SlotTitle, "T"}},
       Frame3("TIT2", "\0T"_b) + Frame3("COMM", "\0eng\0Hello"_b)},
      {"edited_comment_keeps_language", Frame3("COMM", "\0rus\0Hello"_b), {{SlotComment, "Ёлка"}},
       Frame3("COMM", "\x01rus\xFF\xFE\0\0\xFF\xFE"_b + Utf16Le(u"Ёлка"))},
      {"new_comment_gets_eng", Frame3("TIT2", "\0T"_b), {{SlotComment, "Bye"}},
       Frame3("TIT2", "\0T"_b) + Frame3("COMM", "\0eng\0Bye"_b)},
      {"no_language_becomes_eng", Frame3("COMM", "\0\0\0\0\0Hi"_b), {{SlotComment, "Bye"}},
       Frame3("COMM", "\0eng\0Bye"_b)},
  };
  for (const auto& r : rows) {
    Put(Path(), Tag(3, r.before) + kAudio);
    EXPECT_EQ(Edit(r.edit), Tag(3, r.frames) + kAudio) << r.name;
  }
  Put(Path(), Tag(4, Frame4("COMM", "\x03" "deu\0Gut"_b)) + kAudio);
  EXPECT_EQ(Edit({{SlotTitle, "T"}}),
            Tag(4, Frame4("TIT2", "\0T"_b) + Frame4("COMM", "\x03" "deu\0Gut"_b)) + kAudio);
}

}  // namespace
}  // namespace vorel::tags

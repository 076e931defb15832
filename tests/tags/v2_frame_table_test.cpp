// SPDX-License-Identifier: GPL-3.0-or-later
// Every body layout of the frame table in versions 2.2, 2.3 and 2.4: read,
// listed, written back by an edit of another frame (byte for byte in its
// own version), and converted to the other version by the setting. Then
// the malformed forms real files hold, each read as mutagen reads it and
// never written into something worse.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tags/eight_bit.h"
#include "tags/id3v2_frame_table.h"
#include "tags/id3v2_frames.h"
#include "tags/tag_file.h"
#include "tags/tag_v2.h"
#include "v2_test_util.h"
#include "support/outcome.h"
#include "support/writes.h"

namespace vorel::tags {
namespace {

using namespace testing;  // NOLINT: the byte builders

// A version 2.2 frame: three-letter ID, three-byte size, no flags.
std::string Frame2(std::string_view id, std::string_view body) {
  // The size goes out high byte first. The casts keep the low eight bits of each shifted value, so
  // a four-byte body such as "\0Old" gives 00 00 04; a body of 2^24 bytes or more would not fit.
  const auto n = static_cast<std::uint32_t>(body.size());
  return std::string(id) + static_cast<char>(n >> 16) + static_cast<char>(n >> 8) +
         static_cast<char>(n) + std::string(body);
}

// Lets the tests loop over versions by number. The flags are dropped for version 2, whose frame
// header has no room for them, and a version other than 2 or 3 is built as version 4.
std::string FrameOf(unsigned char version, std::string_view id, std::string_view body,
                    std::uint16_t flags = 0) {
  if (version == 2) return Frame2(id, body);
  return version == 3 ? Frame3(id, body, flags) : Frame4(id, body, flags);
}

// One row drives up to nine rounds of the test below, three source versions by three targets. The
// first fields say what bytes to build and the later ones what the listing must show, in whatever
// version the frame ends up.
struct LayoutRow {
  const char* name;
  const char* id;     // the version 3 ID (version 4 where it differs: see v4Id)
  const char* v4Id;   // the version 4 ID, or null when the same
  const char* v2Id;   // the version 2.2 ID, or null when version 2.2 has none
  std::string body;   // the body in versions 3 and 4
  // Empty means the same body as in versions 3 and 4. The picture row needs its own because
  // version 2.2 holds a three-letter format ("PNG") where the later versions hold a MIME type.
  std::string v2Body; // the body in version 2.2 when it differs
  // What the listing gives as the description depends on the layout: the address in a POPM frame,
  // the owner in PRIV and UFID, the element ID in CHAP and CTOC, and the described content rather
  // than the file name in GEOB.
  const char* description;
  const char* text;   // what the listing shows, "" for none
  const char* language;
  // The test looks only at whether this is null; the ID it then searches for is taken from the id
  // field.
  const char* v4OnlyIn;  // the frame version 3 lacks is dropped by a conversion to 3
};

// A PNG signature with filler behind it, enough for a body that must be carried but not a picture
// that decodes. It stands before the table because objects of one source file are initialised in
// the order they are defined, and the picture row copies it.
const std::string kPng = "\x89PNG\r\n\x1A\nDATA"_b;

// Many bodies begin with a NUL, at which a std::string made from a plain literal would end, hence
// the _b suffix. Literals are split after some hex escapes ("\x03" "cover") because the escape
// would otherwise take the following "c" as another digit. In the popularimeter row C4 is the
// rating 196 and the four bytes 00 00 00 0C the count 12, listed as "196/12". The UTF-16 row holds
// 16 04 and 36 04, low byte first: U+0416 and U+0436, "Жж".
const LayoutRow kLayouts[] = {
    {"text", "TPE2", nullptr, "TP2", "\0Band"_b, "", "", "Band", "", nullptr},
    {"text_several_values", "TPE2", nullptr, "TP2", "\0Ray\0Anita"_b, "", "", "Ray/Anita", "", nullptr},
    {"text_utf16", "TIT3", nullptr, "TT3", "\x01\xFF\xFE\x16\x04\x36\x04"_b, "", "", "Жж", "", nullptr},
    {"url", "WOAR", nullptr, "WAR", "http://band.example/"_b, "", "", "http://band.example/", "", nullptr},
    {"user_text", "TXXX", nullptr, "TXX", "\0mood\0calm"_b, "", "mood", "calm", "", nullptr},
    {"user_text_list", "TXXX", nullptr, "TXX", "\0MusicBrainz Artist Id\0id-1\0id-2"_b, "",
     "MusicBrainz Artist Id", "id-1/id-2", "", nullptr},
    {"user_url", "WXXX", nullptr, "WXX", "\0home\0http://x.example/"_b, "", "home",
     "http://x.example/", "", nullptr},
    {"lyrics", "USLT", nullptr, "ULT", "\0engverse\0la la"_b, "", "verse", "la la", "eng", nullptr},
    {"described_comment", "COMM", nullptr, "COM", "\0engiTunNORM\0 0000 0001"_b, "", "iTunNORM",
     " 0000 0001", "eng", nullptr},
    {"picture", "APIC", nullptr, "PIC", "\0image/png\0\x03" "cover\0"_b + kPng,
     "\0PNG\x03" "cover\0"_b + kPng, "cover", "", "", nullptr},
    {"object", "GEOB", nullptr, "GEO", "\0application/x-data\0f.bin\0blob\0DATA"_b, "", "blob", "", "",
     nullptr},
    {"popularimeter", "POPM", nullptr, "POP", "me@example.org\0\xC4\0\0\0\x0C"_b, "",
     "me@example.org", "196/12", "", nullptr},
    {"private", "PRIV", nullptr, nullptr, "owner.example\0\x01\x02"_b, "", "owner.example", "", "",
     nullptr},
    {"unique_id", "UFID", nullptr, "UFI", "http://musicbrainz.org\0abc-123"_b, "",
     "http://musicbrainz.org", "", "", nullptr},
    {"people", "IPLS", "TIPL", "IPL", "\0producer\0P\0engineer\0E"_b, "", "",
     "producer: P/engineer: E", "", nullptr},
    {"chapter", "CHAP", nullptr, nullptr,
     "ch0\0\0\0\0\0\0\0\x03\xE8\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"_b, "", "ch0", "", "", nullptr},
    {"table_of_contents", "CTOC", nullptr, nullptr, "toc\0\x03\x01" "ch0\0"_b, "", "toc", "", "",
     nullptr},
    {"binary", "MCDI", nullptr, "MCI", "\x01\x02\x03"_b, "", "", "", "", nullptr},
    {"version_4_only", "TSOP", nullptr, nullptr, "\0Sort"_b, "", "", "Sort", "", "TSOP"},
};

// GoogleTest prints a failing parameter through this operator; without it the message would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const LayoutRow& r) { return os << r.name; }

// GoogleTest makes a new fixture, and so a new folder, for each row. Within a row all rounds share
// one file, so a round has to write its input before it reads.
class FrameTableTest : public ::testing::TestWithParam<LayoutRow> {
 protected:
  std::string Path() { return folder_ / "a.mp3"; }
  // Returns a value, so it can't use ASSERT macros, which need a void function. After a failed
  // read the caller still gets a tag and goes on with it.
  TagV2 Read() {
    TagV2 tag;
    Error why;
    EXPECT_TRUE(testsupport::Done(ReadTagV2(tag, Path(), {}), &why)) << why;
    return tag;
  }
  // The listed frame of the row, by its ID in the tag's version.
  static std::optional<FrameInfo> Listed(const TagV2& tag, std::string_view id) {
    // The first match wins, which is enough here since a row puts one frame of its ID into the
    // tag. The frame is returned as a copy, so it stays valid after the loop.
    for (const FrameInfo& f : ListFrames(tag, TagWriteOptions{})) {
      if (f.id == id) return f;
    }
    return std::nullopt;
  }
  // Written in that version, without padding.
  void EditTitle(V2Version version) {
    // Changes the title alone, so the frame under test passes through the write as one the user
    // did not touch. A failed ASSERT here leaves this helper but not the calling test, whose later
    // checks then run on the unedited file.
    TagV2 tag = Read();
    SetTagText(tag, SlotTitle, "New");
    Error why;
    ASSERT_TRUE(testsupport::Done(
                    WriteTagV2(tag, Path(), testsupport::Writes({.version = version, .padding = 0})),
                    &why))
        << why;
  }
  TempFolder folder_;
};

// For the people row this gives IPL, IPLS and TIPL for versions 2, 3 and 4. An empty result for
// version 2 means the frame does not exist there; the test skips such rows before it asks.
std::string IdIn(const LayoutRow& r, unsigned char version) {
  if (version == 2) return r.v2Id ? r.v2Id : "";
  return version >= 4 && r.v4Id ? r.v4Id : r.id;
}

// Each round builds a tag of a title and the row's frame, checks the listing, edits the title into
// the target version, and checks the same listing again on what was written, along with the title,
// the version and the audio.
TEST_P(FrameTableTest, ReadListedWrittenAndConverted) {
  const LayoutRow& r = GetParam();
  const std::string audio = Audio();
  for (const unsigned char version : {2, 3, 4}) {
    if (version == 2 && !r.v2Id) continue;
    SCOPED_TRACE(std::string("version 2.") + std::to_string(version));
    const std::string body = version == 2 && !r.v2Body.empty() ? r.v2Body : r.body;
    const std::string frame = FrameOf(version, IdIn(r, version), body);
    const std::string title = FrameOf(version, version == 2 ? "TT2" : "TIT2", "\0Old"_b);
    for (const int target : {0, 3, 4}) {  // 0: the tag's own version
      SCOPED_TRACE("written as " + std::to_string(target));
      // Written anew for each target because the round before has left its own edited, perhaps
      // converted, tag in the file.
      Put(Path(), Tag(version, title + frame) + audio);
      // A version 2.2 tag is listed under version 3 IDs once it is read, so TP2 in the file is
      // looked up as TPE2.
      const std::string listedId = IdIn(r, version >= 3 ? version : 3);
      const std::optional<FrameInfo> read = Listed(Read(), listedId);
      ASSERT_TRUE(read);
      EXPECT_EQ(read->description, r.description);
      EXPECT_EQ(read->language, r.language);
      // A frame without text and one with an empty text both compare as "", so the table does not
      // tell them apart.
      EXPECT_EQ(read->hasText ? read->text : std::string(), r.text);
      EditTitle(target == 3 ? V2Version::V23 : target == 4 ? V2Version::V24 : V2Version::Keep);

      // A version 2.2 tag is written as 2.3 even when its version is to be kept, so for it the
      // byte-for-byte check at the end of the round does not apply.
      const std::uint8_t written = target ? static_cast<std::uint8_t>(target) : (version == 4 ? 4 : 3);
      const TagV2 back = Read();
      EXPECT_EQ(back.version, written);
      EXPECT_EQ(back.text[SlotTitle].value_or(""), "New");
      const std::string file = Slurp(Path());
      // The tag size is used as the offset where the audio begins. Comparing everything from there
      // to the end shows both that the size is right and that the audio came through whole.
      EXPECT_EQ(file.substr(back.tagSize), audio);
      // This holds for a version 4 tag written as 3 only. The same ID found in a version 3 tag
      // stays there, and the checks below run on it.
      if (written == 3 && r.v4OnlyIn && version == 4) {
        EXPECT_FALSE(Listed(back, r.id)) << "a frame version 3 lacks is dropped";
        continue;
      }
      // The ID can change with the version: the people frame read as IPLS is expected as TIPL
      // after a write to version 4.
      const std::optional<FrameInfo> after = Listed(back, IdIn(r, written));
      ASSERT_TRUE(after) << IdIn(r, written);
      EXPECT_EQ(after->description, r.description);
      EXPECT_EQ(after->language, r.language);
      EXPECT_EQ(after->hasText ? after->text : std::string(), r.text);
      // In its own version the frame goes back byte for byte.
      if (written == version) {
        // The search includes the frame's header, so a changed size or flag fails as well as a
        // changed body.
        EXPECT_NE(file.find(frame), std::string::npos) << "the frame's bytes changed";
      }
    }
  }
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, FrameTableTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutRow>& info) { return info.param.name; });

// The forms real files hold that are not as the standard says, and what a
// title edit does to them: every other frame reads as before.
struct MalformedRow {
  const char* name;
  std::string tag;
  // Often the input frame itself, but not always: the NUL-padded TP1 must come back as a proper
  // TPE1.
  std::string kept;  // bytes that must still be in the file after the edit
  std::size_t slot;  // a slot whose text must read the same before and after
  const char* text;
};

TEST(MalformedForms, ReadAsMutagenReadsThemAndKeptByAnEdit) {
  // Flags 0x0009 mark a compressed frame with a data length in front, here 5000, which is 00 00 27
  // 08 in seven-bit bytes (39 * 128 + 8). The few bytes after it are no complete zlib stream, so
  // the frame can survive only by being carried as it is. It stands between two text frames, so
  // the reader must also step over it to find the artist.
  const std::string compressed = Frame4("APIC", Syncsafe(5000) + "x\x9C\x01\x02\x03\x04"_b, 0x0009);
  const MalformedRow rows[] = {
      {"extended_flag_without_header_v4",
       Tag(4, Frame4("TIT2", "\0Old"_b) + Frame4("TPE1", "\0Band"_b), 0, 0x40),
       Frame4("TPE1", "\0Band"_b), SlotArtist, "Band"},
      {"extended_flag_without_header_v3",
       Tag(3, Frame3("TIT2", "\0Old"_b) + Frame3("TPE1", "\0Band"_b), 0, 0x40),
       Frame3("TPE1", "\0Band"_b), SlotArtist, "Band"},
      // A NUL-padded version 2.2 name goes back under its version 3 ID.
      {"nul_padded_v22_name",
       Tag(3, Frame3("TIT2", "\0Old"_b) + Frame3("TP1\0"_b, "\0Ray"_b)),
       Frame3("TPE1", "\0Ray"_b), SlotArtist, "Ray"},
      {"several_values_in_v3", Tag(3, Frame3("TIT2", "\0Old"_b) + Frame3("TPE1", "\0Ray\0Anita"_b)),
       Frame3("TPE1", "\0Ray\0Anita"_b), SlotArtist, "Ray/Anita"},
      {"second_genre", Tag(3, Frame3("TIT2", "\0Old"_b) + Frame3("TCON", "\0(52)(53)"_b)),
       Frame3("TCON", "\0(52)(53)"_b), SlotGenre, "Electronic"},
      {"duplicate_text_frames",
       Tag(3, Frame3("TIT2", "\0Old"_b) + Frame3("TPE1", "\0A"_b) + Frame3("TPE1", "\0B"_b)),
       Frame3("TPE1", "\0A"_b) + Frame3("TPE1", "\0B"_b), SlotArtist, "A/B"},
      {"compressed_v4_picture", Tag(4, Frame4("TIT2", "\0Old"_b) + compressed + Frame4("TPE1", "\0X"_b)),
       compressed, SlotArtist, "X"},
      // A frame whose text is empty is a frame all the same.
      {"described_comment_without_text",
       Tag(3, Frame3("TIT2", "\0Old"_b) + Frame3("COMM", "\0engiTunNORM\0"_b)),
       Frame3("COMM", "\0engiTunNORM\0"_b), SlotComment, ""},
  };
  TempFolder folder;
  const std::string path = folder / "a.mp3";
  for (const MalformedRow& r : rows) {
    Put(path, r.tag + Audio());
    TagV2 tag;
    ASSERT_TRUE(ReadTagV2(tag, path, {})) << r.name;
    // The placeholder keeps a missing slot apart from an empty one: the comment without text must
    // be read as a present, empty slot.
    EXPECT_EQ(tag.text[r.slot].value_or("<absent>"), r.text) << r.name;
    SetTagText(tag, SlotTitle, "New");
    Error why;
    ASSERT_TRUE(testsupport::Done(WriteTagV2(tag, path, testsupport::Writes({.padding = 0})), &why))
        << r.name << ": " << why;
    const std::string file = Slurp(path);
    EXPECT_NE(file.find(r.kept), std::string::npos) << r.name;
    TagV2 back;
    ASSERT_TRUE(ReadTagV2(back, path, {})) << r.name;
    // Byte 3 of a tag, right after "ID3", is its major version; the edit must not change it when
    // no version is asked for.
    EXPECT_EQ(back.version, static_cast<unsigned char>(r.tag[3])) << r.name;
    EXPECT_EQ(back.text[SlotTitle].value_or(""), "New") << r.name;
    EXPECT_EQ(back.text[r.slot].value_or("<absent>"), r.text) << r.name;
    EXPECT_EQ(file.substr(back.tagSize), Audio()) << r.name;
  }
}

// A frame that runs one byte past the tag is read as far as the tag holds
// it, and an edit writes what was read (the byte past the tag is audio).
TEST(MalformedForms, FrameOverrunningTheTagByOneByte) {
  // The declared size is 28: 14 bytes for the title frame, then a 10-byte header and 4 body bytes
  // for TPE1. That header claims 5 bytes, so the fifth would be the first byte of the audio. What
  // remains is the encoding byte and "Ban".
  const std::string tag = Header(3, 0, 10 + 4 + 10 + 4) + Frame3("TIT2", "\0Old"_b) +
                          "TPE1"_b + BigEndian(5) + "\0\0\0Ban"_b;
  TempFolder folder;
  const std::string path = folder / "a.mp3";
  Put(path, tag + Audio());
  TagV2 read;
  ASSERT_TRUE(ReadTagV2(read, path, {}));
  EXPECT_EQ(read.text[SlotArtist].value_or(""), "Ban");
  SetTagText(read, SlotTitle, "New");
  ASSERT_TRUE(WriteTagV2(read, path, testsupport::Writes()));
  TagV2 back;
  ASSERT_TRUE(ReadTagV2(back, path, {}));
  EXPECT_EQ(back.text[SlotArtist].value_or(""), "Ban");
  // Fails if the write took the byte past the tag into the frame or cut it from the audio.
  EXPECT_EQ(Slurp(path).substr(back.tagSize), Audio());
}

// Tags whose frames cannot be found are read as none, and a write that
// would lose them is refused with the reason; the file stays as it was.
TEST(MalformedForms, UnreadableFramesRefuseTheWrite) {
  // The bit 0x40 means an extended header in versions 2.3 and 2.4 but compression of the whole tag
  // in 2.2, so the last row reaches the same refusal by another way.
  const struct {
    const char* name;
    std::string tag;
  } rows[] = {
      // The flag, and four bytes that are neither a frame ID nor a size that fits.
      {"damaged_extended_header_v4", Header(4, 0x40, 4 + 12) + "\x7F\x7F\x7F\x7F"_b + Frame4("TIT2", "\0Old"_b)},
      {"damaged_extended_header_v3", Header(3, 0x40, 4 + 12) + "\x00\x00\x40\x00"_b + Frame3("TIT2", "\0Old"_b)},
      {"compressed_version_2_2", Header(2, 0x40, 10) + "TT2\0\0\x04\0Old"_b},
  };
  TempFolder folder;
  const std::string path = folder / "a.mp3";
  for (const auto& r : rows) {
    Put(path, r.tag + Audio());
    TagV2 tag;
    // The read itself succeeds; framesUnread is what tells a caller that the absent texts are
    // unknown rather than missing.
    ASSERT_TRUE(ReadTagV2(tag, path, {})) << r.name;
    EXPECT_TRUE(tag.framesUnread) << r.name;
    SetTagText(tag, SlotArtist, "New");
    Error why;
    EXPECT_FALSE(testsupport::Done(WriteTagV2(tag, path, testsupport::Writes()), &why)) << r.name;
    // Checks the code as well as the failure, so that a write failing for some other reason, such
    // as a file error, does not pass for the refusal.
    EXPECT_EQ(why.code(), Error::Code::TagV2FramesUnread) << r.name << ": " << why;
    EXPECT_EQ(Slurp(path), r.tag + Audio()) << r.name;
  }
}

// The listing reads carried 8-bit texts in the page the file's texts are
// read in, as the slots are.
TEST(FrameListing, CarriedEightBitTextsReadInTheFilesPage) {
  // The same bytes stand in a slot frame and in a carried one, so both paths can be compared. F6
  // is "ö" in code page 1252 and "ц" in 1251.
  const std::string tag = Tag(3, Frame3("TPE1", "\0Bj\xF6rk"_b) + Frame3("TPE2", "\0Bj\xF6rk"_b));
  for (const auto& [choice, artist] :
       {std::pair{text::CodePageChoice::Cp1252, "Björk"}, std::pair{text::CodePageChoice::Cp1251, "Bjцrk"}}) {
    TagV2 read;
    ParseTagV2Frames(tag, read, ReadOptions{choice});
    EXPECT_EQ(read.text[SlotArtist].value_or(""), artist);
    // Without this flag the test would pass if TPE2 were not listed at all, since the check in the
    // loop would not run.
    bool listed = false;
    for (const FrameInfo& f : ListFrames(read, TagWriteOptions{})) {
      if (f.id != "TPE2") continue;
      EXPECT_EQ(f.text, artist);
      listed = true;
    }
    EXPECT_TRUE(listed);
  }
}

// One frame between versions 3 and 4: the flags, the group byte, the size
// indicators, the encodings version 3 lacks, the bodies too short for
// their layout (carried as they are) and the frames a chapter holds.
struct ConversionRow {
  const char* name;
  const char* id;
  std::uint8_t from, to;
  // In the bit layout of the version converted from; the flags in the expected pair are in that of
  // the target.
  std::uint16_t flags;
  std::string body;
  std::optional<std::pair<std::uint16_t, std::string>> converted;  // none: not convertible
};

class FrameConversionTest : public ::testing::TestWithParam<ConversionRow> {};

TEST_P(FrameConversionTest, FlagsAndBodyAsTheTargetVersionHasThem) {
  const ConversionRow& r = GetParam();
  const std::optional<RawFrame> out = ConvertFrame({r.id, r.flags, r.body}, r.from, r.to);
  // Must be fatal: the lines below read both optionals, and after the early return for "not
  // convertible" they rely on both being set.
  ASSERT_EQ(out.has_value(), r.converted.has_value());
  if (!out) return;
  EXPECT_EQ(out->id, r.id);
  EXPECT_EQ(out->flags, r.converted->first);
  EXPECT_EQ(out->body, r.converted->second);
}

// Four big-endian numbers of four bytes: start 0, end 0x3E8 = 1000 milliseconds, and two byte
// offsets with all bits set, which marks them as unused. Frames held by a chapter begin right
// after these 16 bytes.
const std::string kChapterTimes = "\0\0\0\0\0\0\x03\xE8\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"_b;

// Status flags move by one bit (0x7000 in version 4, 0xE000 in 3) and the group flag is 0x0040
// against 0x0020. Compressed frames go up but not down: a plain size 00 00 01 00 (256) becomes the
// seven-bit 00 00 02 00 (2 * 128), and the group byte, which follows the size in version 3, moves
// before it. Going down, a data length is cut off, and UTF-8 or big-endian UTF-16 text becomes
// little-endian UTF-16 with a byte order mark on each string, while the address of a user URL
// stays in single bytes.
const ConversionRow kConversions[] = {
    {"same_version", "TPE2", 3, 3, 0x0020, "\x09\0Band"_b, {{0x0020, "\x09\0Band"_b}}},
    // Version 4 to 3.
    {"v4_compressed", "TPE2", 4, 3, 0x0009, "\0\0\0\x05xxxx"_b, std::nullopt},
    {"v4_encrypted", "TPE2", 4, 3, 0x0004, "\x01\0Band"_b, std::nullopt},
    {"v4_status_flags", "MCDI", 4, 3, 0x7000, "\x01\x02"_b, {{0xE000, "\x01\x02"_b}}},
    {"v4_grouped", "TPE2", 4, 3, 0x0040, "\x07\0Band"_b, {{0x0020, "\x07\0Band"_b}}},
    {"v4_grouped_without_its_byte", "TPE2", 4, 3, 0x0040, "", std::nullopt},
    {"v4_data_length", "TPE2", 4, 3, 0x0001, "\0\0\0\x05\0Band"_b, {{0x0000, "\0Band"_b}}},
    {"v4_data_length_cut", "TPE2", 4, 3, 0x0001, "\0\0\0"_b, std::nullopt},
    {"v4_grouped_data_length", "TPE2", 4, 3, 0x0041, "\x07\0\0\0\x05\x03" "Band"_b,
     {{0x0020, "\x07\x01\xFF\xFE" "B\0a\0n\0d\0"_b}}},
    {"v4_utf8_user_url", "WXXX", 4, 3, 0, "\x03home\0http://x.example/"_b,
     {{0, "\x01\xFF\xFEh\0o\0m\0e\0\0\0http://x.example/"_b}}},
    {"v4_utf16be_comment", "COMM", 4, 3, 0, "\x02" "eng\0d\0\0\0v"_b,
     {{0, "\x01" "eng\xFF\xFE" "d\0\0\0\xFF\xFEv\0"_b}}},
    {"v4_latin1_comment", "COMM", 4, 3, 0, "\0engd\0v"_b, {{0, "\0engd\0v"_b}}},
    {"v4_comment_without_its_language", "COMM", 4, 3, 0, "\x03" "en"_b, {{0, "\x03" "en"_b}}},
    {"v4_picture_without_its_type", "APIC", 4, 3, 0, "\x03image/png\0"_b, {{0, "\x03image/png\0"_b}}},
    {"v4_unknown_encoding", "TPE2", 4, 3, 0, "\x04" "Band"_b, {{0, "\x04" "Band"_b}}},
    {"v4_chapter_too_short", "CHAP", 4, 3, 0, "ch0\0\0\0\0\0"_b, {{0, "ch0\0\0\0\0\0"_b}}},
    {"v4_table_of_contents_too_short", "CTOC", 4, 3, 0, "toc\0\x03"_b, {{0, "toc\0\x03"_b}}},
    {"v4_chapter_with_its_frames", "CHAP", 4, 3, 0, "ch0\0"_b + kChapterTimes + Frame4("TIT2", "\x03Hi"_b),
     {{0, "ch0\0"_b + kChapterTimes + Frame3("TIT2", "\x01\xFF\xFEH\0i\0"_b)}}},
    {"v4_chapter_with_frames_that_overrun_it", "CHAP", 4, 3, 0,
     "ch0\0"_b + kChapterTimes + "TIT2\0\0\0\x7F\0\0\x03Hi"_b,
     {{0, "ch0\0"_b + kChapterTimes + "TIT2\0\0\0\x7F\0\0\x03Hi"_b}}},
    {"v4_table_of_contents_with_its_frames", "CTOC", 4, 3, 0,
     "toc\0\x03\x01" "ch0\0"_b + Frame4("TIT2", "\x03Hi"_b),
     {{0, "toc\0\x03\x01" "ch0\0"_b + Frame3("TIT2", "\x01\xFF\xFEH\0i\0"_b)}}},
    // Version 3 to 4.
    {"v3_encrypted", "TPE2", 3, 4, 0x0040, "\x01\0Band"_b, std::nullopt},
    {"v3_status_flags", "MCDI", 3, 4, 0xE000, "\x01\x02"_b, {{0x7000, "\x01\x02"_b}}},
    {"v3_compressed", "TPE2", 3, 4, 0x0080, "\0\0\x01\0zzz"_b, {{0x0009, "\0\0\x02\0zzz"_b}}},
    {"v3_compressed_cut", "TPE2", 3, 4, 0x0080, "\0\0\x01"_b, std::nullopt},
    {"v3_compressed_grouped", "TPE2", 3, 4, 0x00A0, "\0\0\0\x03\x09zzz"_b,
     {{0x0049, "\x09\0\0\0\x03zzz"_b}}},
    {"v3_grouped", "TPE2", 3, 4, 0x0020, "\x09\0Band"_b, {{0x0040, "\x09\0Band"_b}}},
    {"v3_grouped_without_its_byte", "TPE2", 3, 4, 0x0020, "", std::nullopt},
    {"v3_utf16_kept", "COMM", 3, 4, 0, "\x01" "eng\xFF\xFE" "d\0\0\0\xFF\xFEv\0"_b,
     {{0, "\x01" "eng\xFF\xFE" "d\0\0\0\xFF\xFEv\0"_b}}},
};

INSTANTIATE_TEST_SUITE_P(Frames, FrameConversionTest, ::testing::ValuesIn(kConversions),
                         [](const ::testing::TestParamInfo<ConversionRow>& info) { return info.param.name; });

// An edit is checked before any file is touched.
struct EditCheckRow {
  const char* name;
  FrameEdit edit;
  bool accepted;
};

// Leaves the description and the picture fields at their defaults, so a row tests nothing but the
// values it names.
FrameEdit EditOf(FrameEdit::Kind kind, std::string id, std::string text = {}, std::string language = {}) {
  FrameEdit e;
  e.kind = kind;
  e.id = std::move(id);
  e.text = std::move(text);
  e.language = std::move(language);
  return e;
}

// An empty type stands for no type given, which a removal takes as every picture.
FrameEdit PictureEdit(std::string mime, std::optional<std::uint8_t> type,
                      FrameEdit::Kind kind = FrameEdit::Kind::AddPicture) {
  FrameEdit e;
  e.kind = kind;
  e.mime = std::move(mime);
  e.pictureType = type;
  return e;
}

class EditCheckTest : public ::testing::TestWithParam<EditCheckRow> {};

TEST_P(EditCheckTest, AcceptsOrRefusesWithAReason) {
  const EditCheckRow& r = GetParam();
  // The check gets the edit alone, with no tag or path, so its answer can't depend on what a file
  // holds.
  const Result<void> checked = CheckFrameEdit(r.edit);
  EXPECT_EQ(checked.ok(), r.accepted);
  if (!checked) {
    EXPECT_FALSE(checked.error().Text().empty());
  }
}

using K = FrameEdit::Kind;
// The last type accepted; the rows use it together with PictureTypeCount, one past it, to pin both
// sides of the limit.
const std::uint8_t LastPictureType = PictureTypeCount - 1;

// User text, user URLs and comments are refused under SetText, because they have kinds of their
// own that also carry a description. A rating is at most three digits and 255, so "0255" is
// refused though its value would fit; the count after the slash may have nine digits but not ten.
// An empty rating is valid and removes the frame.
const EditCheckRow kEditChecks[] = {
    {"text_frame", EditOf(K::SetText, "TPE2", "x"), true},
    {"url_frame", EditOf(K::SetText, "WOAR", "http://x/"), true},
    {"lower_case_id", EditOf(K::SetText, "tpe2", "x"), false},
    {"three_letter_id", EditOf(K::SetText, "TP2", "x"), false},
    {"id_of_five", EditOf(K::Remove, "TPE21"), false},
    {"id_beginning_with_a_digit", EditOf(K::Remove, "1ABC"), false},
    {"remove_any_valid_id", EditOf(K::Remove, "APIC"), true},
    {"user_text_by_set_text", EditOf(K::SetText, "TXXX", "x"), false},
    {"user_url_by_set_text", EditOf(K::SetText, "WXXX", "x"), false},
    {"comment_by_set_text", EditOf(K::SetText, "COMM", "x"), false},
    {"user_text_needs_no_id", EditOf(K::SetUserText, "", "x"), true},
    {"language_lower_case", EditOf(K::SetComment, "", "x", "eng"), true},
    {"language_upper_case", EditOf(K::SetLyrics, "", "x", "ENG"), true},
    {"language_of_two", EditOf(K::SetComment, "", "x", "en"), false},
    {"language_with_a_digit", EditOf(K::SetComment, "", "x", "e1g"), false},
    {"rating", EditOf(K::SetRating, "", "255"), true},
    {"rating_and_count", EditOf(K::SetRating, "", "0/123456789"), true},
    {"rating_removed", EditOf(K::SetRating, "", ""), true},
    {"rating_past_255", EditOf(K::SetRating, "", "256"), false},
    {"rating_of_four_digits", EditOf(K::SetRating, "", "0255"), false},
    {"rating_not_a_number", EditOf(K::SetRating, "", "high"), false},
    {"rating_with_an_empty_count", EditOf(K::SetRating, "", "200/"), false},
    {"count_without_a_rating", EditOf(K::SetRating, "", "/5"), false},
    {"count_of_ten_digits", EditOf(K::SetRating, "", "1/1234567890"), false},
    {"picture", PictureEdit("image/png", 3), true},
    {"picture_of_no_known_type", PictureEdit("", 3), false},
    {"picture_of_the_last_type", PictureEdit("image/png", LastPictureType), true},
    {"picture_type_past_the_last", PictureEdit("image/png", PictureTypeCount), false},
    {"removed_pictures_type_past_the_last", PictureEdit("", PictureTypeCount, K::RemovePictures), false},
    {"every_picture_removed", PictureEdit("", std::nullopt, K::RemovePictures), true},
};

INSTANTIATE_TEST_SUITE_P(Edits, EditCheckTest, ::testing::ValuesIn(kEditChecks),
                         [](const ::testing::TestParamInfo<EditCheckRow>& info) { return info.param.name; });

// The conversions by the table of mutagen's update_to_v23 and update_to_v24.
TEST(VersionConversion, DatesPeopleAndVersionOnlyFrames) {
  TagV2 v4;
  // The frames cover three fates on the way to version 3: a date that is split up, people lists
  // that are merged, and frames with no counterpart there.
  ParseTagV2Frames(Tag(4, Frame4("TDRC", "\0" "2001-02-03T04:05"_b) +
                              Frame4("TIPL", "\0producer\0P"_b) + Frame4("TMCL", "\0guitar\0G"_b) +
                              Frame4("TSOP", "\0Sort"_b) + Frame4("RVA2", "x\0\x01\0\0\0"_b) +
                              Frame4("TDOR", "\0" "1999-01-01"_b)),
                   v4, {});
  std::vector<std::string> dropped;
  const TagV2 v3 = ConvertTagV2(v4, 3, &dropped);
  // Reported in the order of the tag. The dates and people frames are not in the list because
  // their content lives on under other IDs.
  EXPECT_EQ(dropped, (std::vector<std::string>{"TSOP", "RVA2"}));
  EXPECT_EQ(v3.text[SlotYear].value_or(""), "2001");
  EXPECT_FALSE(v3.text[SlotRecordingTime]);
  const std::string built = BuildTagV2(v3, TagWriteOptions{});
  EXPECT_EQ(built[3], 3);
  // TDAT is day then month, so 2001-02-03 gives "0302", and 04:05 gives the TIME "0405". Of the
  // original release date only the year is left. TIPL and TMCL end up in one IPLS, its strings in
  // UTF-16 with a mark and a terminator each, although the sources were 8-bit.
  for (const std::string& frame :
       {Frame3("TYER", "\0" "2001"_b), Frame3("TDAT", "\0" "0302"_b), Frame3("TIME", "\0" "0405"_b),
        Frame3("TORY", "\0" "1999"_b),
        Frame3("IPLS", "\x01"_b + "\xFF\xFEp\0r\0o\0d\0u\0c\0e\0r\0\0\0\xFF\xFEP\0\0\0"_b +
                           "\xFF\xFEg\0u\0i\0t\0a\0r\0\0\0\xFF\xFEG\0\0\0"_b)}) {
    EXPECT_NE(built.find(frame), std::string::npos) << frame.substr(0, 4);
  }
  EXPECT_EQ(built.find("TDRC"), std::string::npos);

  // And back: TYER, TDAT and TIME give one TDRC; IPLS gives TIPL.
  TagV2 old;
  // TDAT "0512" is the 5th of December; read as month and day it would give a different valid
  // date, so the expected result below pins the order.
  ParseTagV2Frames(Tag(3, Frame3("TYER", "\0" "1999"_b) + Frame3("TDAT", "\0" "0512"_b) +
                              Frame3("TIME", "\0" "1330"_b) + Frame3("IPLS", "\0mix\0M"_b) +
                              Frame3("RVAD", "\x03\x10\0\0\0\0"_b)),
                   old, {});
  // Emptied so that the comparison below sees just what this second conversion reports.
  dropped.clear();
  const TagV2 four = ConvertTagV2(old, 4, &dropped);
  EXPECT_EQ(dropped, (std::vector<std::string>{"RVAD"}));
  const std::string built4 = BuildTagV2(four, TagWriteOptions{});
  EXPECT_EQ(built4[3], 4);
  // TIME has no seconds, so "1330" becomes 13:30:00.
  EXPECT_NE(built4.find(Frame4("TDRC", "\0" "1999-12-05T13:30:00"_b)), std::string::npos);
  EXPECT_NE(built4.find(Frame4("TIPL", "\0mix\0M"_b)), std::string::npos);
  // The old frames must go once their content has moved, or the tag would state the date and the
  // people twice.
  for (const char* gone : {"TYER", "TDAT", "TIME", "IPLS"}) {
    EXPECT_EQ(built4.find(gone), std::string::npos) << gone;
  }
}

}  // namespace
}  // namespace vorel::tags

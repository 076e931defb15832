// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>

#include "tags/tag_v2.h"
#include "v2_test_util.h"
#include "support/outcome.h"

namespace vorel::tags {
namespace {

using namespace testing;  // NOLINT: the byte builders

// One file's bytes and what reading them must give.
struct ReadCase {
  // Becomes part of the gtest test name, so it has to be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::string file;
  std::map<std::size_t, std::string> texts;  // every other slot is absent
  // The defaults suit a version 3 tag; the rows without a usable tag override them with false and
  // version 0.
  bool present = true;
  unsigned version = 3;
  // Compared as it stands with the size the reader reports. Case() puts the tag's full length
  // here, and the rows built by hand pass 0 where no usable size is expected.
  std::uint64_t tagSize = 0;  // 0: the file minus the audio of `Audio()`
  // How many frames the reader must carry along unread by a slot; a frame that is skipped as
  // malformed does not count.
  std::size_t extraFrames = 0;
};

// Lets gtest print a row by its name in a failure message; without it the object would be dumped
// as raw bytes.
std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.name; }

// Follows the tag in the rows, so a reader that runs past the tag's end meets bytes that are not
// frames. Its length is also what a test subtracts from a file to get the size of the tag.
const std::string kAudio = Audio();

// Reserves the whole length first, since the genre rows build megabytes with it: "(200)" 400000
// times is 2000000 bytes.
std::string Repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Builds a row from a complete tag, header included, and takes the expected version and size from
// the tag itself. The tag must hold at least the four bytes up to the version.
ReadCase Case(const char* name, std::string tag, std::map<std::size_t, std::string> texts,
              std::size_t extras = 0) {
  ReadCase c{name, tag + kAudio, std::move(texts)};
  // The byte after "ID3" is the major version. The cast keeps a value above 127 from turning
  // negative on its way to unsigned.
  c.version = static_cast<unsigned char>(tag[3]);
  // Header, padding and a footer all count, because the bytes are measured before the audio is
  // added.
  c.tagSize = tag.size();
  c.extraFrames = extras;
  return c;
}

// The rows are grouped by what they exercise: missing tags, encodings, comments and URLs, genres,
// the sequence of frames, then the header and frame flags of each version.
std::vector<ReadCase> ReadCases() {
  std::vector<ReadCase> cases;
  auto add = [&](ReadCase c) { cases.push_back(std::move(c)); };

  // No tag or an unusable one.
  add({"no_tag_starts_with_mpeg_frame", kAudio, {}, false, 0, 0});
  // The mark counts only at byte 0; one byte later the file has no tag, and the version and size
  // stay 0.
  add({"id3_only_at_byte_1", "xID3"_b + kAudio, {}, false, 0, 0});
  // A version 2 frame has a three-letter ID and a three-byte size, here 00 00 05 for the encoding
  // byte and "Song". It must land in the same slot as TIT2.
  add(Case("version_2_2_read_under_version_3_ids", Tag(2, "TT2\0\0\x05\0Song"_b),
           {{SlotTitle, "Song"}}));
  // Read as far as the file goes; not usable for a write (tagSize 0).
  add({"size_larger_than_file_reads_what_is_there",
       Header(3, 0, 100000) + Frame3("TIT2", "\0Song"_b) + kAudio, {{SlotTitle, "Song"}}, true, 3,
       0});

  // Text encodings.
  add(Case("encoding_0_is_cp1251", Tag(3, Frame3("TIT2", "\0\xCF\xF0\xE8\xE2\xE5\xF2"_b)),
           {{SlotTitle, "Привет"}}));
  // The literal is split before "A" because a hex escape takes every hex digit behind it: \xFEA
  // would be a single character.
  add(Case("encoding_1_with_le_mark", Tag(3, Frame3("TIT2", "\x01\xFF\xFE" "A\0B\0"_b)),
           {{SlotTitle, "AB"}}));
  add(Case("encoding_1_cyrillic", Tag(3, Frame3("TIT2", "\x01\xFF\xFE"_b + Utf16Le(u"Привет"))),
           {{SlotTitle, "Привет"}}));
  // The same encoding byte with the mark FE FF: the mark decides the byte order, not the encoding
  // number.
  add(Case("encoding_1_with_be_mark", Tag(3, Frame3("TPE1", "\x01\xFE\xFF"_b + Utf16Be(u"Björk"))),
           {{SlotArtist, "Björk"}}));
  // Encoding 2 has no mark and is big-endian. The two zero bytes at the end terminate the text and
  // must not show up in it.
  add(Case("encoding_2_utf16be", Tag(4, Frame4("TALB", "\x02"_b + Utf16Be(u"Ёлка") + "\0\0"_b)),
           {{SlotAlbum, "Ёлка"}}));
  add(Case("encoding_3_utf8", Tag(4, Frame4("TIT2", "\x03" "日本語\0"_b)), {{SlotTitle, "日本語"}}));
  add(Case("v3_values_joined_by_slash", Tag(3, Frame3("TIT2", "\0Song\0More"_b)),
           {{SlotTitle, "Song/More"}}));
  // The zero byte after "B" ends the last value and opens no third one, so the result is "A/B" and
  // not "A/B/".
  add(Case("v4_values_joined_by_slash", Tag(4, Frame4("TPE1", "\x03" "A\0B\0"_b)),
           {{SlotArtist, "A/B"}}));
  // A frame with nothing but its encoding byte fills its slot with empty text, which is different
  // from an absent slot.
  add(Case("empty_body_gives_empty_text", Tag(3, Frame3("TIT2", "\0"_b)), {{SlotTitle, ""}}));

  // Comments and URLs: the value follows the description.
  add(Case("comm_empty_description", Tag(3, Frame3("COMM", "\0eng\0Hello"_b)),
           {{SlotComment, "Hello"}}));
  // The description and the text each bring their own mark. The description is "d" in two bytes
  // and ends at a two-byte zero, so a search for a single zero byte would stop inside the letter.
  add(Case("comm_utf16_description_and_text",
           Tag(3, Frame3("COMM", "\x01" "eng\xFF\xFE" "d\0\0\0\xFF\xFE"_b + Utf16Le(u"Текст"))),
           {{SlotComment, "Текст"}}));
  // The second comment takes the slot because its description is empty; the earlier one, described
  // as iTunNORM, is carried and accounts for the 1.
  add(Case("comm_empty_description_wins_over_earlier",
           Tag(3, Frame3("COMM", "\0engiTunNORM\0 0000"_b) + Frame3("COMM", "\0eng\0Real"_b)),
           {{SlotComment, "Real"}}, 1));
  // With no empty description to prefer, the first comment takes the slot and the second is
  // carried.
  add(Case("comm_first_with_description_when_no_empty",
           Tag(3, Frame3("COMM", "\0engA\0first"_b) + Frame3("COMM", "\0engB\0second"_b)),
           {{SlotComment, "first"}}, 1));
  // Two letters are too few for the three-letter language, so no text can follow; the slot is
  // still filled, with empty text.
  add(Case("comm_too_short", Tag(3, Frame3("COMM", "\0en"_b)), {{SlotComment, ""}}));
  add(Case("wxxx_url_after_description", Tag(3, Frame3("WXXX", "\0home\0http://a.b/"_b)),
           {{SlotUrl, "http://a.b/"}}));

  // Genres.
  for (const auto& [name, body, genre] : std::vector<std::tuple<const char*, std::string, std::string>>{
           {"tcon_number", "(17)", "Rock"},
           {"tcon_number_and_name", "(17)Rock", "Rock"},
           {"tcon_148_is_abstract", "(148)", "Abstract"},
           {"tcon_191_is_psybient", "(191)", "Psybient"},
           {"tcon_255_past_table_gives_rest", "(255)", ""},
           {"tcon_past_table_gives_rest", "(200)Trip", "Trip"},
           {"tcon_plain_name", "Gothic", "Gothic"},
           {"tcon_remix", "(RX)", "Remix"},
           {"tcon_cover", "(CR)", "Cover"},
           {"tcon_remark_in_parentheses_stays", "Rock (live)", "Rock (live)"},
           {"tcon_number_modulo_256", "(273)", "Rock"},
           {"tcon_refinement_chain", "(200)(17)", "Rock"},
           // Frames of megabytes read in one pass, however the parentheses fall.
           {"tcon_long_refinement_chain", Repeat("(200)", 400000) + "(17)", "Rock"},
           {"tcon_many_closers_before_number", std::string(1000000, ')') + "(200)Trip", "Trip"},
           {"tcon_many_closers_before_long_number",
            std::string(300000, ')') + "(" + std::string(300000, '9') + " end",
            "(" + std::string(300000, '9') + " end"},  // 99...9 is 255 as an 8-bit value
       }) {
    // The 0 byte in front is the encoding. Numbers wrap at 256: (273) gives 273 - 256 = 17, Rock.
    // A number past the table is dropped and what follows it counts, so (200)Trip gives "Trip",
    // while (255) leaves the slot present but empty.
    add(Case(name, Tag(3, Frame3("TCON", "\0"_b + body)), {{SlotGenre, genre}}));
  }
  // Version 4 spells the references without parentheses.
  for (const auto& [name, body, genre] : std::initializer_list<std::tuple<const char*, std::string, std::string>>{
           {"v4_tcon_number", "17", "Rock"},
           {"v4_tcon_remix", "RX", "Remix"},
           {"v4_tcon_cover", "CR", "Cover"},
           {"v4_tcon_several_values", "RX\0" "17\0Gothic"_b, "Remix/Rock/Gothic"},
           {"v4_tcon_rx_inside_a_name_stays", "RXR", "RXR"},
       }) {
    // Each value is looked up by itself and the results are joined: RX, 17 and Gothic give
    // "Remix/Rock/Gothic". The code has to be the whole value, which is why RXR stays as it is.
    add(Case(name, Tag(4, Frame4("TCON", "\0"_b + body)), {{SlotGenre, genre}}));
  }

  // Frame sequence.
  add(Case("unknown_frame_between_known_is_carried",
           Tag(3, Frame3("TIT2", "\0One"_b) + Frame3("APIC", "\0image/png\0\x03\0PNG"_b) +
                      Frame3("TPE1", "\0Two"_b)),
           {{SlotTitle, "One"}, {SlotArtist, "Two"}}, 1));
  // As mutagen merges them: the values of both.
  add(Case("second_tit2_adds_its_values",
           Tag(3, Frame3("TIT2", "\0First"_b) + Frame3("TIT2", "\0Second"_b)),
           {{SlotTitle, "First/Second"}}));
  // The frames end at the first zero byte, yet the expected tag size still includes the 64 bytes
  // of padding.
  add(Case("padding_ends_the_frames",
           Tag(3, Frame3("TIT2", "\0Song"_b), 64), {{SlotTitle, "Song"}}));
  add(Case("all_padding", Tag(3, "", 4096), {}));
  // mutagen reads a frame that runs past the tag as far as the tag holds it.
  add(Case("frame_larger_than_rest_of_tag_reads_what_is_there",
           Tag(3, Frame3("TIT2", "\0Kept"_b) + "TPE1"_b + BigEndian(5000) + "\0\0\0Cut"_b),
           {{SlotTitle, "Kept"}, {SlotArtist, "Cut"}}));
  // The size has its top bit set and would be negative in a signed 32-bit integer. It must still
  // be cut to what the tag holds, giving "Song".
  add(Case("frame_size_over_2_31", Tag(3, "TIT2"_b + BigEndian(0x80000005u) + "\0\0\0Song"_b),
           {{SlotTitle, "Song"}}));
  // Both bad IDs begin with a capital, so the reader steps over them by their size and goes on to
  // TPE1. They are dropped, not carried: the expected count is 0.
  add(Case("bad_frame_id_skipped_not_carried",
           Tag(3, Frame3("TIT2", "\0Song"_b) + Frame3("Tx!2", "\0x"_b) + Frame3("COM ", "\0eng\0c"_b) +
                      Frame3("TPE1", "\0After"_b)),
           {{SlotTitle, "Song"}, {SlotArtist, "After"}}));
  // iTunes 12.1: version 3 frames under version 2 names padded with NUL.
  add(Case("v2_name_padded_with_nul_reads_by_its_v3_id",
           Tag(4, Frame4("TT2\0"_b, "\0x"_b) + Frame4("TPE1", "\0After"_b)),
           {{SlotTitle, "x"}, {SlotArtist, "After"}}));
  // TP1 and TAL have version 3 counterparts and fill the artist and album; XY has none and is
  // dropped without being carried.
  add(Case("v3_tag_with_v2_names_padded_with_nul",
           Tag(3, Frame3("TP1\0"_b, "\0Ray"_b) + Frame3("TAL\0"_b, "\0Album"_b) + Frame3("XY\0\0"_b, "\0x"_b)),
           {{SlotArtist, "Ray"}, {SlotAlbum, "Album"}}));
  // Unlike a bad ID that begins with a capital, this one stops the walk, so the valid TPE1 behind
  // it is neither read nor carried.
  add(Case("first_character_not_a_capital_ends_frames",
           Tag(3, Frame3("TIT2", "\0Song"_b) + Frame3("2TIT", "\0x"_b) + Frame3("TPE1", "\0Lost"_b)),
           {{SlotTitle, "Song"}}));

  // Version 4 forms.
  {
    // A 200-byte title: its syncsafe size 01 48 read as a plain number would be 328.
    const std::string title(199, 'x');
    // TPE1 is there to prove the step over the title: with 328 for the size the reader would run
    // past the start of that frame.
    add(Case("v4_syncsafe_frame_size",
             Tag(4, Frame4("TIT2", "\0"_b + title) + Frame4("TPE1", "\0Next"_b)),
             {{SlotTitle, title}, {SlotArtist, "Next"}}));
    // 200 as a plain number is 00 00 00 C8. Taken as seven bits a byte it would be 72, and the
    // next frame would be looked for in the middle of the title.
    add(Case("v4_plain_size_written_by_mistake",
             Tag(4, "TIT2"_b + BigEndian(200) + "\0\0\0"_b + title + Frame4("TPE1", "\0Next"_b)),
             {{SlotTitle, title}, {SlotArtist, "Next"}}));
  }
  // One frame fills two slots: the year takes the first four characters and the recording time
  // keeps the whole date. The literal is split because \020 would be read as one octal escape.
  add(Case("v4_tdrc_gives_year", Tag(4, Frame4("TDRC", "\0" "2004-05-06"_b)),
           {{SlotYear, "2004"}, {SlotRecordingTime, "2004-05-06"}}));
  // A year taken from TDRC must not replace the one TYER gives, so the slots end up with different
  // years.
  add(Case("tyer_kept_beside_tdrc",
           Tag(3, Frame3("TYER", "\0" "1999"_b) + Frame3("TDRC", "\0" "2004"_b)),
           {{SlotYear, "1999"}, {SlotRecordingTime, "2004"}}));
  // Flags 0x0003 announce a four-byte data length and unsynchronisation. Behind the length 5, the
  // zero after FF is removed, leaving 00 FF E0 20 41: the encoding byte and four cp1251
  // characters.
  add(Case("v4_frame_unsync_and_data_length",
           Tag(4, Frame4("TIT2", "\0\0\0\x05\0\xFF\0\xE0 A"_b, 0x0003)),
           {{SlotTitle, "\u044F\u0430 A"}}));
  // Here only the tag's header carries the flag and the frame's own flags are 0; the zero after FF
  // must be removed all the same.
  add(Case("v4_tag_unsync_flag", Tag(4, Frame4("TIT2", "\0\xFF\0\xC0"_b), 0, 0x80),
           {{SlotTitle, "\u044F\u0410"}}));
  // Flag 0x0040 puts a group byte, here 07, before the body; it has to be stepped over or it would
  // be taken for the encoding.
  add(Case("v4_grouped_frame", Tag(4, Frame4("TIT2", "\x07\0Grouped"_b, 0x0040)),
           {{SlotTitle, "Grouped"}}));
  // Flags 0x0009 mean compressed, with a data length. The compressed title leaves its slot absent
  // and is carried together with the picture, hence 2.
  add(Case("v4_compressed_frames_carried_unread",
           Tag(4, Frame4("TIT2", "\0\0\0\x05xxxxx"_b, 0x0009) + Frame4("TPE1", "\0Kept"_b) +
                      Frame4("APIC", "\0\0\0\x05zzzzz"_b, 0x0009)),
           {{SlotArtist, "Kept"}}, 2));
  // Version 3 keeps its compression flag at another bit, 0x0080, so the flags have to be read by
  // the tag's version.
  add(Case("v3_compressed_frame_carried_unread",
           Tag(3, Frame3("TIT2", "\0\0\0\x05zzzz"_b, 0x0080) + Frame3("TPE1", "\0Kept"_b)),
           {{SlotArtist, "Kept"}}, 1));
  // The flag set with no extended header written: the frames follow the
  // header, as mutagen reads them.
  add(Case("v4_extended_flag_without_header", Tag(4, Frame4("TIT2", "\0Song"_b), 0, 0x40),
           {{SlotTitle, "Song"}}));
  add(Case("v3_extended_flag_without_header", Tag(3, Frame3("TIT2", "\0Song"_b), 0, 0x40),
           {{SlotTitle, "Song"}}));
  // Version 2: three-letter IDs and sizes; PIC's image format.
  add(Case("v2_frames_under_v3_ids",
           Tag(2, "TP1\0\0\x04\0Ray"_b + "COM\0\0\x0A\0eng\0Nice!"_b + "TYE\0\0\x05\0" "1999"_b +
                      "PIC\0\0\x0A\0PNG\x03\0\x89PNG"_b + "CRM\0\0\x02xx"_b),
           {{SlotArtist, "Ray"}, {SlotComment, "Nice!"}, {SlotYear, "1999"}}, 1));
  // In version 4 the extended header's size counts itself: 4 size bytes and 2 more make the 6.
  add(Case("v4_extended_header_skipped",
           Tag(4, Syncsafe(6) + "\x01\0"_b + Frame4("TIT2", "\0Song"_b), 0, 0x40), {{SlotTitle, "Song"}}));
  // In version 3 the size leaves out its own 4 bytes, so 6 means that 10 bytes are skipped before
  // the first frame.
  add(Case("v3_extended_header_skipped",
           Tag(3, BigEndian(6) + "\0\0\0\0\0\0"_b + Frame3("TIT2", "\0Song"_b), 0, 0x40),
           {{SlotTitle, "Song"}}));
  // The frame's size is set before the zeros are inserted: it says 5 while 6 bytes are stored. The
  // whole tag must therefore be restored before the frames are walked.
  add(Case("v3_whole_tag_unsync", Tag(3, Unsync(Frame3("TIT2", "\0\xFF\xE0 A"_b)), 0, 0x80),
           {{SlotTitle, "\u044F\u0430 A"}}));
  {
    const std::string frames = Frame4("TIT2", "\0Foot"_b);
    // The header's size covers the frames alone. With 15 bytes of frames the tag takes 10 + 15 +
    // 10 = 35 bytes, the last 10 being the footer.
    const std::string tag = Header(4, 0x10, static_cast<std::uint32_t>(frames.size())) + frames +
                            "3DI\x04\0\x10"_b + Syncsafe(static_cast<std::uint32_t>(frames.size()));
    ReadCase c = Case("footer_counts_20_bytes", tag, {{SlotTitle, "Foot"}});
    add(c);
  }
  return cases;
}

class ReadTagV2Test : public ::testing::TestWithParam<ReadCase> {};

// Reads each row from disk into a record that is already in use, checks every slot for both
// presence and text, then parses the same bytes from memory and expects equal texts.
TEST_P(ReadTagV2Test, GivesTheExpectedRecord) {
  const ReadCase& c = GetParam();
  TempFolder folder;
  const std::string path = folder / "a.mp3";
  Put(path, c.file);

  TagV2 tag;
  // The reader must clear what the record held before; a row that expects no title fails if this
  // text survives.
  tag.text[SlotTitle] = "left over";
  Error why;
  // A file without a tag also has to succeed here: that there is none is told by `present`, not by
  // an error.
  ASSERT_TRUE(testsupport::Done(ReadTagV2(tag, path, {}), &why)) << why;
  EXPECT_EQ(tag.present, c.present);
  EXPECT_EQ(tag.version, c.version);
  EXPECT_EQ(tag.tagSize, c.tagSize);
  EXPECT_EQ(tag.fileLength, c.file.size());
  for (std::size_t slot = 0; slot < FrameSlotCount; ++slot) {
    const auto want = c.texts.find(slot);
    if (want == c.texts.end()) {
      // The dereference is evaluated only when the expectation fails, which is when the slot does
      // hold a value.
      EXPECT_FALSE(tag.text[slot].has_value()) << FrameIds[slot] << ": " << *tag.text[slot];
    } else {
      // The substitute text keeps an absent slot from passing for one that holds empty text.
      EXPECT_EQ(tag.text[slot].value_or("<absent>"), want->second) << FrameIds[slot];
    }
  }
  EXPECT_EQ(tag.extraFrames.size(), c.extraFrames);

  // The tag in memory reads the same as the file.
  TagV2 fromMemory;
  // A tag size of 0 gives no length to cut at, so the parser then gets the whole file, as for the
  // tag that claims more bytes than there are.
  ParseTagV2Frames(std::string_view(c.file).substr(0, tag.tagSize ? tag.tagSize : c.file.size()),
                   fromMemory, {});
  EXPECT_EQ(fromMemory.text, tag.text);
}

INSTANTIATE_TEST_SUITE_P(Files, ReadTagV2Test, ::testing::ValuesIn(ReadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The total is the 10-byte header plus the size it states, plus 10 for a footer, and 0 when the
// tag cannot be used. A tag may end exactly with the file: 1010 of 1010 bytes passes, 1011 gives
// 0. In the last row the size bytes 01 80 count as 128 + 128, the top bit not being masked off.
TEST(ReadTagV2, TotalSizeFollowsTheHeader) {
  struct Row {
    const char* name;
    std::string header;
    std::uint64_t fileLength;
    std::uint64_t total;
  } rows[] = {
      {"plain", Header(3, 0, 1000), 5000, 1010},
      {"footer", Header(4, 0x10, 1000), 5000, 1020},
      {"exactly_the_file", Header(3, 0, 1000), 1010, 1010},
      {"one_past_the_file", Header(3, 0, 1001), 1010, 0},
      {"version_2", Header(2, 0, 10), 5000, 20},
      {"version_1", Header(1, 0, 10), 5000, 0},
      {"not_id3", "ID4\x03\0\0\0\0\0\x01"_b, 5000, 0},
      {"top_bits_taken_whole", "ID3\x03\0\0\0\0\x01\x80"_b, 5000, 10 + 128 + 128},
  };
  for (const Row& r : rows) {
    // Starts zeroed and takes at most 10 bytes; a longer header in a row would be copied past its
    // end.
    std::array<unsigned char, 10> h{};
    std::copy(r.header.begin(), r.header.end(), h.begin());
    EXPECT_EQ(TagV2TotalSize(h, r.fileLength), r.total) << r.name;
  }
}

// Fewer than 10 bytes cannot hold a header and are an error; from 10 bytes on the read succeeds,
// with or without a tag.
TEST(ReadTagV2, ShortFilesAndBadPaths) {
  TempFolder folder;
  struct Row {
    const char* name;
    std::string bytes;
    bool result;
    bool present;
  } rows[] = {
      {"0_bytes", "", false, false},
      {"1_byte", "I", false, false},
      {"9_bytes", "ID3\x03\0\0\0\0\0"_b, false, false},
      {"10_bytes_bare_header", "ID3\x03\0\0\0\0\0\0"_b, true, true},
      {"127_bytes", std::string(127, '\0'), true, false},
      {"128_bytes_v1_only", V1Block(), true, false},
  };
  for (const Row& r : rows) {
    const std::string path = folder / r.name;
    Put(path, r.bytes);
    TagV2 tag;
    tag.text[SlotTitle] = "stale";
    Error why;
    EXPECT_EQ(testsupport::Done(ReadTagV2(tag, path, {}), &why), r.result) << r.name;
    EXPECT_EQ(tag.present, r.present) << r.name;
    // Holds for the failed reads too: an error must not leave the previous file's title in the
    // record.
    EXPECT_FALSE(tag.text[SlotTitle].has_value()) << r.name;
    if (!r.result) {
      EXPECT_FALSE(why.empty()) << r.name;
    }
  }

  TagV2 tag;
  Error why;
  EXPECT_FALSE(testsupport::Done(ReadTagV2(tag, folder.path(), {}), &why));
  EXPECT_EQ(why.System(), EISDIR);
  EXPECT_FALSE(testsupport::Done(ReadTagV2(tag, folder / "missing.mp3", {}), &why));
  EXPECT_EQ(why.System(), ENOENT);
  ASSERT_EQ(::mkfifo((folder / "fifo.mp3").c_str(), 0644), 0);
  // and does not wait for a writer:
  EXPECT_FALSE(testsupport::Done(ReadTagV2(tag, folder / "fifo.mp3", {}), &why));
  // Told by the error's own code, where the directory and the missing file above are told by their
  // errno.
  EXPECT_EQ(why.code(), Error::Code::NotRegularFile) << why;

  const std::string locked = folder / "locked.mp3";
  Put(locked, Tag(3, Frame3("TIT2", "\0Song"_b)) + kAudio);
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  // The other user must be able to pass through the folder. Otherwise the open would fail with
  // EACCES because of the folder, and the check would say nothing about the file's mode.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  // Root can read a file whatever its mode, so the read runs without privileges. The lambda
  // answers through its return value: 0 only when the read failed with EACCES.
  EXPECT_EQ(RunUnprivileged([&] {
              TagV2 t;
              Error reason;
              return !testsupport::Done(ReadTagV2(t, locked, {}), &reason) &&
                             reason.System() == EACCES
                         ? 0
                         : 1;
            }),
            0);
}

// Odd turns add a TXXX and even ones a TIT2, 25000 of each: the first kind is carried, the second
// merged into one slot.
TEST(ReadTagV2, FiftyThousandTinyFrames) {
  std::string frames;
  for (int i = 0; i < 50000; ++i) frames += Frame3(i % 2 ? "TXXX" : "TIT2", "\0x"_b);
  const std::string file = Tag(3, frames) + kAudio;
  TempFolder folder;
  Put(folder / "many.mp3", file);
  TagV2 tag;
  ASSERT_TRUE(ReadTagV2(tag, folder / "many.mp3", {}));
  // A value that is already there is not added again, or the title would be a chain of "x/x/x".
  EXPECT_EQ(tag.text[SlotTitle].value_or(""), "x");
  EXPECT_EQ(tag.extraFrames.size(), 25000u);
  EXPECT_EQ(tag.tagSize, file.size() - kAudio.size());
}

TEST(ReadTagV2, CarriedVersion4FramesConvertToVersion3Form) {
  // A version 4 picture, unsynchronised and with a data-length indicator,
  // is held with both undone, and converts to the version 3 body the
  // picture had before.
  const std::string picture = "\0image/png\0\x03\0\x89PNG\xFF\xE0"_b;
  // The same picture as stored: a zero byte is put between FF and E0.
  const std::string unsynced = "\0image/png\0\x03\0\x89PNG\xFF\0\xE0"_b;
  const std::string tag =
      Tag(4, Frame4("APIC", Syncsafe(static_cast<std::uint32_t>(picture.size())) + unsynced, 0x4003));
  // 0x4003 combines the two format flags with 0x4000, a status flag that must outlive the reading.
  // The length in front is that of the picture before the zero was inserted.
  TagV2 record;
  ParseTagV2Frames(tag, record, {});
  ASSERT_EQ(record.extraFrames.size(), 1u);
  EXPECT_EQ(record.frameVersion, 4);
  EXPECT_EQ(record.extraFrames[0].body, picture);
  // The two low bits are gone because the body no longer has what they announce; keeping them
  // would make a later reader undo it twice.
  EXPECT_EQ(record.extraFrames[0].flags, 0x4000);
  const TagV2 v3 = ConvertTagV2(record, 3, nullptr);
  ASSERT_EQ(v3.extraFrames.size(), 1u);
  EXPECT_EQ(v3.extraFrames[0].id, "APIC");
  EXPECT_EQ(v3.extraFrames[0].body, picture);
  EXPECT_EQ(v3.extraFrames[0].flags, 0x8000);  // tag alter preservation, version 3 place
}

// Version 3 has only encodings 0 and 1; carried version 4 frames in
// UTF-16BE or UTF-8 become UTF-16 with a mark, never 8-bit text, and
// several values are joined by "/" in their own encoding.
TEST(ReadTagV2, ConversionToVersion3GivesVersion3Encodings) {
  const std::string bom = "\xFF\xFE"_b;
  const std::string nul2 = "\0\0"_b;
  // Joined values share one mark, so the second value's own is dropped. In APIC and GEOB the MIME
  // type stays 8-bit and the data is untouched; only the names are encoded anew, each with a mark.
  // A single 8-bit value keeps its closing zero, while joining C0 00 E9 00 gives C0 2F E9 without
  // it.
  const struct {
    const char* name;
    std::string id;
    std::string v4Body;
    std::string v3Body;
  } rows[] = {
      {"txxx_utf8_to_utf16", "TXXX", "\x03" "desc\0Ёж"_b,
       "\x01"_b + bom + Utf16Le(u"desc") + nul2 + bom + Utf16Le(u"Ёж")},
      {"text_utf8_values_joined", "TPE2", "\x03" "A\0B\0"_b, "\x01"_b + bom + Utf16Le(u"A/B")},
      {"text_8bit_values_joined_bytes_kept", "TPE2", "\0\xC0\0\xE9\0"_b, "\0\xC0/\xE9"_b},
      {"text_utf16_values_joined", "TPE2", "\x01"_b + bom + Utf16Le(u"Ё") + nul2 + bom + Utf16Le(u"ж"),
       "\x01"_b + bom + Utf16Le(u"Ё/ж")},
      {"text_utf16be_to_utf16", "TIT3", "\x02"_b + Utf16Be(u"Don’t"), "\x01"_b + bom + Utf16Le(u"Don’t")},
      {"text_beyond_cp1251_to_utf16", "TPE2", "\x03" "日本"_b, "\x01\xFF\xFE"_b + Utf16Le(u"日本")},
      {"text_latin1_single_unchanged", "TPE2", "\0Plain\0"_b, "\0Plain\0"_b},
      {"text_utf16_single_unchanged", "TPE2", "\x01"_b + bom + Utf16Le(u"Ёж"), "\x01"_b + bom + Utf16Le(u"Ёж")},
      {"comm_utf16be_to_utf16", "COMM", "\x02" "eng\0d\0\0\0x"_b,
       "\x01" "eng"_b + bom + Utf16Le(u"d") + nul2 + bom + Utf16Le(u"x")},
      {"apic_description", "APIC", "\x03image/png\0\x03Обложка\0\xFF\xD8"_b,
       "\x01image/png\0\x03"_b + bom + Utf16Le(u"Обложка") + nul2 + "\xFF\xD8"_b},
      {"geob_names", "GEOB", "\x03" "a\0b\0c\0data"_b,
       "\x01" "a\0"_b + bom + Utf16Le(u"b") + nul2 + bom + Utf16Le(u"c") + nul2 + "data"},
      {"other_layouts_unchanged", "SYLT", "\x03" "eng\x02\x01x\0\0\0\0\x10"_b,
       "\x03" "eng\x02\x01x\0\0\0\0\x10"_b},
  };
  for (const auto& r : rows) {
    TagV2 tag;
    // The comment slot takes the first frame; the row's frame is carried.
    ParseTagV2Frames(Tag(4, Frame4("COMM", "\0eng\0slot"_b) + Frame4(r.id, r.v4Body)), tag, {});
    // Without the comment in front, the COMM row's frame would take the slot and nothing would be
    // carried.
    ASSERT_EQ(tag.extraFrames.size(), 1u) << r.name;
    // Parsing must leave the encoding alone; it changes only in the conversion below.
    EXPECT_EQ(tag.extraFrames[0].body, r.v4Body) << r.name;  // kept as version 4 holds it
    const TagV2 v3 = ConvertTagV2(tag, 3, nullptr);
    ASSERT_EQ(v3.extraFrames.size(), 1u) << r.name;
    EXPECT_EQ(v3.extraFrames[0].body, r.v3Body) << r.name;
  }
}

}  // namespace
}  // namespace vorel::tags

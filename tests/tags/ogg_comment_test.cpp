// SPDX-License-Identifier: GPL-3.0-or-later
// Ogg pages, Vorbis comments and the read-modify-write of an Ogg file's tags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tags/ogg_file.h"
#include "tags/ogg_page.h"
#include "tags/tag_file.h"
#include "tags/vorbis_comment.h"
#include "tests/support/files.h"
#include "tests/support/mp3_bytes.h"
#include "tests/support/ogg_bytes.h"
#include "support/writes.h"

namespace vorel::tags {
namespace {

using testsupport::OggFileBytes;
using testsupport::OggFileLayout;
using testsupport::OggKind;
using testsupport::OggPacketsOf;
using testsupport::OggPagesOf;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;
using Change = TagFileEdit::Change;

// Lowest byte first, the order of the lengths and counts in a comment packet: 7 becomes 07 00 00
// 00.
std::string Le32(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// ---- pages ------------------------------------------------------------------

TEST(OggPageTest, CrcIsTheUnreflectedCrc32WithoutFinalXor) {
  // CRC-32/POSIX checks "123456789" as 0x765E7680 after its final inversion.
  EXPECT_EQ(OggCrc("123456789"), 0x765E7680u ^ 0xFFFFFFFFu);
  // The parser is given the file from the page's offset to its end, so it has to find the end of
  // the page by itself. The rendered page must then equal the original bytes, checksum included.
  const std::string file = OggFileBytes({});
  for (const auto& page : OggPagesOf(file)) {
    OggPage parsed;
    ASSERT_EQ(ParseOggPage(std::string_view(file).substr(page.offset), parsed), PageRead::Page);
    EXPECT_TRUE(OggCrcMatches(parsed));
    EXPECT_EQ(RenderOggPage(parsed), file.substr(page.offset, page.size));
  }
}

struct PacketLayoutRow {
  const char* name;
  std::vector<std::size_t> sizes;
  // The number of pages expected when each takes at most 255 lacing values.
  std::size_t pages;
};

class PaginateTest : public ::testing::TestWithParam<PacketLayoutRow> {};

// Packets laid out into pages read back as the same packets: a size that is
// a multiple of 255 ends in a zero lacing value, a packet longer than 255
// lacing values goes on to a continued page, and a page on which no packet
// ends has the granule position of all ones.
TEST_P(PaginateTest, PacketsReadBackWhole) {
  const PacketLayoutRow& row = GetParam();
  std::vector<std::string> packets;
  for (std::size_t i = 0; i < row.sizes.size(); ++i) {
    // Each packet has a letter of its own, so bytes that land in the wrong packet are noticed.
    packets.emplace_back(row.sizes[i], static_cast<char>('A' + i));
  }
  // The views point into packets, which must not change while they are in use.
  std::vector<std::string_view> views(packets.begin(), packets.end());
  const std::vector<OggPage> pages = PaginatePackets(views, 0, 77, 1, 0);
  EXPECT_EQ(pages.size(), row.pages);
  std::string file;
  for (const OggPage& p : pages) {
    // The page header holds the number of lacing values in one byte.
    EXPECT_LE(p.lacing.size(), 255u);
    file += RenderOggPage(p);
  }
  const auto read = OggPacketsOf(file);
  // The loop below indexes both lists, so the test has to stop here if a packet was lost.
  ASSERT_EQ(read.size(), packets.size());
  for (std::size_t i = 0; i < packets.size(); ++i) EXPECT_EQ(read[i].first, packets[i]) << i;
  const auto views2 = OggPagesOf(file);
  for (std::size_t i = 0; i < views2.size(); ++i) {
    const PageLacing lacing = LacingOf(pages[i]);
    // For the packet of 255 * 255 bytes the first page holds 255 values of 255 and ends no packet,
    // so its granule position is all ones. The second page holds the closing zero and gets
    // position 0.
    EXPECT_EQ(views2[i].granule, lacing.ends.empty() ? ~std::uint64_t{0} : 0u) << i;
    EXPECT_EQ(views2[i].sequence, 1 + i);
    // Flag bit 0 marks a page that goes on with a packet. It must be set exactly when the page
    // before ended in the middle of one, and never on the first page.
    EXPECT_EQ((views2[i].flags & 1) != 0, i > 0 && LacingOf(pages[i - 1]).openAtEnd) << i;
    EXPECT_EQ(views2[i].crc, testsupport::OggPageCrc(file.substr(views2[i].offset, views2[i].size)));
  }
}

// A packet takes size / 255 + 1 lacing values. 255 * 254 bytes need 254 values and a zero, which
// just fills a page; 255 * 255 bytes need 256 and spill over. The picture takes 785 values and the
// packet behind it 2, and 787 values need four pages.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PaginateTest,
    ::testing::Values(PacketLayoutRow{"empty_packet", {0}, 1},
                      PacketLayoutRow{"short", {10, 20}, 1},
                      PacketLayoutRow{"exactly_255", {255}, 1},
                      PacketLayoutRow{"exactly_one_page_of_lacing", {255 * 254}, 1},
                      PacketLayoutRow{"one_value_too_many", {255 * 255}, 2},
                      PacketLayoutRow{"picture_sized", {200000, 300}, 4},
                      PacketLayoutRow{"page_full_at_a_packet_end", {255 * 254 + 10, 5}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- comment packets --------------------------------------------------------

struct PacketRow {
  const char* name;
  OggCodec codec;
  std::string packet;
  // Whether the packet parses at all. Where it is false the two counts below are not looked at.
  bool ok;
  std::size_t comments;
  // Bytes behind the comments that may be overwritten. Data that has to be kept is not counted:
  // the Opus row ending in 01 and "xyz" has padding 0 and must still render whole.
  std::uint64_t padding;
};

class CommentPacketTest : public ::testing::TestWithParam<PacketRow> {};

TEST_P(CommentPacketTest, ReadsOrRefuses) {
  const PacketRow& row = GetParam();
  const Result<VorbisComment> c = ParseVorbisComment(row.codec, row.packet);
  // The error text is asked for only when there is an error, since the message is built from
  // c.error() in that case alone.
  ASSERT_EQ(c.ok(), row.ok) << (c ? std::string() : c.error().Text());
  if (!c) return;
  EXPECT_EQ(c->comments.size(), row.comments);
  EXPECT_EQ(c->padding, row.padding);
  // Rendered with its padding it is the packet again.
  if (OggCodecWritable(row.codec)) {
    // Equality of the whole packet also covers what the counts do not show: the vendor, the order
    // of the comments, the framing byte and kept data. Codecs that cannot be written are just
    // parsed.
    EXPECT_EQ(RenderVorbisComment(*c, c->padding), row.packet);
  }
}

// Two comments behind the vendor "ve", each with its length in front. It stops before the framing
// byte, so a row can add "\x01", add padding after that, or leave it out to be refused.
const std::string VorbisBody = std::string("\x03vorbis") + Le32(2) + "ve" + Le32(2) + Le32(7) +
                               "TITLE=a" + Le32(3) + "x=y";

// Rows that claim about 4 GB hold a few bytes, so a length has to be compared with what is left of
// the packet; adding it to a 32-bit position could wrap and pass. The cut rows end inside a length
// or count field, or in the FLAC block header. In that header 0x84 is the last-block bit with type
// 4, a comment, and 0x83 is type 3, which is refused.
INSTANTIATE_TEST_SUITE_P(
    Packets, CommentPacketTest,
    ::testing::Values(
        PacketRow{"vorbis", OggCodec::Vorbis, VorbisBody + "\x01", true, 2, 0},
        PacketRow{"vorbis_padding", OggCodec::Vorbis, VorbisBody + "\x01" + std::string(9, '\0'), true, 2, 9},
        PacketRow{"vorbis_without_framing_bit", OggCodec::Vorbis, VorbisBody, false, 0, 0},
        PacketRow{"opus_kept_data", OggCodec::Opus,
                  "OpusTags" + Le32(0) + Le32(1) + Le32(3) + "a=b" + "\x01xyz", true, 1, 0},
        PacketRow{"opus_padding", OggCodec::Opus,
                  "OpusTags" + Le32(0) + Le32(0) + std::string(5, '\0'), true, 0, 5},
        PacketRow{"vendor_claims_4_GB", OggCodec::Vorbis,
                  std::string("\x03vorbis") + Le32(0xFFFFFFFFu) + "v", false, 0, 0},
        PacketRow{"count_claims_4_G_comments", OggCodec::Vorbis,
                  std::string("\x03vorbis") + Le32(0) + Le32(0xFFFFFFFFu) + Le32(1) + "a\x01", false, 0, 0},
        PacketRow{"comment_claims_4_GB", OggCodec::Opus,
                  "OpusTags" + Le32(0) + Le32(1) + Le32(0xFFFFFFFEu) + "a=b", false, 0, 0},
        PacketRow{"cut_in_the_vendor_length", OggCodec::Opus, "OpusTags\x01", false, 0, 0},
        PacketRow{"cut_in_the_count", OggCodec::Opus, "OpusTags" + Le32(1) + "v" + "\x01\0", false, 0, 0},
        PacketRow{"cut_in_a_comments_length", OggCodec::Opus,
                  "OpusTags" + Le32(1) + "v" + Le32(2) + Le32(3) + "a=b" + "\x05\0\0", false, 0, 0},
        PacketRow{"flac_block_of_another_type", OggCodec::Flac,
                  std::string("\x83\0\0\x0c", 4) + Le32(0) + Le32(1) + Le32(3) + "A=b", false, 0, 0},
        PacketRow{"flac_block_cut_short", OggCodec::Flac, std::string("\x84\0", 2), false, 0, 0},
        PacketRow{"wrong_prefix", OggCodec::Opus, VorbisBody + "\x01", false, 0, 0},
        PacketRow{"speex_no_prefix", OggCodec::Speex, Le32(1) + "v" + Le32(1) + Le32(3) + "A=b", true, 1, 0},
        PacketRow{"flac_block", OggCodec::Flac,
                  std::string("\x84\0\0\x0c", 4) + Le32(0) + Le32(1) + Le32(3) + "A=b", true, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- files ------------------------------------------------------------------

class OggFileTest : public ::testing::Test {
 protected:
  // Declared before path, which is built from it.
  TempFolder dir;
  std::string path = dir / "a.ogg";

  // Returns the tag as the reader fills it in, with text slots and, for an Ogg file, the comment
  // itself in vorbis. It uses EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  TagV2 Read() {
    TagV2 tag;
    EXPECT_TRUE(ReadTagV2(tag, path, {}).ok());
    return tag;
  }
  // Sets one slot through the edit of the file and commits.
  Result<void> Set(std::size_t slot, std::optional<std::string> text, bool* inPlace = nullptr,
                   TagWriteOptions options = {}) {
    TagFileEdit edit;
    // If the file cannot be opened, this returns early and inPlace keeps the value the caller gave
    // it.
    if (Result<void> opened = edit.Open(path, {}); !opened) return opened;
    EXPECT_TRUE(edit.isOgg());
    SetTagText(edit.v2, slot, std::move(text));
    // Asks for both kinds of tag to be written. For an Ogg file the request for ID3v1 does no harm
    // beside the first, though on its own it is refused.
    const Result<void> r = edit.Commit(Change::Write, Change::Write, testsupport::Writes(options));
    if (inPlace) *inPlace = edit.lastInPlace();
    return r;
  }
  // The raw "NAME=value" strings in file order, which show the spelling and the order that the
  // text slots hide. A file without a comment gives an empty list.
  std::vector<std::string> Comments() {
    const TagV2 tag = Read();
    return tag.vorbis ? tag.vorbis->comments : std::vector<std::string>{};
  }
};

TEST_F(OggFileTest, SlotsComeFromTheirFields) {
  OggFileLayout layout;
  // Field names match in either case, and a name with no slot, like the last one, must not disturb
  // the others.
  layout.comments = {"title=Song", "ARTIST=A", "Artist=B", "DATE=2001-02-03", "TRACKNUMBER=3",
                   "DESCRIPTION=d", "GENRE=Rock", "COMPOSER=C", "MUSICBRAINZ_TRACKID=x"};
  WriteFile(path, OggFileBytes(layout));
  const TagV2 tag = Read();
  ASSERT_TRUE(tag.vorbis);
  EXPECT_TRUE(tag.present);
  EXPECT_EQ(tag.text[SlotTitle], "Song");
  // Two fields of one name, in different spelling, are joined by a slash in file order.
  EXPECT_EQ(tag.text[SlotArtist], "A/B");
  EXPECT_EQ(tag.text[SlotYear], "2001-02-03");
  EXPECT_EQ(tag.text[SlotTrack], "3");
  EXPECT_EQ(tag.text[SlotComment], "d");  // DESCRIPTION where there is no COMMENT
  EXPECT_EQ(tag.text[SlotGenre], "Rock");
  EXPECT_EQ(tag.text[SlotComposer], "C");
  EXPECT_FALSE(tag.text[SlotUrl]);
  EXPECT_EQ(tag.vorbis->vendor, "test vendor");
  // No ID3v1 for an Ogg file.
  TagV1 v1;
  // An Ogg file reports that it has no ID3v1 tag, with a code of its own.
  EXPECT_EQ(ReadTagV1(v1, path, {}).error().code(), Error::Code::NoTagV1);
}

struct WriteRow {
  const char* name;
  OggKind kind;
  std::size_t padding;
  // Lacing values on each header page of the built file. With 3, a page holds at most 765 bytes,
  // so the 3023 bytes of the picture field spread the comment over several pages.
  std::size_t headerSegments;
  std::string newTitle;
  // Whether the commit is expected to overwrite the comment where it stands instead of writing the
  // file anew.
  bool inPlace;
};

// OggFileTest already is a gtest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class OggWriteTest : public OggFileTest, public ::testing::WithParamInterface<WriteRow> {};

// One field changes; every other comment, the vendor and every audio packet
// with its granule position stay; pages are numbered without a gap and
// every CRC is right.
TEST_P(OggWriteTest, OneFieldChangesAndNothingElse) {
  const WriteRow& row = GetParam();
  OggFileLayout layout;
  layout.kind = row.kind;
  layout.padding = row.padding;
  layout.headerSegments = row.headerSegments;
  const std::string picture = "METADATA_BLOCK_PICTURE=" + std::string(3000, 'P');
  // The second artist, the lower-case names and the bytes that are not valid UTF-8 must come back
  // exactly, so untouched fields may not be merged, renamed or converted.
  layout.comments = {"TITLE=Old", "artist=A", picture, "ARTIST=B", "x-custom=\xff\xfe raw"};
  WriteFile(path, OggFileBytes(layout));
  const std::string before = ReadFile(path);
  bool inPlace = false;
  ASSERT_TRUE(Set(SlotTitle, row.newTitle, &inPlace).ok());
  EXPECT_EQ(inPlace, row.inPlace);
  const std::string after = ReadFile(path);
  if (row.inPlace) {
    EXPECT_EQ(after.size(), before.size());
  }
  EXPECT_EQ(Comments(), (std::vector<std::string>{"TITLE=" + row.newTitle, "artist=A", picture,
                                                   "ARTIST=B", "x-custom=\xff\xfe raw"}));
  EXPECT_EQ(Read().vorbis->vendor, "test vendor");
  // Vorbis has three header packets, identification, comment and setup, and Opus has no setup
  // packet. Audio begins behind them.
  const std::size_t audioFrom = row.kind == OggKind::Vorbis ? 3 : 2;
  // Each entry pairs a packet with its granule position, so this compares timing as well as data,
  // whatever pages the packets now lie on.
  EXPECT_EQ(OggPacketsOf(after, audioFrom), OggPacketsOf(before, audioFrom));
  EXPECT_EQ(OggPacketsOf(after).front(), OggPacketsOf(before).front());
  if (row.kind == OggKind::Vorbis) {
    // The setup packet can share pages with the comment and be moved with it, yet its bytes must
    // not change.
    EXPECT_EQ(OggPacketsOf(after)[2], OggPacketsOf(before)[2]);
  }
  const auto pages = OggPagesOf(after);
  ASSERT_FALSE(pages.empty());
  // Nothing may be left over behind the last page, for instance the tail of a longer old file.
  EXPECT_EQ(pages.back().offset + pages.back().size, after.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].sequence, i);
    EXPECT_EQ(pages[i].crc, testsupport::OggPageCrc(after.substr(pages[i].offset, pages[i].size)));
  }
  // The last page carries the end-of-stream flag and no other.
  EXPECT_EQ(pages.back().flags, 0x04);
}

// "New" is as long as "Old" and fits without padding. "Longer title" needs 9 bytes more, which 64
// bytes of padding can give up, also when the comment spans many pages. With no padding a longer
// title forces a rewrite.
INSTANTIATE_TEST_SUITE_P(
    Writes, OggWriteTest,
    ::testing::Values(WriteRow{"vorbis_rewritten", OggKind::Vorbis, 0, 255, "New title", false},
                      WriteRow{"vorbis_same_size_in_place", OggKind::Vorbis, 0, 255, "New", true},
                      WriteRow{"vorbis_padding_in_place", OggKind::Vorbis, 64, 255, "Longer title", true},
                      WriteRow{"vorbis_many_pages_in_place", OggKind::Vorbis, 64, 3, "Longer title", true},
                      WriteRow{"vorbis_many_pages_rewritten", OggKind::Vorbis, 0, 3, "Longer title", false},
                      WriteRow{"opus_rewritten", OggKind::Opus, 0, 255, "New title", false},
                      WriteRow{"opus_padding_in_place", OggKind::Opus, 64, 255, "Longer title", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The first field of a name takes the new value and keeps its place and spelling, and later ones
// of that name go: "Artist=X" becomes "Artist=Z" and "ARTIST=Y" is dropped. The comment slot was
// read from DESCRIPTION and returns there. A field that did not exist, ALBUM, is added at the end.
TEST_F(OggFileTest, AFieldIsReplacedWhereItStoodAndAnEmptyOneRemoved) {
  OggFileLayout layout;
  layout.comments = {"a=1", "Artist=X", "b=2", "ARTIST=Y", "DESCRIPTION=d", "GENRE=g"};
  WriteFile(path, OggFileBytes(layout));
  TagFileEdit edit;
  ASSERT_TRUE(edit.Open(path, {}).ok());
  SetTagText(edit.v2, SlotArtist, "Z");
  SetTagText(edit.v2, SlotComment, "new");
  SetTagText(edit.v2, SlotGenre, std::nullopt);
  SetTagText(edit.v2, SlotAlbum, "Al");
  ASSERT_TRUE(edit.Commit(Change::Write, Change::Keep, testsupport::Writes()).ok());
  EXPECT_EQ(Comments(), (std::vector<std::string>{"a=1", "Artist=Z", "b=2", "DESCRIPTION=new", "ALBUM=Al"}));
}

TEST_F(OggFileTest, ASlotWithoutAFieldOrAnId3FrameIsRefused) {
  WriteFile(path, OggFileBytes({}));
  const std::string before = ReadFile(path);
  // The URL slot has no field in a Vorbis comment, so the write is refused rather than the text
  // lost without a word.
  EXPECT_FALSE(Set(SlotUrl, "http://x").ok());
  {
    TagFileEdit edit;
    ASSERT_TRUE(edit.Open(path, {}).ok());
    // An ID3v2 frame cannot be put into a Vorbis comment. The commit must fail and not drop it.
    edit.v2.extraFrames.push_back({"APIC", 0, "x"});
    EXPECT_FALSE(edit.Commit(Change::Write, Change::Keep, testsupport::Writes()).ok());
  }
  {
    // ID3v1 alone is no tag of an Ogg file.
    TagFileEdit v1;
    ASSERT_TRUE(v1.Open(path, {}).ok());
    EXPECT_FALSE(v1.Commit(Change::Keep, Change::Write, testsupport::Writes()).ok());
  }
  // Checked after all three refusals: none of them may have touched the file.
  EXPECT_EQ(ReadFile(path), before);
}

// A file that an earlier tagger gave ID3 tags: they are shown where the
// comment lacks a field, and the first write takes them out.
TEST_F(OggFileTest, Id3TagsAroundTheStreamGoOnTheFirstWrite) {
  OggFileLayout layout;
  layout.comments = {"TITLE=Vorbis title"};
  // Kept apart from the tags, so that the audio can be compared after they are gone.
  const std::string ogg = OggFileBytes(layout);
  testsupport::V1Fields v1;
  v1.title = "v1 title";
  v1.year = "1999";
  WriteFile(path, testsupport::Id3v23Tag({{"TIT2", "ID3 title"}, {"TPE1", "ID3 artist"}}, 100) + ogg +
                      testsupport::Id3v1Block(v1));
  const TagV2 shown = Read();
  // The comment's own title wins over the ID3v2 one. The artist comes from the ID3v2 tag and the
  // year from the ID3v1 block, because the comment has neither.
  EXPECT_EQ(shown.text[SlotTitle], "Vorbis title");
  EXPECT_EQ(shown.text[SlotArtist], "ID3 artist");
  EXPECT_EQ(shown.text[SlotYear], "1999");
  TagV1 none;
  // The file does end in an ID3v1 block, but for an Ogg file it is still not offered as a tag.
  EXPECT_FALSE(ReadTagV1(none, path, {}).ok());

  TagFileEdit edit;
  ASSERT_TRUE(edit.Open(path, {}).ok());
  EXPECT_TRUE(edit.oggHasId3());
  ASSERT_TRUE(edit.Commit(Change::Write, Change::Keep, testsupport::Writes()).ok());
  const std::string after = ReadFile(path);
  EXPECT_EQ(after.substr(0, 4), "OggS");
  // The values that were shown from the ID3 tags are now fields of the comment, added behind the
  // existing one. Without that step, removing the tags would lose them.
  EXPECT_EQ(Comments(), (std::vector<std::string>{"TITLE=Vorbis title", "ARTIST=ID3 artist", "DATE=1999"}));
  EXPECT_EQ(OggPacketsOf(after, 3), OggPacketsOf(ogg, 3));
  const auto pages = OggPagesOf(after);
  // The last page ends the file, so the ID3v1 block is gone too.
  EXPECT_EQ(pages.back().offset + pages.back().size, after.size());
}

// ---- bad input --------------------------------------------------------------

TEST_F(OggFileTest, ABadChecksumOnAHeaderPageIsReadButNotWritten) {
  OggFileLayout layout;
  layout.comments = {"TITLE=a"};
  std::string bytes = OggFileBytes(layout);
  const auto pages = OggPagesOf(bytes);
  // The checksum lies in bytes 22 to 25 of a page header. Page 1 holds the comment, as the
  // identification packet has page 0 to itself. One changed bit spoils the checksum and leaves the
  // comment readable.
  bytes[pages[1].offset + 22] ^= 0x40;
  WriteFile(path, bytes);
  EXPECT_EQ(Read().text[SlotTitle], "a");
  const Result<void> r = Set(SlotTitle, "b");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code(), Error::Code::OggBadChecksum) << r.error();
  // The detail of the error is the offset of the bad page in the file, as decimal text.
  EXPECT_EQ(r.error().Detail(), std::to_string(pages[1].offset));
  EXPECT_EQ(ReadFile(path), bytes);
}

// A damaged audio page keeps its damage: its renumbered CRC is as wrong as
// before, never made to look right.
TEST_F(OggFileTest, ADamagedAudioPageStaysDamagedWhenRenumbered) {
  OggFileLayout layout;
  layout.comments = {"TITLE=a"};
  // Small header pages are laid out anew with more lacing values, so the number of header pages
  // changes and the audio pages behind them must be renumbered.
  layout.headerSegments = 2;
  std::string bytes = OggFileBytes(layout);
  const auto pages = OggPagesOf(bytes);
  // The last audio page but one. Its body is a copy taken before the damage, which is why the
  // comparison below flips the bit again.
  const auto& audio = pages[pages.size() - 2];
  bytes[audio.offset + audio.size - 1] ^= 0x01;  // a body byte
  WriteFile(path, bytes);
  ASSERT_TRUE(Set(SlotTitle, std::string(2000, 't')).ok());
  const std::string after = ReadFile(path);
  const auto newPages = OggPagesOf(after);
  // With an equal number of pages nothing would be renumbered and the checks below would prove
  // nothing.
  ASSERT_NE(newPages.size(), pages.size());
  const auto& moved = newPages[newPages.size() - 2];
  EXPECT_EQ(moved.body, audio.body.substr(0, audio.body.size() - 1) +
                            static_cast<char>(audio.body.back() ^ 0x01));
  // The checksum covers the page number, so it has to change with it, but it must not be computed
  // afresh over the damaged body, as that would hide the damage.
  EXPECT_NE(moved.crc, testsupport::OggPageCrc(after.substr(moved.offset, moved.size)));
  EXPECT_EQ(newPages.back().crc, testsupport::OggPageCrc(after.substr(newPages.back().offset, newPages.back().size)));
}

// What follows the header pages, in a stream whose comment grows by a page
// or more: a page of the stream (renumbered), or bytes that go on as they are.
struct TrailPiece {
  std::string bytes;
  // True for a page of the stream, which is expected with a new number and checksum; false for
  // bytes expected back unchanged.
  bool renumbered;
};

struct TrailRow {
  const char* name;
  // Indices 0-2 are the stream's audio pages (2 its last); others are the
  // bytes of the row's own.
  std::vector<int> order;
  // An index i of 3 or more in order stands for own[i - 3].
  std::vector<std::string> own;
};

class OggTrailTest : public OggFileTest, public ::testing::WithParamInterface<TrailRow> {};

// Only the stream's own pages up to its last one get new numbers (with a
// right CRC); bytes that are no page, pages of another stream, a page past
// the stream's last and one cut short at the end of the file stay as they
// were.
TEST_P(OggTrailTest, OnlyTheStreamsPagesAreRenumbered) {
  const TrailRow& row = GetParam();
  OggFileLayout layout;
  layout.comments = {"TITLE=a"};
  layout.headerSegments = 2;
  const std::string base = OggFileBytes(layout);
  const auto basePages = OggPagesOf(base);
  ASSERT_GE(basePages.size(), 3u);
  const std::size_t audio = basePages.size() - 3;
  // Everything before the last three pages. The trail is put together from those three and the
  // row's own bytes.
  std::string bytes = base.substr(0, basePages[audio].offset);
  std::vector<TrailPiece> pieces;
  for (const int i : row.order) {
    if (i < 3) {
      pieces.push_back({base.substr(basePages[audio + i].offset, basePages[audio + i].size), true});
    } else {
      pieces.push_back({row.own[i - 3], false});
    }
    bytes += pieces.back().bytes;
  }
  WriteFile(path, bytes);
  ASSERT_TRUE(Set(SlotTitle, std::string(2000, 't')).ok());
  const std::string after = ReadFile(path);
  EXPECT_EQ(Read().text[SlotTitle], std::string(2000, 't'));

  // The page lists stop at the same place: they differ by the header pages
  // (the new ones hold more lacing values each).
  const auto shift = static_cast<std::int64_t>(OggPagesOf(after).size()) -
                     static_cast<std::int64_t>(OggPagesOf(bytes).size());
  // A shift of 0 would make renumbered pages look like untouched ones.
  ASSERT_NE(shift, 0);
  std::string trail;
  for (const TrailPiece& piece : pieces) {
    if (!piece.renumbered) {
      trail += piece.bytes;
      continue;
    }
    const testsupport::OggPageView p = OggPagesOf(piece.bytes).front();
    // Builds the expected page from the old fields with just the number moved by the shift.
    // OggPageBytes supplies the checksum that belongs to it.
    trail += testsupport::OggPageBytes(p.flags, p.granule, p.serial,
                                       static_cast<std::uint32_t>(p.sequence + shift), p.lacing, p.body);
  }
  ASSERT_GE(after.size(), trail.size());
  // Compared from the end of the file, so the size of the new header pages does not matter.
  EXPECT_EQ(after.substr(after.size() - trail.size()), trail);
}

const std::string OtherStreamPage = testsupport::OggPageBytes(0, 50, 77, 1, "\x04", "else");
const std::string PageAfterTheLast = testsupport::OggPageBytes(0, 900, 0x1234abcd, 1, "\x04", "more");

// In the second row "OggS" is followed by "!", which is not the version byte 0 of a page. The page
// cut short keeps 30 bytes: 27 of fixed header, one lacing value and two of its four body bytes.
INSTANTIATE_TEST_SUITE_P(
    Trails, OggTrailTest,
    ::testing::Values(TrailRow{"pages_only", {0, 1, 2}, {}},
                      TrailRow{"bytes_between_pages", {0, 3, 1, 2}, {"no page here"}},
                      TrailRow{"a_capture_that_begins_no_page", {0, 3, 1, 2}, {"xOggS!not a page"}},
                      // Past what is read at once.
                      TrailRow{"megabytes_that_are_no_page", {0, 3, 1, 2}, {std::string(1500000, 'j')}},
                      TrailRow{"another_streams_page", {0, 3, 1, 2}, {OtherStreamPage}},
                      TrailRow{"a_page_past_the_last", {0, 1, 2, 3}, {PageAfterTheLast}},
                      TrailRow{"a_page_cut_short_at_the_end", {0, 1, 2, 3}, {PageAfterTheLast.substr(0, 30)}},
                      TrailRow{"bytes_at_the_end", {0, 1, 2, 3}, {"TRAILING"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Headers whose pages cannot be laid out anew: the comment is read, and one
// that no longer fits in place is refused with the file as it was.
TEST_F(OggFileTest, HeadersThatCannotBeLaidOutAnewRefuseAGrowingComment) {
  const std::string head = "OpusHead\x01\x02\x38\x01\x80\xbb" + std::string(5, '\0');
  const std::string tags = "OpusTags" + Le32(1) + "v" + Le32(1) + Le32(7) + "TITLE=a";
  // The length 290 is "TITLE=" and 284 letters. The packet comes to 311 bytes, so it takes two
  // lacing values, 255 and 56, which can be put on two pages.
  const std::string longTags = "OpusTags" + Le32(1) + "v" + Le32(1) + Le32(290) + "TITLE=" + std::string(284, 'a');
  // Writes one byte for each value, so a value above 255 would be cut to its low eight bits.
  const auto lacing = [](std::initializer_list<std::size_t> sizes) {
    std::string out;
    for (std::size_t n : sizes) out += static_cast<char>(n);
    return out;
  };
  const std::string audio = testsupport::OggPageBytes(4, 100, 9, 3, lacing({5}), "audio");
  const struct {
    const char* name;
    std::string bytes;
    std::string title;
  } rows[] = {
      // The comment begins on the page of the identification header.
      {"sharing_the_first_page",
       testsupport::OggPageBytes(2, 0, 9, 0, lacing({head.size(), tags.size()}), head + tags) + audio, "a"},
      // Another stream's page stands between the comment's two pages.
      {"interleaved_with_another_stream",
       testsupport::OggPageBytes(2, 0, 9, 0, lacing({head.size()}), head) +
           testsupport::OggPageBytes(0, 0, 9, 1, lacing({255}), longTags.substr(0, 255)) +
           testsupport::OggPageBytes(2, 0, 7, 0, lacing({4}), "else") +
           testsupport::OggPageBytes(1, 0, 9, 2, lacing({longTags.size() - 255}), longTags.substr(255)) +
           audio,
       std::string(284, 'a')},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFile(path, row.bytes);
    EXPECT_EQ(Read().text[SlotTitle], row.title);
    EXPECT_FALSE(Set(SlotTitle, std::string(2000, 't')).ok());
    // The refusal has to come before the first byte is written.
    EXPECT_EQ(ReadFile(path), row.bytes);
  }
}

struct BadFileRow {
  const char* name;
  std::string bytes;
  // Whether the tag can be read. It says nothing about writing: a Speex or FLAC stream is read,
  // and a write to it may be refused.
  bool readable;
};

class BadOggTest : public OggFileTest, public ::testing::WithParamInterface<BadFileRow> {};

// Each is read as a peer reads it or refused with a reason; a write never
// makes it worse (it is refused, the file as it was, or done).
TEST_P(BadOggTest, ReadOrRefusedNeverWorse) {
  const BadFileRow& row = GetParam();
  WriteFile(path, row.bytes);
  TagV2 tag;
  // Calls the reader directly, because Read() would count a refusal as a failed test.
  const Result<void> read = ReadTagV2(tag, path, {});
  EXPECT_EQ(read.ok(), row.readable) << (read ? std::string() : read.error().Text());
  if (!read) {
    EXPECT_FALSE(read.error().Text().empty());
  }
  // Both outcomes are allowed. A refusal must leave the file byte for byte, and a success must be
  // readable with the new title.
  const Result<void> written = Set(SlotTitle, "x");
  if (!written) {
    EXPECT_EQ(ReadFile(path), row.bytes);
  } else {
    EXPECT_EQ(Read().text[SlotTitle], "x");
  }
}

// n must not exceed the size of s; otherwise the subtraction wraps and s comes back whole.
std::string Cut(std::string s, std::size_t n) { return s.substr(0, s.size() - n); }

// Builds a stream of three pages: the identification packet, the comment and five bytes of audio.
// Each size is stored in a single lacing value, so both packets must be shorter than 255 bytes;
// 255 would mean that the packet goes on.
std::string WithFirstPacket(const std::string& packet, const std::string& comment) {
  std::string out = testsupport::OggPageBytes(2, 0, 9, 0, std::string(1, static_cast<char>(packet.size())), packet);
  out += testsupport::OggPageBytes(0, 0, 9, 1, std::string(1, static_cast<char>(comment.size())), comment);
  out += testsupport::OggPageBytes(4, 100, 9, 2, std::string(1, '\x05'), "audio");
  return out;
}

// The bare comment, 20 bytes with no prefix or framing byte. The FLAC row puts a block header with
// the length 0x14 in front of it.
const std::string SpeexComment = Le32(1) + "v" + Le32(1) + Le32(7) + "TITLE=s";

// The unknown codec has a well-formed comment, so its refusal must come from the first packet. The
// cut in the last audio page leaves the headers whole and does not hinder reading. In the FLAC row
// the literal is split after "\x7F", because the F that follows would otherwise be read as a
// further hex digit.
INSTANTIATE_TEST_SUITE_P(
    Files, BadOggTest,
    ::testing::Values(
        BadFileRow{"only_the_capture", "OggS", false},
        BadFileRow{"cut_in_the_headers", OggFileBytes({}).substr(0, 80), false},
        BadFileRow{"cut_in_the_last_audio_page", Cut(OggFileBytes({}), 10), true},
        BadFileRow{"speex_read_only", WithFirstPacket("Speex   " + std::string(72, '\0'), SpeexComment), true},
        BadFileRow{"flac_read_only",
                   WithFirstPacket(std::string("\x7F" "FLAC\x01\0\0\x01", 9) + "fLaC" + std::string(38, '\0'),
                                   std::string("\x84\0\0\x14", 4) + SpeexComment),
                   true},
        BadFileRow{"unknown_codec", WithFirstPacket("\x80theora" + std::string(20, '\0'), SpeexComment), false},
        BadFileRow{"comment_claims_4_GB",
                   WithFirstPacket("OpusHead\x01\x02\x38\x01\x80\xbb" + std::string(5, '\0'),
                                   "OpusTags" + Le32(0xFFFFFFF0u) + "xx"),
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorel::tags

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "tags/tag_file.h"
#include "tags/tag_v2.h"
#include "v2_test_util.h"
#include "support/outcome.h"
#include "support/writes.h"

namespace vorel::tags {
namespace {

using namespace testing;  // NOLINT: the byte builders

TagV2 Record(const std::map<std::size_t, std::string>& texts) {
  TagV2 tag;
  for (const auto& [slot, text] : texts) SetTagText(tag, slot, text);
  return tag;
}

// The tag bytes the writer lays out for a record.
struct LayoutCase {
  const char* name;
  std::map<std::size_t, std::string> texts;
  std::string frames;  // everything after the 10-byte header
  V2TextForm form = V2TextForm::Unicode;
};

std::ostream& operator<<(std::ostream& os, const LayoutCase& c) { return os << c.name; }

class BuildTagV2Test : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BuildTagV2Test, LaysOutTheFrames) {
  const LayoutCase& c = GetParam();
  const TagV2 tag = Record(c.texts);
  const std::string expected = Header(3, 0, static_cast<std::uint32_t>(c.frames.size())) + c.frames;
  EXPECT_EQ(BuildTagV2(tag, {.textForm = c.form}), expected);
  if (c.form == V2TextForm::Unicode) {
    const auto header = BuildTagV2Header(tag, {.textForm = c.form});
    EXPECT_EQ(std::string(header.begin(), header.end()), expected.substr(0, 10));
  }

  // Read back, the record gives the same texts.
  TagV2 back;
  ParseTagV2Frames(expected, back, {});
  for (const auto& [slot, text] : c.texts) {
    if (!text.empty()) {
      EXPECT_EQ(back.text[slot].value_or("<absent>"), text) << FrameIds[slot];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Records, BuildTagV2Test,
    ::testing::Values(
        LayoutCase{"empty_record_bare_header", {}, ""},
        LayoutCase{"empty_and_absent_alike", {{SlotTitle, ""}, {SlotArtist, ""}}, ""},
        LayoutCase{"title_song_25_bytes", {{SlotTitle, "Song"}}, "TIT2\0\0\0\x05\0\0\0Song"_b},
        LayoutCase{"comm_abc_18_bytes", {{SlotComment, "abc"}}, "COMM\0\0\0\x08\0\0\0eng\0abc"_b},
        LayoutCase{"tcon_in_table_gets_reference", {{SlotGenre, "Rock"}},
                   "TCON\0\0\0\x09\0\0\0(17)Rock"_b},
        LayoutCase{"tcon_not_in_table_plain", {{SlotGenre, "Chiptune"}},
                   "TCON\0\0\0\x09\0\0\0Chiptune"_b},
        LayoutCase{"wxxx_empty_description", {{SlotUrl, "http://a"}},
                   "WXXX\0\0\0\x0A\0\0\0\0http://a"_b},
        LayoutCase{"slot_order_not_insertion_order", {{SlotAlbum, "C"}, {SlotTitle, "A"}},
                   "TIT2\0\0\0\x02\0\0\0A"_b + "TALB\0\0\0\x02\0\0\0C"_b},
        // Any text that is not all ASCII goes out as UTF-16 with its mark.
        LayoutCase{"cyrillic_as_utf16", {{SlotArtist, "Кино"}},
                   "TPE1\0\0\0\x0B\0\0\x01\xFF\xFE"_b + Utf16Le(u"Кино")},
        LayoutCase{"typographic_punctuation_as_utf16", {{SlotTitle, "Don’t – Live…"}},
                   "TIT2\0\0\0\x1D\0\0\x01\xFF\xFE"_b + Utf16Le(u"Don’t – Live…")},
        LayoutCase{"western_accents_as_utf16", {{SlotAlbum, "Café"}},
                   "TALB\0\0\0\x0B\0\0\x01\xFF\xFE"_b + Utf16Le(u"Café")},
        LayoutCase{"beyond_cp1251_as_utf16", {{SlotTitle, "日本"}},
                   "TIT2\0\0\0\x07\0\0\x01\xFF\xFE"_b + Utf16Le(u"日本")},
        LayoutCase{"genre_reference_in_utf16", {{SlotGenre, "Рок"}},
                   "TCON\0\0\0\x09\0\0\x01\xFF\xFE"_b + Utf16Le(u"Рок")},
        LayoutCase{"comm_beyond_cp1251", {{SlotComment, "Ωmega"}},
                   "COMM\0\0\0\x14\0\0\x01" "eng\xFF\xFE\0\0\xFF\xFE"_b + Utf16Le(u"Ωmega")},
        // For old players: code page 1251 under encoding 0 where it holds
        // every character, else UTF-16; ASCII the same in both forms.
        LayoutCase{"old_players_cyrillic_as_cp1251", {{SlotArtist, "Кино"}},
                   "TPE1\0\0\0\x05\0\0\0\xCA\xE8\xED\xEE"_b, V2TextForm::OldPlayers},
        LayoutCase{"old_players_punctuation_as_cp1251", {{SlotTitle, "Don’t…"}},
                   "TIT2\0\0\0\x07\0\0\0Don\x92t\x85"_b, V2TextForm::OldPlayers},
        LayoutCase{"old_players_beyond_cp1251_as_utf16", {{SlotAlbum, "Café"}},
                   "TALB\0\0\0\x0B\0\0\x01\xFF\xFE"_b + Utf16Le(u"Café"), V2TextForm::OldPlayers},
        LayoutCase{"old_players_ascii_unchanged", {{SlotTitle, "Song"}, {SlotGenre, "Rock"}},
                   "TIT2\0\0\0\x05\0\0\0Song"_b + "TCON\0\0\0\x09\0\0\0(17)Rock"_b,
                   V2TextForm::OldPlayers},
        LayoutCase{"wxxx_beyond_cp1251_keeps_utf8", {{SlotUrl, "http://日"}},
                   "WXXX\0\0\0\x0C\0\0\0\0http://日"_b},
        LayoutCase{"cp1251_bytes_that_look_like_utf8", {{SlotUrl, "Сё"}},
                   "WXXX\0\0\0\x06\0\0\0\0Сё"_b}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuildTagV2, CarriedFramesFollowTheSlots) {
  TagV2 tag = Record({{SlotTitle, "A"}});
  tag.extraFrames.push_back({"APIC", 0x0020, "\x05pic"_b});
  tag.extraFrames.push_back({"TXXX", 0, ""});  // no body: not a frame
  EXPECT_EQ(BuildTagV2(tag, TagWriteOptions{}), Header(3, 0, 12 + 14) + "TIT2\0\0\0\x02\0\0\0A"_b +
                                 "APIC\0\0\0\x04\0\x20\x05pic"_b);
}

class WriteTagV2Test : public ::testing::Test {
 protected:
  // Without padding the writer lays out the tag exactly; padding has its
  // own tests.
  static TagWriteContext Writes() { return testsupport::Writes({.padding = 0}); }
  std::string Path(std::string_view name = "a.mp3") { return folder_ / name; }
  TagV2 Read(const std::string& path) {
    TagV2 tag;
    Error why;
    EXPECT_TRUE(testsupport::Done(ReadTagV2(tag, path, {}), &why)) << why;
    return tag;
  }
  TempFolder folder_;
  const std::string audio_ = Audio(5000) + V1Block();
};

TEST_F(WriteTagV2Test, FileWithoutTagGetsTagInFront) {
  Put(Path(), audio_);
  TagV2 tag = Read(Path());
  SetTagText(tag, SlotTitle, "Song");
  Error why;
  ASSERT_TRUE(testsupport::Done(WriteTagV2(tag, Path(), Writes()), &why)) << why;
  EXPECT_EQ(Slurp(Path()), Header(3, 0, 15) + "TIT2\0\0\0\x05\0\0\0Song"_b + audio_);
  EXPECT_FALSE(Exists(Path() + "~"));
}

TEST_F(WriteTagV2Test, AClearedYearTakesTheRecordingTimeWithIt) {
  // A version 4 tag has its year only in TDRC; the reader shows it as the year.
  Put(Path(), Tag(4, Frame4("TIT2", "\x03T"_b) + Frame4("TDRC", "\x03" "1988-05-01"_b), 0) + audio_);
  TagV2 tag = Read(Path());
  ASSERT_EQ(tag.text[SlotYear].value_or(""), "1988");
  SetTagText(tag, SlotYear, std::string());
  Error why;
  ASSERT_TRUE(testsupport::Done(WriteTagV2(tag, Path(), Writes()), &why)) << why;
  const TagV2 back = Read(Path());
  EXPECT_FALSE(back.text[SlotYear]);
  EXPECT_FALSE(back.text[SlotRecordingTime]);
  EXPECT_EQ(back.text[SlotTitle].value_or(""), "T");

  // A year that stays keeps the recording time.
  Put(Path(), Tag(4, Frame4("TDRC", "\x03" "1988-05-01"_b), 0) + audio_);
  tag = Read(Path());
  ASSERT_TRUE(testsupport::Done(WriteTagV2(tag, Path(), Writes()), &why)) << why;
  EXPECT_EQ(Read(Path()).text[SlotRecordingTime].value_or(""), "1988-05-01");
}

TEST_F(WriteTagV2Test, RoundTripKeepsTextsAudioAndCarriedFrames) {
  const std::string picture = "\0image/jpeg\0\x03\0\xFF\xD8\xFF\xE0JFIF"_b;
  const std::string old = Tag(4,
                              Frame4("TIT2", "\x03Old\0"_b) + Frame4("APIC", picture) +
                                  Frame4("COMM", "\x03" "eng\0old comment"_b) +
                                  Frame4("COMM", "\x03" "engiTunNORM\0 00"_b) +
                                  Frame4("TDRC", "\x03" "2004"_b) + Frame4("TXXX", "\x03k\0v"_b),
                              300);
  Put(Path(), old + audio_);

  const std::map<std::size_t, std::string> texts = {
      {SlotTitle, "Новое"},  {SlotArtist, "Björk"},  {SlotAlbum, "日本"},   {SlotTrack, "3/12"},
      {SlotYear, "1999"},    {SlotGenre, "Rock"},    {SlotComment, "Hi"},   {SlotComposer, "C"},
      {SlotEncodedBy, "E"},  {SlotCopyright, "(c)"}, {SlotLanguage, "rus"}, {SlotUrl, "http://x"},
      {SlotOrigArtist, "O"}, {SlotContentGroup, "G"}, {SlotOrigAlbum, "Альбом"},
  };
  for (int round = 0; round < 2; ++round) {
    TagV2 tag = Read(Path());
    for (const auto& [slot, text] : texts) SetTagText(tag, slot, text);
    Error why;
    ASSERT_TRUE(testsupport::Done(WriteTagV2(tag, Path(), Writes()), &why)) << why;

    const TagV2 back = Read(Path());
    // A version 4 tag stays version 4; its year is TDRC, with no TYER.
    EXPECT_EQ(back.version, 4);
    for (const auto& [slot, text] : texts) {
      EXPECT_EQ(back.text[slot].value_or("<absent>"), text) << FrameIds[slot];
    }
    EXPECT_EQ(back.text[SlotRecordingTime].value_or(""), "1999");
    EXPECT_TRUE(back.yearFromRecordingTime);
    ASSERT_EQ(back.extraFrames.size(), 3u);
    EXPECT_EQ(back.extraFrames[0].id, "APIC");
    EXPECT_EQ(back.extraFrames[0].body, picture);
    EXPECT_EQ(back.extraFrames[1].id, "COMM");
    EXPECT_EQ(back.extraFrames[2].id, "TXXX");
    // The audio, ID3v1 block included, follows the new tag unchanged; the
    // old tag's padding is gone.
    const std::string file = Slurp(Path());
    EXPECT_EQ(file.substr(back.tagSize), audio_);
    EXPECT_EQ(file.size(), BuildTagV2(back, TagWriteOptions{}).size() + audio_.size());
  }
}

// A COMM frame with a description shows as the comment when the tag has
// none without one. Left alone it goes back as it was; edited, it is
// replaced by a plain comment; emptied, it is gone.
TEST_F(WriteTagV2Test, DescribedCommentShownInTheSlot) {
  const std::string described = Frame3("COMM", "\0deuiTunNORM\0 0000A2B"_b);
  const std::string other = Frame3("COMM", "\0engLyrics\0la la"_b);
  const struct {
    const char* name;
    std::optional<std::string> comment;
    std::string frames;  // the new tag's frames, after TIT2
  } rows[] = {
      {"unchanged_goes_back_as_it_was", " 0000A2B", described + other},
      // The described frame is no plain comment: it stays, and a plain
      // comment beside it takes the text, with the language the slot was
      // read with.
      {"edited_adds_a_plain_comment", "Mine", described + "COMM\0\0\0\x09\0\0\0deu\0Mine"_b + other},
      {"emptied_keeps_the_described_frame", "", described + other},
      {"absent_keeps_the_described_frame", std::nullopt, described + other},
  };
  for (const auto& r : rows) {
    Put(Path(), Tag(3, described + other) + audio_);
    TagV2 tag = Read(Path());
    ASSERT_EQ(tag.text[SlotComment].value_or(""), " 0000A2B") << r.name;
    SetTagText(tag, SlotTitle, "T");
    SetTagText(tag, SlotComment, r.comment);
    ASSERT_TRUE(WriteTagV2(tag, Path(), Writes())) << r.name;
    const std::string frames = "TIT2\0\0\0\x02\0\0\0T"_b + r.frames;
    EXPECT_EQ(Slurp(Path()), Tag(3, frames) + audio_) << r.name;
  }
}

// A described COMM in 8-bit Cyrillic goes back byte for byte, as the
// file's other 8-bit texts do: the code page they decide stays the same.
TEST_F(WriteTagV2Test, DescribedEightBitCommentGoesBackAsRead) {
  // TPE1 "Кино"; COMM, language "rus", description "оп", text "текст", in CP1251.
  const std::string frames = Frame3("TPE1", "\0\xCA\xE8\xED\xEE"_b) +
                             Frame3("COMM", "\0rus\xEE\xEF\0\xF2\xE5\xEA\xF1\xF2"_b);
  Put(Path(), Tag(3, frames) + audio_);
  TagV2 tag = Read(Path());
  ASSERT_EQ(tag.text[SlotComment].value_or(""), "текст");
  ASSERT_EQ(tag.text[SlotArtist].value_or(""), "Кино");
  SetTagText(tag, SlotTitle, "T");
  ASSERT_TRUE(WriteTagV2(tag, Path(), Writes()));
  const std::string file = Slurp(Path());
  EXPECT_NE(file.find(frames), std::string::npos);
  const TagV2 back = Read(Path());
  EXPECT_EQ(back.text[SlotComment].value_or(""), "текст");
  EXPECT_EQ(back.text[SlotArtist].value_or(""), "Кино");
}

// A version 4 COMM whose text comes after an empty string reads differently
// in version 3, so it cannot go back as it was: it is written afresh.
TEST_F(WriteTagV2Test, DescribedVersion4CommentThatVersion3ReadsOtherwise) {
  Put(Path(), Tag(4, Frame4("COMM", "\x03" "engd\0\0x"_b)) + audio_);
  TagV2 tag = Read(Path());
  ASSERT_EQ(tag.text[SlotComment].value_or(""), "x");
  ASSERT_TRUE(WriteTagV2(tag, Path(), Writes()));
  EXPECT_EQ(Read(Path()).text[SlotComment].value_or(""), "x");
}

// A tag whose size runs past the end of the file is read as far as it
// goes, but its end is unknown: a write is refused (a second tag in front
// of it would hide it from every reader), a removal leaves it.
TEST_F(WriteTagV2Test, TagRunningPastTheFileIsNotWrittenOver) {
  const std::string old = Header(3, 0, 1u << 20) + Frame3("TIT2", "\0Song"_b);
  Put(Path(), old + audio_);
  TagV2 tag = Read(Path());
  ASSERT_TRUE(tag.present);
  ASSERT_TRUE(tag.truncated);
  ASSERT_EQ(tag.tagSize, 0u);
  EXPECT_EQ(tag.text[SlotTitle].value_or(""), "Song");
  EXPECT_TRUE(RemoveTagV2(tag, Path(), Writes()));
  EXPECT_EQ(Slurp(Path()), old + audio_);
  SetTagText(tag, SlotTitle, "New");
  Error why;
  EXPECT_FALSE(testsupport::Done(WriteTagV2(tag, Path(), Writes()), &why));
  EXPECT_EQ(why.code(), Error::Code::TagV2PastEnd) << why;
  EXPECT_EQ(Slurp(Path()), old + audio_);
}

// A version 2 tag is written as version 3 on the first edit, every frame
// it had carried under its version 3 ID; no second tag goes in front.
TEST_F(WriteTagV2Test, VersionTwoTagBecomesVersionThree) {
  const std::string old = Tag(2, "TT2\0\0\x05\0Song"_b + "TP1\0\0\x04\0Ray"_b +
                                    "PIC\0\0\x09\0JPG\x03\0\xFF\xD8\xFF"_b + "TT3\0\0\x04\0Sub"_b);
  Put(Path(), old + audio_);
  TagV2 tag = Read(Path());
  ASSERT_EQ(tag.tagSize, old.size());
  SetTagText(tag, SlotTitle, "New");
  ASSERT_TRUE(WriteTagV2(tag, Path(), Writes()));
  const TagV2 back = Read(Path());
  EXPECT_EQ(back.version, 3);
  EXPECT_EQ(back.text[SlotTitle].value_or(""), "New");
  EXPECT_EQ(back.text[SlotArtist].value_or(""), "Ray");
  ASSERT_EQ(back.extraFrames.size(), 2u);
  EXPECT_EQ(back.extraFrames[0].id, "APIC");
  EXPECT_EQ(back.extraFrames[0].body, "\0image/jpeg\0\x03\0\xFF\xD8\xFF"_b);
  EXPECT_EQ(back.extraFrames[1].id, "TIT3");
  EXPECT_EQ(Slurp(Path()).substr(back.tagSize), audio_);
}

TEST_F(WriteTagV2Test, RemoveDropsExactlyTheTag) {
  const std::string old = Tag(3, Frame3("TIT2", "\0Song"_b), 4096 - 10 - 15);
  ASSERT_EQ(old.size(), 4096u);
  Put(Path(), old + audio_);
  TagV2 tag = Read(Path());
  ASSERT_EQ(tag.tagSize, 4096u);
  Error why;
  ASSERT_TRUE(testsupport::Done(RemoveTagV2(tag, Path(), Writes()), &why)) << why;
  EXPECT_EQ(Slurp(Path()), audio_);
}

TEST_F(WriteTagV2Test, TheUsersTildeFileIsLeftAlone) {
  Put(Path(), audio_);
  Put(Path() + "~", "an editor's backup");
  TagV2 tag = Read(Path());
  SetTagText(tag, SlotTitle, "T");
  ASSERT_TRUE(WriteTagV2(tag, Path(), Writes()));
  EXPECT_EQ(Slurp(Path() + "~"), "an editor's backup");
  EXPECT_EQ(Slurp(Path()).substr(Read(Path()).tagSize), audio_);
}

TEST_F(WriteTagV2Test, KeepsPermissionBitsAndSymbolicLinks) {
  const std::string target = Path("real.mp3");
  Put(target, audio_);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(::symlink("real.mp3", Path("link.mp3").c_str()), 0);
  TagV2 tag = Read(Path("link.mp3"));
  SetTagText(tag, SlotTitle, "Via link");
  Error why;
  ASSERT_TRUE(testsupport::Done(WriteTagV2(tag, Path("link.mp3"), Writes()), &why)) << why;

  struct stat linkStat {}, targetStat {};
  ASSERT_EQ(::lstat(Path("link.mp3").c_str(), &linkStat), 0);
  EXPECT_TRUE(S_ISLNK(linkStat.st_mode));
  ASSERT_EQ(::stat(target.c_str(), &targetStat), 0);
  EXPECT_EQ(targetStat.st_mode & 07777, 0640u);
  EXPECT_EQ(Read(target).text[SlotTitle].value_or(""), "Via link");
}

// Every refusal leaves the file byte for byte and no temporary file.
TEST_F(WriteTagV2Test, RefusalsLeaveTheFileAlone) {
  const std::string old = Tag(3, Frame3("TIT2", "\0Song"_b)) + audio_;
  Put(Path(), old);
  TagV2 tag = Read(Path());
  SetTagText(tag, SlotTitle, "Changed");
  Error why;

  // The record says the tag is 10 bytes longer than the file now holds.
  TagV2 stale = tag;
  stale.tagSize += 10;
  const Result<void> staleWrite = WriteTagV2(stale, Path(), Writes());
  ASSERT_FALSE(staleWrite);
  EXPECT_EQ(staleWrite.error().code(), Error::Code::ChangedByAnotherProgram);
  EXPECT_FALSE(RemoveTagV2(stale, Path(), Writes()));

  // A read-only file is refused even though the folder allows the rename.
  ASSERT_EQ(::chmod(Path().c_str(), 0444), 0);
  EXPECT_FALSE(testsupport::Done(WriteTagV2(tag, Path(), Writes()), &why));
  EXPECT_EQ(why.System(), EACCES);
  EXPECT_FALSE(RemoveTagV2(tag, Path(), Writes()));
  ASSERT_EQ(::chmod(Path().c_str(), 0644), 0);

  EXPECT_FALSE(testsupport::Done(WriteTagV2(tag, folder_.path(), Writes()), &why));
  EXPECT_EQ(why.System(), EISDIR);
  EXPECT_FALSE(testsupport::Done(WriteTagV2(tag, Path("missing.mp3"), Writes()), &why));
  EXPECT_EQ(why.System(), ENOENT);

  EXPECT_EQ(Slurp(Path()), old);
  EXPECT_FALSE(Exists(Path() + "~"));
}

TEST_F(WriteTagV2Test, ReadOnlyFolderRefused) {
  const std::string old = Tag(3, Frame3("TIT2", "\0Song"_b)) + audio_;
  Put(Path(), old);
  ASSERT_EQ(::chmod(Path().c_str(), 0666), 0);  // the file itself may be written
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0555), 0);
  const int result = RunUnprivileged([&] {
    TagV2 tag;
    if (!ReadTagV2(tag, Path(), {})) return 2;
    SetTagText(tag, SlotTitle, "Changed");
    Error why;
    return !testsupport::Done(WriteTagV2(tag, Path(), Writes()), &why) && why.System() == EACCES ? 0 : 1;
  });
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0700), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Slurp(Path()), old);
  EXPECT_FALSE(Exists(Path() + "~"));
}

// A write that fails halfway through the copy (the file size limit makes
// write() fail with EFBIG, as a full disk fails with ENOSPC).
TEST_F(WriteTagV2Test, FailedWriteMidwayLeavesOriginal) {
  const std::string old = Tag(3, Frame3("TIT2", "\0Song"_b)) + Audio(3 << 20);
  Put(Path(), old);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1 << 20, 1 << 20};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    TagV2 tag;
    if (!ReadTagV2(tag, Path(), {})) ::_exit(3);
    SetTagText(tag, SlotTitle, "Changed");
    Error why;
    ::_exit(!testsupport::Done(WriteTagV2(tag, Path(), Writes()), &why) && why.System() == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Slurp(Path()), old);
  EXPECT_FALSE(Exists(Path() + "~"));
}

// A real full file system: a 64 KiB tmpfs (needs root; skipped otherwise).
TEST_F(WriteTagV2Test, FullFileSystemLeavesOriginal) {
  const std::string mountPoint = folder_ / "small";
  ASSERT_EQ(::mkdir(mountPoint.c_str(), 0700), 0);
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  }
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount(at.c_str()); }
  } unmount{mountPoint};
  const std::string path = mountPoint + "/a.mp3";
  const std::string old = Tag(3, Frame3("TIT2", "\0Song"_b)) + Audio(40 * 1024);
  Put(path, old);
  TagV2 tag;
  ASSERT_TRUE(ReadTagV2(tag, path, {}));
  SetTagText(tag, SlotTitle, "Changed");
  Error why;
  EXPECT_FALSE(testsupport::Done(WriteTagV2(tag, path, Writes()), &why));
  EXPECT_EQ(why.System(), ENOSPC) << why;
  EXPECT_EQ(why.Context(), "the disk at " + mountPoint + " is full");
  EXPECT_EQ(Slurp(path), old);
  EXPECT_FALSE(Exists(path + "~"));
}

}  // namespace
}  // namespace vorel::tags

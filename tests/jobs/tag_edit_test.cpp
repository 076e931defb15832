// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "fixtures.h"
#include "jobs/tag_edit.h"
#include "tags/tag_v1.h"
#include "tags/tag_v2.h"
#include "tests/support/writes.h"

namespace vorel::jobs {
namespace {

using testing::AudioBytes;
using testing::AudioOf;
using testsupport::Id3v1Block;
using testsupport::Id3v23Tag;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::V1Fields;
using testsupport::WriteFile;
using Frames = std::vector<std::pair<std::string, std::string>>;

// Gives the tag step tests one shared routine: build a file from known tags and seeded audio
// bytes, run a step on its path, then read the tags back from disk. The steps receive the path,
// the reading context and the write context, and answer with an outcome that the tests check
// before the contents. Unchanged and failing steps are held to byte equality of the whole file
// where its bytes are compared, while successful rewrites are checked by comparing the audio part
// alone, since the tags around it may change size.
class TagEditTest : public ::testing::Test {
 protected:
  // The steps' tag cache, as the program's edge owns one.
  TagCache cache;
  // Built from the cache, so the cache must stay declared above it: members are initialised in
  // declaration order.
  TagReading reading{{}, cache};
  const tags::TagWriteContext writes = testsupport::Writes();

  // Lays the file out as ID3v2 tag, audio, ID3v1 block. Empty frames write no ID3v2 header at all,
  // and a missing v1 writes no block, so a call with neither yields exactly AudioBytes(seed). The
  // counter gives each call in a test its own name, f0.mp3, then f1.mp3.
  std::string Make(const Frames& frames, const std::optional<V1Fields>& v1, int seed = 0) {
    std::string path = dir / ("f" + std::to_string(counter++) + ".mp3");
    std::string bytes = (frames.empty() ? "" : Id3v23Tag(frames)) + AudioBytes(seed);
    if (v1) bytes += Id3v1Block(*v1);
    WriteFile(path, bytes);
    return path;
  }
  // A file without an ID3v2 header still counts as a successful read, so callers that care whether
  // a tag exists must look at present. The expectation here trips only when the read itself fails.
  static tags::TagV2 V2Of(const std::string& path) {
    tags::TagV2 tag;
    EXPECT_TRUE(tags::ReadTagV2(tag, path, {}));
    return tag;
  }
  static tags::TagV1 V1Of(const std::string& path) {
    tags::TagV1 tag;
    // Clearing first gives the caller defined values to compare even if the read stores nothing.
    // Whether a tag was found is then told by present.
    tags::ClearTagV1(tag);
    (void)tags::ReadTagV1(tag, path, {});  // no tag: the empty record
    return tag;
  }
  // An empty optional means the frame is absent, which the tests keep apart from a frame with some
  // text.
  static std::optional<std::string> Text(const tags::TagV2& tag, std::size_t slot) {
    return tag.text[slot];
  }

  TempFolder dir;
  int counter = 0;
};

TEST_F(TagEditTest, CopyV1ToV2WithoutV1BlockLeavesTheFile) {
  std::string path = Make({{"TIT2", "x"}}, std::nullopt);
  std::string before = ReadFile(path);
  EXPECT_EQ(CopyTagV1ToV2(path, reading, writes).outcome, StepOutcome::Unchanged);
  EXPECT_EQ(ReadFile(path), before);
}

TEST_F(TagEditTest, CopyV1ToV2SetsSevenFramesAndKeepsTheOthers) {
  // Ten frames go in and seven fields are copied: title, artist, album, year, comment, track and
  // genre. TLAN, TIT1, TOAL, TCOM, TENC, TCOP and TOPE have no ID3v1 counterpart and must survive
  // with their old texts.
  std::string path = Make({{"TIT2", "old"}, {"TCON", "Pop"}, {"TLAN", "eng"}, {"TDRC", "2001"},
                           {"TIT1", "grp"}, {"TOAL", "oal"}, {"TCOM", "cmp"}, {"TENC", "enc"},
                           {"TCOP", "cop"}, {"TOPE", "ope"}},
                          V1Fields{"Title", "Artist", "", "1999", "Comm", 0, 255}, 5);
  // Taken before the copy, because the step rewrites the same path.
  std::string audio = AudioOf(ReadFile(path));
  ASSERT_EQ(CopyTagV1ToV2(path, reading, writes).outcome, StepOutcome::Changed);
  tags::TagV2 tag = V2Of(path);
  EXPECT_EQ(Text(tag, tags::SlotTitle), "Title");
  EXPECT_EQ(Text(tag, tags::SlotArtist), "Artist");
  EXPECT_FALSE(Text(tag, tags::SlotAlbum));  // an empty ID3v1 field drops the frame
  // Track 0 is copied as the text "0" although the file had no TRCK frame; only empty texts and
  // genre 255 lead to a missing frame.
  EXPECT_EQ(Text(tag, tags::SlotTrack), "0");
  EXPECT_EQ(Text(tag, tags::SlotYear), "1999");
  EXPECT_FALSE(Text(tag, tags::SlotGenre));  // genre 255: no TCON
  EXPECT_EQ(Text(tag, tags::SlotComment), "Comm");
  EXPECT_EQ(Text(tag, tags::SlotLanguage), "eng");
  // The year changed from the recording time's 2001, which goes with it:
  // programs that prefer TDRC would show 2001.
  EXPECT_FALSE(Text(tag, tags::SlotRecordingTime));
  EXPECT_EQ(Text(tag, tags::SlotContentGroup), "grp");
  EXPECT_EQ(Text(tag, tags::SlotOrigAlbum), "oal");
  EXPECT_EQ(Text(tag, tags::SlotComposer), "cmp");
  EXPECT_EQ(Text(tag, tags::SlotEncodedBy), "enc");
  EXPECT_EQ(Text(tag, tags::SlotCopyright), "cop");
  EXPECT_EQ(Text(tag, tags::SlotOrigArtist), "ope");
  EXPECT_EQ(AudioOf(ReadFile(path)), audio);
}

TEST_F(TagEditTest, CopyV2ToV1WithoutV2HeaderLeavesTheFile) {
  std::string path = Make({}, V1Fields{"t", "", "", "", "", 1, 2});
  std::string before = ReadFile(path);
  EXPECT_EQ(CopyTagV2ToV1(path, reading, writes).outcome, StepOutcome::Unchanged);
  EXPECT_EQ(ReadFile(path), before);
}

// An ID3v2 header that cannot be read gives no texts: the copy fails and
// the ID3v1 tag keeps its texts.
TEST_F(TagEditTest, CopyV2ToV1FromAnUnreadableTagFails) {
  std::string path = dir / "v21.mp3";
  // The explicit length of 10 is needed because the header holds zero bytes, at which a plain
  // literal would end. The fourth byte, 1, makes it a version 2.1 header, and the valid ID3v1
  // block at the end gives the copy something it could damage.
  WriteFile(path, std::string("ID3\x01\x00\x00\x00\x00\x00\x00", 10) + AudioBytes(5) +
                      Id3v1Block(V1Fields{"Title", "Artist", "", "", "", 1, 2}));
  const std::string before = ReadFile(path);
  const StepResult r = CopyTagV2ToV1(path, reading, writes);
  EXPECT_EQ(r.outcome, StepOutcome::Failed);
  EXPECT_EQ(r.why.code(), Error::Code::TagV2UnreadableForCopy) << r.why;
  // The detail carries the same number as the header's version byte.
  EXPECT_EQ(r.why.Detail(), "1");
  EXPECT_EQ(ReadFile(path), before);
}

// The copy sets the year the recording time already holds: TDRC stays.
TEST_F(TagEditTest, CopyV1ToV2KeepsARecordingTimeOfTheSameYear) {
  for (const unsigned char version : {3, 4}) {
    // The body is a zero encoding byte plus the ten characters of the date, eleven bytes or 0x0B.
    // The zero byte needs the explicit length, or the string would be empty.
    const std::string body = std::string("\0", 1) + "2001-02-03";
    // Eleven bytes: the same size field in either version.
    const std::string frame = std::string("TDRC") + std::string("\0\0\0\x0B", 4) +
                              std::string(2, '\0') + body;
    // The frame takes 4 + 4 + 2 + 11 = 21 bytes. That is below 128, so the seven-bit size field of
    // the tag header fits it in its last byte and the three before it stay zero.
    std::string tag = std::string("ID3") + static_cast<char>(version) + std::string(2, '\0') +
                      std::string("\0\0\0", 3) + static_cast<char>(frame.size()) + frame;
    std::string path = dir / ("tdrc" + std::to_string(version) + ".mp3");
    WriteFile(path, tag + AudioBytes(5) + Id3v1Block(V1Fields{"T", "", "", "2001", "", 1, 2}));
    ASSERT_EQ(CopyTagV1ToV2(path, reading, writes).outcome, StepOutcome::Changed);
    const tags::TagV2 back = V2Of(path);
    // The copy must keep the tag's own version as well, and not turn a 2.3 tag into 2.4 or the
    // reverse.
    EXPECT_EQ(back.version, version);
    EXPECT_EQ(Text(back, tags::SlotRecordingTime), "2001-02-03") << int(version);
    EXPECT_EQ(Text(back, tags::SlotYear), "2001") << int(version);
  }
}

// One case of the copy to ID3v1: v2 and v1 are what the file starts with, while title, track and
// genre are what its ID3v1 tag must hold afterwards. A genre of 255 stands for none.
struct V2ToV1Row {
  const char* name;
  Frames v2;
  std::optional<V1Fields> v1;
  std::string title;
  std::uint32_t track;
  int genre;
};

// Deriving from the fixture as well gives the parameterised test the same file builder, cache and
// contexts as the plain ones.
class CopyV2ToV1Test : public TagEditTest, public ::testing::WithParamInterface<V2ToV1Row> {};

TEST_P(CopyV2ToV1Test, Stores) {
  const V2ToV1Row& row = GetParam();
  std::string path = Make(row.v2, row.v1, 9);
  std::string audio = AudioOf(ReadFile(path));
  ASSERT_EQ(CopyTagV2ToV1(path, reading, writes).outcome, StepOutcome::Changed);
  tags::TagV1 v1 = V1Of(path);
  // Matters most for rows without a v1, where the step has to append a whole block.
  EXPECT_TRUE(v1.present);
  EXPECT_EQ(v1.title, row.title);
  EXPECT_EQ(v1.track, row.track);
  EXPECT_EQ(v1.genre, row.genre);
  EXPECT_EQ(AudioOf(ReadFile(path)), audio);
}

// The rows fix how missing and unusable frames differ. A missing title frame empties the title, so
// "x" becomes "", but missing track and genre frames keep the old numbers, 4 and 8. A genre frame
// whose name has no number replaces the old 7 with 255 instead of keeping it. "5/12" stores the
// part before the slash, 5; "Rock" becomes 17; and forty letters are cut to the thirty an ID3v1
// title can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyV2ToV1Test,
    ::testing::Values(
        V2ToV1Row{"appends_a_block", {{"TIT2", "Song"}}, std::nullopt, "Song", 0, 255},
        V2ToV1Row{"track_of_a_set", {{"TRCK", "5/12"}}, V1Fields{"x", "", "", "", "", 9, 3}, "", 5, 3},
        V2ToV1Row{"genre_not_in_the_table", {{"TCON", "Chiptune"}}, V1Fields{"", "", "", "", "", 0, 7},
                  "", 0, 255},
        V2ToV1Row{"genre_by_name", {{"TCON", "Rock"}}, std::nullopt, "", 0, 17},
        V2ToV1Row{"keeps_track_and_genre_without_frames", {{"TIT2", "a"}},
                  V1Fields{"", "", "", "", "", 4, 8}, "a", 4, 8},
        V2ToV1Row{"title_cut_to_thirty", {{"TIT2", std::string(40, 'a')}}, std::nullopt,
                  std::string(30, 'a'), 0, 255}),
    [](const auto& info) { return std::string(info.param.name); });

// The first argument is the field's lock and the last tells whether a single file is edited;
// either one makes the typed text win, even when it is empty. With neither, the current text goes
// through the transform, and without a transform the answer is nullopt, meaning the field is left
// alone.
TEST_F(TagEditTest, ResolveFieldRules) {
  using text::CaseMode;
  text::TextTransform none{}, upper{text::TranslitMode::None, CaseMode::Upper};
  EXPECT_EQ(ResolveField(true, "X", std::string("a"), none, false), "X");
  EXPECT_EQ(ResolveField(false, "", std::string("a"), none, true), "");
  EXPECT_EQ(ResolveField(false, "X", std::string("a"), none, false), std::nullopt);
  EXPECT_EQ(ResolveField(false, "X", std::string("abc"), upper, false), "ABC");
  // With a transform set, a missing field resolves to an empty text and not to nullopt.
  EXPECT_EQ(ResolveField(false, "X", std::nullopt, upper, false), "");
}

TEST_F(TagEditTest, SingleFileWritesEveryFieldAsShown) {
  std::string path = Make({{"TIT2", "old"}, {"TPE1", "gone"}}, V1Fields{"old", "gone", "", "", "", 2, 1}, 3);
  std::string audio = AudioOf(ReadFile(path));
  TagEditForm form;
  // In this mode the form's fields are taken without any lock, so those left untouched below count
  // as empty and clear what the file holds.
  form.singleFile = true;
  form.v2Fields[V2Title].text = "New";
  form.v2Fields[V2Track].text = "7";
  form.v2Fields[V2Genre].text = "Rock";
  form.v1Fields[V1Title].text = "New1";
  // ID3v1 stores the track as a number, so the leading zero is gone when it is read back as 7. The
  // ID3v2 track above is text.
  form.v1Fields[V1Track].text = "07";
  form.v1Fields[V1Genre].text = "Rock";
  ASSERT_EQ(ApplyTagEdits(path, form, reading, writes).outcome, StepOutcome::Changed);
  tags::TagV2 v2 = V2Of(path);
  EXPECT_EQ(Text(v2, tags::SlotTitle), "New");
  EXPECT_FALSE(Text(v2, tags::SlotArtist));  // cleared on the page: the frame goes
  EXPECT_EQ(Text(v2, tags::SlotTrack), "7");
  tags::TagV1 v1 = V1Of(path);
  EXPECT_EQ(v1.title, "New1");
  EXPECT_EQ(v1.artist, "");
  EXPECT_EQ(v1.track, 7u);
  EXPECT_EQ(v1.genre, 17);
  EXPECT_EQ(AudioOf(ReadFile(path)), audio);
}

TEST_F(TagEditTest, SeveralFilesNoLockNoTransformWritesNothingButRemovesUntickedTags) {
  std::string path = Make({{"TIT2", "t"}}, V1Fields{"t", "", "", "", "", 1, 1}, 4);
  std::string before = ReadFile(path);
  // A default form covers several files, keeps both tags, and has no locks and no transform, so no
  // field resolves to a new value.
  TagEditForm form;
  EXPECT_EQ(ApplyTagEdits(path, form, reading, writes).outcome, StepOutcome::Unchanged);
  EXPECT_EQ(ReadFile(path), before);

  form.writeV1 = false;
  ASSERT_EQ(ApplyTagEdits(path, form, reading, writes).outcome, StepOutcome::Changed);
  EXPECT_FALSE(V1Of(path).present);
  EXPECT_EQ(Text(V2Of(path), tags::SlotTitle), "t");
  // writeV1 is still false from the step above, but that tag is already gone, so this change comes
  // from the ID3v2 removal alone. With both tags removed the file must be down to its bare audio
  // bytes.
  form.writeV2 = false;
  ASSERT_EQ(ApplyTagEdits(path, form, reading, writes).outcome, StepOutcome::Changed);
  EXPECT_FALSE(V2Of(path).present);
  EXPECT_EQ(ReadFile(path), AudioBytes(4));
}

TEST_F(TagEditTest, AnUnreadableV2TagThatCannotBeRemovedIsAFailure) {
  // A version 2.1 header is not usable: the removal leaves the file's bytes
  // as they are, and the step says so instead of reporting a change.
  std::string path = dir / "v21.mp3";
  WriteFile(path, std::string("ID3\x01\x00\x00\x00\x00\x00\x00", 10) + AudioBytes(5) +
                       Id3v1Block(V1Fields{"t", "", "", "", "", 1, 1}));
  std::string before = ReadFile(path);
  TagEditForm form;
  form.writeV2 = false;
  StepResult r = ApplyTagEdits(path, form, reading, writes);
  EXPECT_EQ(r.outcome, StepOutcome::Failed);
  EXPECT_EQ(r.why.code(), Error::Code::TagV2UnreadableForRemove) << r.why;
  EXPECT_EQ(r.why.Detail(), "1");
  EXPECT_EQ(ReadFile(path), before);
  // The failure of the ID3v2 removal must neither stop the ID3v1 removal nor be hidden by its
  // success: the outcome stays Failed although the block is gone.
  form.writeV1 = false;  // the ID3v1 step still runs
  EXPECT_EQ(ApplyTagEdits(path, form, reading, writes).outcome, StepOutcome::Failed);
  EXPECT_FALSE(V1Of(path).present);
}

TEST_F(TagEditTest, SeveralFilesLockedArtistOnly) {
  std::string path = Make({{"TIT2", "keep"}, {"TPE1", "a"}}, V1Fields{"keep1", "a", "", "", "", 3, 2});
  TagEditForm form;
  // The pair is the lock, then the text. Only locked fields are written here, so the titles, the
  // track and the genre must come back as they were.
  form.v2Fields[V2Artist] = {true, "X"};
  form.v1Fields[V1Artist] = {true, "X"};
  ASSERT_EQ(ApplyTagEdits(path, form, reading, writes).outcome, StepOutcome::Changed);
  EXPECT_EQ(Text(V2Of(path), tags::SlotArtist), "X");
  EXPECT_EQ(Text(V2Of(path), tags::SlotTitle), "keep");
  tags::TagV1 v1 = V1Of(path);
  EXPECT_EQ(v1.artist, "X");
  EXPECT_EQ(v1.title, "keep1");
  EXPECT_EQ(v1.track, 3u);
  EXPECT_EQ(v1.genre, 2);
}

TEST_F(TagEditTest, SeveralFilesCaseTransformRewritesEveryField) {
  std::string path = Make({{"TIT2", "song"}, {"TCOM", "bach"}}, V1Fields{"song", "band", "", "", "", 0, 2});
  TagEditForm form;
  // No field is locked, so the new texts come from the file itself: each current text is read,
  // upper-cased and written back.
  form.transform.caseMode = text::CaseMode::Upper;
  ASSERT_EQ(ApplyTagEdits(path, form, reading, writes).outcome, StepOutcome::Changed);
  tags::TagV2 v2 = V2Of(path);
  EXPECT_EQ(Text(v2, tags::SlotTitle), "SONG");
  EXPECT_EQ(Text(v2, tags::SlotComposer), "BACH");
  tags::TagV1 v1 = V1Of(path);
  EXPECT_EQ(v1.title, "SONG");
  EXPECT_EQ(v1.artist, "BAND");
  EXPECT_EQ(v1.genre, 2);  // the genre takes no transform
}

TEST_F(TagEditTest, NoV2TagIsCreatedUnlessAFieldChanges) {
  std::string path = Make({}, std::nullopt, 6);
  TagEditForm form;
  // Asking for the removal of a tag the file does not have is no change either, so the outcome
  // still depends on the ID3v2 fields alone.
  form.writeV1 = false;
  EXPECT_EQ(ApplyTagEdits(path, form, reading, writes).outcome, StepOutcome::Unchanged);
  EXPECT_EQ(ReadFile(path), AudioBytes(6));
  form.v2Fields[V2Title] = {true, "T"};
  ASSERT_EQ(ApplyTagEdits(path, form, reading, writes).outcome, StepOutcome::Changed);
  EXPECT_EQ(Text(V2Of(path), tags::SlotTitle), "T");
  EXPECT_EQ(AudioOf(ReadFile(path)), AudioBytes(6));
}

// Several files, the edited fields locked, both tags kept: a file without
// a tag gets one only for an edited field of that tag, and only that field;
// a file whose tags hold the same values stays byte for byte.
TEST_F(TagEditTest, SeveralFilesWriteOnlyTheEditedFieldsAndKeepTheRest) {
  TagEditForm form;  // writeV1, writeV2: the tags are kept
  form.v1Fields[V1Album] = {true, "Singles"};
  const std::string untagged = Make({}, std::nullopt, 7);
  ASSERT_EQ(ApplyTagEdits(untagged, form, reading, writes).outcome, StepOutcome::Changed);
  tags::TagV2 v2;
  // The read succeeds on a file without a header, so the absence of the tag has to be checked
  // through present.
  ASSERT_TRUE(tags::ReadTagV2(v2, untagged, {}));
  EXPECT_FALSE(v2.present);  // no ID3v2 field was edited
  const tags::TagV1 v1 = V1Of(untagged);
  EXPECT_TRUE(v1.present);
  EXPECT_EQ(v1.album, "Singles");
  EXPECT_EQ(v1.title, "");
  EXPECT_EQ(v1.track, 0u);
  EXPECT_EQ(v1.genre, tags::GenreNone);

  const std::string same =
      Make({{"TIT2", "t"}, {"TALB", "Singles"}}, V1Fields{"t", "", "Singles", "", "", 2, 17}, 8);
  const std::string before = ReadFile(same);
  // The album lock for ID3v1 is still set from the first half, so both tags are now asked for a
  // value they already hold. Equal values must not cause a rewrite.
  form.v2Fields[V2Album] = {true, "Singles"};
  EXPECT_EQ(ApplyTagEdits(same, form, reading, writes).outcome, StepOutcome::Unchanged);
  EXPECT_EQ(ReadFile(same), before);
}

TEST_F(TagEditTest, FoldersAndVanishedFilesFail) {
  TagEditForm form;
  form.singleFile = true;
  // The reason has to keep the system's error number, so that a folder and a missing file can be
  // told apart.
  EXPECT_EQ(ApplyTagEdits(dir.path(), form, reading, writes).why.System(), EISDIR);
  EXPECT_EQ(CopyTagV1ToV2(dir / "none.mp3", reading, writes).why.System(), ENOENT);
  EXPECT_EQ(CopyTagV2ToV1(dir.path(), reading, writes).outcome, StepOutcome::Failed);
}

// Runs `step` as an ordinary user: root may write a read-only file, so a
// root test run does it in a child that became "nobody". The child reports
// the outcome and its reason's code and error number (not its context).
// Nothing when no such child could be had.
std::optional<StepResult> RunAsOrdinaryUser(const std::function<StepResult()>& step) {
  // The result has to come back from the child as text, so it travels as three numbers separated
  // by spaces: outcome, error code and errno.
  std::optional<std::string> answer = testsupport::RunAsNobodyText([&] {
    StepResult r = step();
    return std::to_string(static_cast<int>(r.outcome)) + " " +
           std::to_string(static_cast<int>(r.why.code())) + " " + std::to_string(r.why.System());
  });
  if (!answer) return std::nullopt;
  std::istringstream said(*answer);
  int outcome = 0;
  int code = 0;
  int system = 0;
  // An answer that does not parse is recorded as a test failure before the empty result is
  // returned. Otherwise the caller would take it for a missing child and merely skip.
  if (!(said >> outcome >> code >> system)) {
    ADD_FAILURE() << "the child did not report: " << *answer;
    return std::nullopt;
  }
  StepResult r;
  r.outcome = static_cast<StepOutcome>(outcome);
  // Only a system error needs the errno to be rebuilt; other codes are restored from the code
  // alone, so their detail text is lost on the way.
  r.why = static_cast<Error::Code>(code) == Error::Code::System
              ? Error::FromErrno(system)
              : Error::Of(static_cast<Error::Code>(code));
  return r;
}

TEST_F(TagEditTest, ReadOnlyFileIsLeftAsItWas) {
  // With the folder open to all users, a refusal can only come from the file's own mode, which is
  // what this test is about.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);  // the folder would allow a rewrite
  std::string path = Make({{"TIT2", "t"}}, V1Fields{"t", "", "", "", "", 1, 1});
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  std::string before = ReadFile(path);
  TagEditForm form;
  form.singleFile = true;
  form.v2Fields[V2Title].text = "new";
  form.v1Fields[V1Title].text = "new";
  std::optional<StepResult> r =
      RunAsOrdinaryUser([&] { return ApplyTagEdits(path, form, reading, writes); });
  if (!r) GTEST_SKIP() << "cannot run as an ordinary user";
  EXPECT_EQ(r->outcome, StepOutcome::Failed);
  EXPECT_EQ(r->why.System(), EACCES) << r->why;
  EXPECT_EQ(ReadFile(path), before);
  // Both lambdas are wrapped in the same std::function type because a braced list in a range-for
  // needs one element type, and two lambdas never share one. The first copy would store only
  // values the ID3v1 block already holds, yet it must fail too.
  for (const auto& step :
       {std::function<StepResult()>([&] { return CopyTagV2ToV1(path, reading, writes); }),
        std::function<StepResult()>([&] { return CopyTagV1ToV2(path, reading, writes); })}) {
    std::optional<StepResult> copied = RunAsOrdinaryUser(step);
    // Asserted and not skipped, since the run above has already shown that an ordinary user can be
    // had.
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->outcome, StepOutcome::Failed);
  }
  EXPECT_EQ(ReadFile(path), before);
}

}  // namespace
}  // namespace vorel::jobs

namespace vorel::jobs {
namespace {

// A file too short for an ID3v2 header holds no tag; a step that writes
// tags puts them around its bytes instead of giving up on the read.
TEST(ShortFiles, GetTagsAroundTheirBytes) {
  testsupport::TempFolder dir;
  TagCache cache;
  const TagReading reading{{}, cache};
  // An ID3v2 header takes ten bytes, so nine is the longest file that cannot hold one; the empty
  // file is the other end of the range.
  for (const std::string& bytes : {std::string(), std::string("abc"), std::string(9, 'x')}) {
    SCOPED_TRACE(bytes.size());
    const std::string edited = dir / "edited.mp3", named = dir / "01. Song.mp3";
    // Both files are written anew in each round, so tags from the previous length do not carry
    // over.
    testsupport::WriteFile(edited, bytes);
    testsupport::WriteFile(named, bytes);

    TagEditForm form;
    form.singleFile = true;
    form.v2Fields[V2Title].text = "T";
    form.v1Fields[V1Title].text = "T";
    StepResult r = ApplyTagEdits(edited, form, reading, testsupport::Writes());
    EXPECT_EQ(r.outcome, StepOutcome::Changed) << r.why;

    TagsFromNameOptions options;
    // For the name "01. Song" the mask matches "01" to %0 and "Song" to %1, and the latter must
    // turn up as the title in both tags.
    options.mask = "%0. %1";
    options.tagSource = TagSource::V2AndV1;
    // Kept in a variable because TagsFromName takes the context by pointer, and the address of a
    // temporary cannot be taken.
    const tags::TagWriteContext writes = testsupport::Writes();
    r = TagsFromName(named, &writes, options, reading);
    EXPECT_EQ(r.outcome, StepOutcome::Changed) << r.why;

    for (const std::string& path : {edited, named}) {
      const std::string now = testsupport::ReadFile(path);
      // Stripping the new tags must give back the exact original bytes, for the empty file an
      // empty string.
      EXPECT_EQ(testing::AudioOf(now), bytes);
      tags::TagV2 v2;
      ASSERT_TRUE(tags::ReadTagV2(v2, path, {}));
      tags::TagV1 v1;
      tags::ClearTagV1(v1);
      ASSERT_TRUE(tags::ReadTagV1(v1, path, {}));
      const char* title = path == edited ? "T" : "Song";
      EXPECT_EQ(v2.text[tags::SlotTitle], title);
      EXPECT_EQ(v1.title, title);
    }
  }
}

}  // namespace
}  // namespace vorel::jobs

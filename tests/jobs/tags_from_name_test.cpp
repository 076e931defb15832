// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "fixtures.h"
#include "jobs/job_options.h"
#include "jobs/tags_from_name.h"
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
using testing::RecordingHost;
using testsupport::TempFolder;
using testsupport::V1Fields;
using testsupport::WriteFile;
using text::CaseMode;

// Describes one split: the path and options that go in and the six fields that must come out. The
// paths are plain text for the parser, so no such files have to exist.
struct ParseRow {
  const char* name;
  const char* path;
  const char* mask;
  // When true, the mask is matched from the first slash of the whole path, so folders can fill
  // fields. When false, only the file name counts.
  bool usePath;
  // Replacement works on the fields after the split, not on the name before it. With "_" replaced
  // by a blank, "01_the_song" still splits at the "_" of "%0_%1", while "%0 %1" finds no blank to
  // split at. The case change follows, turning "the song" into "The Song".
  const char* replaceWhat;
  const char* replaceWith;
  CaseMode caseMode;
  // The index is the digit of the placeholder: 0 track, 1 title, 2 artist, 3 album, 4 year, 5
  // comment. An empty string is not the same as nullptr: it demands a field that is present but
  // has no text.
  std::array<const char*, 6> expected;  // nullptr: absent
};

class ParseNameTest : public ::testing::TestWithParam<ParseRow> {};

TEST_P(ParseNameTest, SplitsTheName) {
  const ParseRow& row = GetParam();
  TagsFromNameOptions options;
  options.mask = row.mask;
  options.usePath = row.usePath;
  options.replaceWhat = row.replaceWhat;
  options.replaceWith = row.replaceWith;
  options.transform.caseMode = row.caseMode;
  NameFields fields = ParseNameByMask(row.path, options);
  for (std::size_t i = 0; i < MainFieldCount; ++i) {
    // The comparison is with the optional itself, so an absent field does not pass for an empty
    // one. In the other branch the field is dereferenced only when the check has failed, which
    // means it holds a value.
    if (row.expected[i]) EXPECT_EQ(fields[i], std::string(row.expected[i])) << "field " << i;
    else EXPECT_FALSE(fields[i]) << "field " << i << ": " << *fields[i];
  }
}

// Stands for a field the mask must leave absent, which keeps the six columns of each row below
// readable.
constexpr const char* X = nullptr;

// The fallback rows follow from character offsets. For "Abc def" and "%1 - %2" the text " - " is
// not found, but its first character is, at offset 3: the title is "Abc", and the artist starts
// three characters further on, at offset 6, giving "f". "Abcdefg" has no blank either, so the
// title takes the whole name and the artist starts at offset 5, the two characters of "%1" plus
// the three of the text, giving "fg". In the path preset the nine leading blanks skip nine
// characters: "/Music/1/" is exactly nine, while "/Mus/1/" is seven and loses the "Ba" of "Band".
INSTANTIATE_TEST_SUITE_P(
    Masks, ParseNameTest,
    ::testing::Values(
        ParseRow{"track_and_title", "/m/01. Song.mp3", "%0. %1", false, "", "", CaseMode::None,
                 {"01", "Song", X, X, X, X}},
        ParseRow{"three_fields", "/m/01 - Song - Band.mp3", "%0 - %1 - %2", false, "", "",
                 CaseMode::None, {"01", "Song", "Band", X, X, X}},
        ParseRow{"separator_is_the_whole_literal_text", "/m/01 - My Song - Band.mp3",
                 "%0 - %1 - %2", false, "", "", CaseMode::None, {"01", "My Song", "Band", X, X, X}},
        ParseRow{"artist_of_two_words", "/m/The Beatles - Let It Be.mp3", "%2 - %1", false, "", "",
                 CaseMode::None, {X, "Let It Be", "The Beatles", X, X, X}},
        ParseRow{"first_occurrence_of_the_text", "/m/A - B - C.mp3", "%1 - %2", false, "", "",
                 CaseMode::None, {X, "A", "B - C", X, X, X}},
        ParseRow{"dot_inside_the_track", "/m/1.5. Song.mp3", "%0. %1", false, "", "", CaseMode::None,
                 {"1.5", "Song", X, X, X, X}},
        ParseRow{"text_not_in_the_name_falls_back_to_its_first_character", "/m/Abc def.mp3",
                 "%1 - %2", false, "", "", CaseMode::None, {X, "Abc", "f", X, X, X}},
        ParseRow{"literal_text_at_the_mask_end", "/m/My Song (live).mp3", "%1 (live)", false, "",
                 "", CaseMode::None, {X, "My Song", X, X, X, X}},
        ParseRow{"last_mask_character_is_not_looked_for", "/m/(Song).mp3", "(%1)", false, "", "",
                 CaseMode::None, {X, "Song)", X, X, X, X}},
        ParseRow{"no_separator_in_the_name", "/m/Abcdefg.mp3", "%1 - %2", false, "", "",
                 CaseMode::None, {X, "Abcdefg", "fg", X, X, X}},
        ParseRow{"offset_past_the_end_is_empty", "/m/Abc.mp3", "%1 - %2", false, "", "",
                 CaseMode::None, {X, "Abc", "", X, X, X}},
        ParseRow{"folders_by_the_path_preset", "/Music/1/Band/Album/01. Song.mp3",
                 "         %2/%3/%0. %1", true, "", "", CaseMode::None,
                 {"01", "Song", "Band", "Album", X, X}},
        ParseRow{"other_prefix_length_shifts_the_fields", "/Mus/1/Band/Album/01. Song.mp3",
                 "         %2/%3/%0. %1", true, "", "", CaseMode::None,
                 {"01", "Song", "nd", "Album", X, X}},
        ParseRow{"six_and_seven_are_literal", "/m/ab cd.mp3", "%6 %1", false, "", "", CaseMode::None,
                 {X, "cd", X, X, X, X}},
        ParseRow{"replacement_then_each_word", "/m/01_the_song.mp3", "%0_%1", false, "_", " ",
                 CaseMode::EachWord, {"01", "The Song", X, X, X, X}},
        ParseRow{"blank_not_in_the_name", "/m/01_the_song.mp3", "%0 %1", false, "_", " ",
                 CaseMode::EachWord, {"01 The Song", "The Song", X, X, X, X}},
        ParseRow{"characters_not_bytes", "/m/01. Песня.mp3", "%0. %1", false, "", "", CaseMode::Upper,
                 {"01", "ПЕСНЯ", X, X, X, X}},
        ParseRow{"year_and_comment", "/m/1999 live.mp3", "%4 %5", false, "", "", CaseMode::None,
                 {X, X, X, X, "1999", "live"}},
        ParseRow{"no_dot_no_fields", "/m/name", "%1", false, "", "", CaseMode::None,
                 {X, X, X, X, X, X}},
        ParseRow{"later_placeholder_wins", "/m/a-b.mp3", "%1-%1", false, "", "", CaseMode::None,
                 {X, "b", X, X, X, X}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each round adds 12 characters, so the mask grows to 20400, with no literal text between the
// placeholders. The parser must still come to an end and reach the last placeholder, which the
// check on field 5 shows.
TEST(ParseName, LongMasksEnd) {
  TagsFromNameOptions options;
  for (int i = 0; i < 1700; ++i) options.mask += "%0%1%2%3%4%5";
  ASSERT_GE(options.mask.size(), 10000u);
  NameFields fields = ParseNameByMask("/m/01 Song.mp3", options);
  EXPECT_TRUE(fields[5]);
}

class TagsFromNameTest : public ::testing::Test {
 protected:
  // Builds the file in its on-disk order: ID3v2 tag, audio, ID3v1 block. An empty frame list
  // writes no ID3v2 tag at all rather than one without frames, and without v1 there is no block at
  // the end. An existing file of that name is replaced.
  std::string Make(const std::string& name, const std::vector<std::pair<std::string, std::string>>& v2,
                   const std::optional<V1Fields>& v1 = std::nullopt) {
    std::string bytes = (v2.empty() ? "" : Id3v23Tag(v2)) + AudioBytes(name.size());
    if (v1) bytes += Id3v1Block(*v1);
    WriteFile(dir / name, bytes);
    return dir / name;
  }
  // Reads the tag afresh without going through the fixture's cache, so the checks see what is in
  // the file and not what a step remembered.
  static tags::TagV2 V2Of(const std::string& path) {
    tags::TagV2 tag;
    (void)tags::ReadTagV2(tag, path, {});  // no tag: the empty record
    return tag;
  }
  TempFolder dir;
  // The steps' tag cache, as the program's edge owns one.
  TagCache cache;
  // Built from the cache, so it has to stay declared after it: members are initialized in the
  // order of their declaration.
  TagReading reading{{}, cache};
};

// The name "01. New" gives a track and a title but no artist, and the file has a title and an
// artist but no track. That separates the methods: the title shows which side wins, and the artist
// shows whether a value missing from the name survives. Only NameOnly drops "Band". The track
// comes from the name in all four rows, as the file has none to keep.
TEST_F(TagsFromNameTest, MethodsMergeWithTheFileValues) {
  struct Row {
    FillMethod method;
    const char* title;
    std::optional<std::string> artist;
  };
  for (const Row& row : {Row{FillMethod::KeepFileValues, "Old", "Band"},
                         Row{FillMethod::FillGaps, "Old", "Band"},
                         Row{FillMethod::PreferName, "New", "Band"},
                         Row{FillMethod::NameOnly, "New", std::nullopt}}) {
    // Written anew for each row, since the step before has changed the same file.
    std::string path = Make("01. New.mp3", {{"TIT2", "Old"}, {"TPE1", "Band"}, {"TCOM", "Bach"}});
    // Taken before the step runs, because the step rewrites the file in place of the one compared
    // with.
    std::string audio = AudioOf(ReadFile(path));
    TagsFromNameOptions options;
    options.mask = "%0. %1";
    options.tagSource = TagSource::V2;
    options.method = row.method;
    const tags::TagWriteContext writes = testsupport::Writes();
    ASSERT_EQ(TagsFromName(path, &writes, options, reading).outcome, StepOutcome::Changed);
    tags::TagV2 tag = V2Of(path);
    EXPECT_EQ(tag.text[tags::SlotTitle], row.title);
    EXPECT_EQ(tag.text[tags::SlotArtist], row.artist);
    EXPECT_EQ(tag.text[tags::SlotTrack], "01");
    EXPECT_EQ(tag.text[tags::SlotComposer], "Bach");  // the other frames keep their values
    EXPECT_EQ(AudioOf(ReadFile(path)), audio);
  }
}

// An ID3v1 title holds 30 bytes, so 40 letters are cut to 30. The comment is cut to 28, because a
// block with a track number uses the last two of the comment's 30 bytes for a zero byte and the
// track.
TEST_F(TagsFromNameTest, V1FieldsAreCutAndTheGenreKept) {
  std::string title(40, 't');
  std::string path = Make("7 - " + title + ".mp3", {}, V1Fields{"old", "", "", "", "", 1, 17});
  TagsFromNameOptions options;
  options.mask = "%0 - %1";
  options.tagSource = TagSource::V1;
  // Genre is not among the six fields a name can fill, so even the method that drops the file's
  // own values must leave 17 alone.
  options.method = FillMethod::NameOnly;
  // A fixed text supplies its field without the mask naming it: "%0 - %1" has no placeholder for
  // the comment.
  options.fixed[5] = true;
  options.fixedTexts[5] = std::string(40, 'c');
  const tags::TagWriteContext writes = testsupport::Writes();
  ASSERT_EQ(TagsFromName(path, &writes, options, reading).outcome, StepOutcome::Changed);
  tags::TagV1 v1;
  tags::ClearTagV1(v1);
  (void)tags::ReadTagV1(v1, path, {});  // no tag: the empty record
  EXPECT_EQ(v1.track, 7u);
  EXPECT_EQ(v1.title, std::string(30, 't'));
  EXPECT_EQ(v1.comment, std::string(28, 'c'));
  EXPECT_EQ(v1.genre, 17);
  EXPECT_FALSE(V2Of(path).present);  // V1 alone writes no ID3v2 tag
}

TEST_F(TagsFromNameTest, AFailedRewriteWritesNeitherTag) {
  // Both tags change in one step. The new ID3v2 tag does not fit in the old
  // one, and the folder (not writable for the user) takes no temporary
  // file: the step fails and the ID3v1 block stays as it was too.
  const std::string sub = dir / "locked";
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  const std::string path = sub + "/01. Song.mp3";
  // The new tag needs more room than this one: the title grows from "Old" to "Song" and a track is
  // added.
  WriteFile(path, Id3v23Tag({{"TIT2", "Old"}}) + AudioBytes(9) +
                      Id3v1Block(V1Fields{"Old", "", "", "", "", 0, 17}));
  // The file itself stays writable for every user, so the ID3v1 block could be changed in place.
  // Only the folder stands in the way, which makes a half-done edit possible and worth checking
  // for.
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  const std::string before = ReadFile(path);
  const std::optional<std::string> why = testsupport::RunAsNobodyText([&] {
    TagsFromNameOptions options;
    options.mask = "%0. %1";
    options.tagSource = TagSource::V2AndV1;
    options.method = FillMethod::PreferName;
    const tags::TagWriteContext writes = testsupport::Writes();
    StepResult r = TagsFromName(path, &writes, options, reading);
    // The outcome leaves the other user's run as text, so the system error number is sent instead
    // of a bare yes or no. This tells a refused folder from a failure of another kind.
    return r.outcome == StepOutcome::Failed ? std::to_string(r.why.System())
                                            : std::string("not failed");
  });
  ASSERT_TRUE(why.has_value());
  EXPECT_EQ(*why, std::to_string(EACCES));
  EXPECT_EQ(ReadFile(path), before);
  // No temporary file may stay behind either.
  EXPECT_EQ(testsupport::ListNames(sub), std::vector<std::string>{"01. Song.mp3"});
}

TEST_F(TagsFromNameTest, FixedFieldGoesIntoEveryFileOfTheJob) {
  RecordingHost host;
  host.files.currentFolder = dir.path();
  for (const char* n : {"01. a.mp3", "02. b.mp3"}) {
    Make(n, {{"TIT2", "x"}});
    host.AddFile(n);
  }
  // Listed for the job but never created, so its step fails. It comes last, and the two files
  // before it must have their tags all the same.
  host.AddFile("vanished.mp3");
  host.fromName.mask = "%0. %1";
  host.fromName.tagSource = TagSource::V2AndV1;
  host.fromName.method = FillMethod::PreferName;
  // The fixed title wins over the "a" and "b" that the mask takes from the names, while the track
  // still comes from each file's own name.
  host.fromName.fixed[1] = true;
  host.fromName.fixedTexts[1] = "Live";
  host.Run(BatchJobKind::TagsFromNames);
  ASSERT_EQ(host.reports.size(), 3u);
  EXPECT_EQ(host.reports[2].result.outcome, StepOutcome::Failed);
  for (const char* n : {"01. a.mp3", "02. b.mp3"}) {
    EXPECT_EQ(V2Of(dir / n).text[tags::SlotTitle], "Live");
    tags::TagV1 v1;
    tags::ClearTagV1(v1);
    (void)tags::ReadTagV1(v1, dir / n, {});  // no tag: the empty record
    EXPECT_EQ(v1.title, "Live");
  }
  EXPECT_EQ(V2Of(dir / "02. b.mp3").text[tags::SlotTrack], "02");
}

TEST_F(TagsFromNameTest, PreviewFillsOnlyTheFieldsNotFixed) {
  std::string path = Make("01. Song.mp3", {{"TPE1", "Band"}});
  std::string before = ReadFile(path);
  TagsFromNameOptions options;
  options.mask = "%0. %1";
  options.tagSource = TagSource::V2;
  options.fixed[0] = true;
  options.fixedTexts[0] = "99";
  NameFields preview;
  // A null write context makes this a preview: the merged fields go to the last argument, the
  // outcome is Unchanged and the file keeps its bytes.
  EXPECT_EQ(TagsFromName(path, nullptr, options, reading, &preview).outcome,
            StepOutcome::Unchanged);
  EXPECT_FALSE(preview[0]);  // fixed: the edit keeps its text
  EXPECT_EQ(preview[1], "Song");
  EXPECT_EQ(preview[2], "Band");
  // Neither the name nor the file has an album, and the preview gives an empty text here, unlike
  // the absent value of the fixed field.
  EXPECT_EQ(preview[3], "");
  EXPECT_EQ(ReadFile(path), before);
}

TEST_F(TagsFromNameTest, PreviewOfAMissingFileShowsTheNameAndFails) {
  TagsFromNameOptions options;
  options.mask = "%0. %1";
  options.tagSource = TagSource::V2AndV1;
  NameFields preview;
  // The split needs only the path, so track and title are filled in although reading the tags
  // fails with ENOENT.
  StepResult r = TagsFromName(dir / "01. Gone.mp3", nullptr, options, reading, &preview);
  EXPECT_EQ(r.outcome, StepOutcome::Failed);
  EXPECT_EQ(r.why.System(), ENOENT);
  EXPECT_EQ(preview[0], "01");
  EXPECT_EQ(preview[1], "Gone");
}

TEST_F(TagsFromNameTest, NoMethodChosenGivesEmptyFields) {
  std::string path = Make("01. Song.mp3", {{"TIT2", "t"}});
  TagsFromNameOptions options;
  options.mask = "%0. %1";
  options.tagSource = TagSource::V2;
  // Matches none of the methods used above. Both the name and the file have a title here, yet
  // neither is taken: each field comes out present and empty.
  options.method = static_cast<FillMethod>(255);
  NameFields preview;
  (void)TagsFromName(path, nullptr, options, reading, &preview);
  for (const auto& f : preview) EXPECT_EQ(f, "");
}

}  // namespace
}  // namespace vorel::jobs

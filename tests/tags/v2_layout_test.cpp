// SPDX-License-Identifier: GPL-3.0-or-later
// Where the writer puts large frames, and what a later text edit then
// writes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/journal.h"
#include "support/outcome.h"
#include "tags/tag_file.h"
#include "tags/tag_v2.h"
#include "v2_test_util.h"

namespace vorel::tags {
namespace {

using namespace testing;  // NOLINT: the byte builders

// The IDs of a version 3 tag's frames, in order.
std::vector<std::string> FrameOrder(std::string_view tag) {
  std::vector<std::string> ids;
  std::size_t at = 10;
  while (at + 10 <= tag.size() && tag[at] >= 'A' && tag[at] <= 'Z') {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(tag[at + 4 + i]); };
    const std::size_t size = (std::size_t{byte(0)} << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
    ids.emplace_back(tag.substr(at, 4));
    at += 10 + size;
  }
  return ids;
}

std::string Body(char fill, std::size_t size) { return "\0"_b + std::string(size, fill); }

struct OrderCase {
  const char* name;
  std::vector<RawFrame> carried;
  std::vector<std::string> largeFirst;  // the frame IDs in order
};

class TagLayoutTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(TagLayoutTest, LargeFramesGoFirstAndTheRestKeepsItsOrder) {
  const OrderCase& c = GetParam();
  TagV2 tag;
  SetTagText(tag, SlotTitle, "Title");
  SetTagText(tag, SlotArtist, "Artist");
  tag.extraFrames = c.carried;
  const std::string slotOrder = BuildTagV2(tag, {.textForm = V2TextForm::Unicode}, TagLayout::SlotOrder, nullptr);
  EXPECT_EQ(slotOrder, BuildTagV2(tag, {.textForm = V2TextForm::Unicode}));
  std::vector<std::string> expectedSlotOrder = {"TIT2", "TPE1"};
  for (const RawFrame& f : c.carried) expectedSlotOrder.push_back(f.id);
  EXPECT_EQ(FrameOrder(slotOrder), expectedSlotOrder);

  std::size_t largeBytes = 1;
  const std::string largeFirst = BuildTagV2(tag, {.textForm = V2TextForm::Unicode}, TagLayout::LargeFirst, &largeBytes);
  EXPECT_EQ(FrameOrder(largeFirst), c.largeFirst);
  ASSERT_EQ(largeFirst.size(), slotOrder.size());
  // The frames in front are those up to the title.
  EXPECT_EQ(largeFirst.substr(10 + largeBytes, 4), "TIT2");
  if (largeBytes == 0) {
    EXPECT_EQ(largeFirst, slotOrder);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tags, TagLayoutTest,
    ::testing::Values(
        OrderCase{"no_carried_frames", {}, {"TIT2", "TPE1"}},
        OrderCase{"small_frames_stay_behind",
                  {{"APIC", 0, Body('p', 2000)}, {"PRIV", 0, Body('x', 40)}},
                  {"TIT2", "TPE1", "APIC", "PRIV"}},
        OrderCase{"a_cover_goes_first",
                  {{"PRIV", 0, Body('x', 40)}, {"APIC", 0, Body('p', 500 * 1024)}},
                  {"APIC", "TIT2", "TPE1", "PRIV"}},
        // Pictures keep their order among themselves: the small one goes
        // along with the large one.
        OrderCase{"pictures_go_together",
                  {{"APIC", 0, Body('s', 700)}, {"TXXX", 0, Body('t', 9000)},
                   {"APIC", 0, Body('l', 9000)}},
                  {"APIC", "APIC", "TIT2", "TPE1", "TXXX"}},
        OrderCase{"objects_private_data_and_lyrics",
                  {{"USLT", 0, Body('u', 5000)}, {"COMM", 0, Body('c', 100)},
                   {"GEOB", 0, Body('g', 3000)}, {"PRIV", 0, Body('v', 2049)},
                   {"WOAR", 0, Body('w', 4000)}},
                  {"USLT", "GEOB", "PRIV", "TIT2", "TPE1", "COMM", "WOAR"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The bytes this process has handed to write calls so far.
std::uint64_t BytesWritten() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "wchar:") return value;
  }
  return 0;
}

std::string Cover() {
  std::string image = "\0image/jpeg\0\x03\0"_b;
  for (std::size_t i = 0; i < 500 * 1024; ++i) image.push_back(static_cast<char>((i * 31 + 7) % 251));
  return image;
}

class LayoutEditTest : public ::testing::Test {
 protected:
  // Sets the title through one commit; true when it went in place.
  bool SetTitle(const std::string& title, std::uint64_t padding, std::uint64_t* written = nullptr) {
    TagFileEdit edit;
    Error why;
    EXPECT_TRUE(testsupport::Done(edit.Open(path_, {}), &why)) << why;
    SetTagText(edit.v2, SlotTitle, title);
    TagWriteOptions options;
    options.padding = padding;
    const std::uint64_t start = BytesWritten();
    EXPECT_TRUE(testsupport::Done(edit.Commit(TagFileEdit::Change::Write, TagFileEdit::Change::Keep,
                                              TagWriteContext{options, &journal_}),
                                  &why))
        << why;
    if (written != nullptr) *written = BytesWritten() - start;
    return edit.lastInPlace();
  }

  TagV2 Read() {
    TagV2 tag;
    Error why;
    EXPECT_TRUE(testsupport::Done(ReadTagV2(tag, path_, {}), &why)) << why;
    return tag;
  }

  TempFolder folder_;
  const std::string path_ = folder_ / "song.mp3";
  platform::Journal journal_{folder_ / "state"};
  const std::string audio_ = Audio(5000) + V1Block();
  const std::string texts_ = Frame3("TIT2", "\0Title 1"_b) + Frame3("TPE1", "\0Artist"_b);
};

TEST_F(LayoutEditTest, ATextEditMovesOnlyTheTextFramesBehindTheCover) {
  // A tag of another tagger: the cover behind the texts, no padding.
  Put(path_, Tag(3, texts_ + Frame3("APIC", Cover())) + audio_);
  // The first edit rewrites the file, the cover now first.
  EXPECT_FALSE(SetTitle("Title 22", DefaultTagPadding));
  const std::string rewritten = Slurp(path_);
  EXPECT_EQ(FrameOrder(rewritten), (std::vector<std::string>{"APIC", "TIT2", "TPE1"}));
  const std::size_t textsAt = 10 + 10 + Cover().size();
  EXPECT_EQ(rewritten.substr(textsAt, 4), "TIT2");

  // Longer and shorter titles now fit in the padding and change only the
  // bytes from the title on: the journal's old bytes and the new ones.
  for (const char* title : {"A much longer title than before", "T", "A new title"}) {
    SCOPED_TRACE(title);
    const std::string before = Slurp(path_);
    std::uint64_t written = 0;
    EXPECT_TRUE(SetTitle(title, DefaultTagPadding, &written));
    const std::string after = Slurp(path_);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, textsAt), before.substr(0, textsAt));
    EXPECT_EQ(after.substr(textsAt + 200), before.substr(textsAt + 200));
    EXPECT_GT(written, 0u);
    EXPECT_LE(written, 16u * 1024);
    const TagV2 tag = Read();
    EXPECT_EQ(tag.text[SlotTitle].value_or(""), title);
    EXPECT_EQ(tag.text[SlotArtist].value_or(""), "Artist");
    ASSERT_EQ(tag.extraFrames.size(), 1u);
    EXPECT_EQ(tag.extraFrames[0].body, Cover());
  }
  EXPECT_EQ(Slurp(path_).substr(Slurp(path_).size() - audio_.size()), audio_);
}

TEST_F(LayoutEditTest, AnInPlaceEditMovesTheCoverOnlyWhereItMovesAnyway) {
  // Padded, the cover behind the texts: a title of the same length changes
  // its own bytes alone and the cover stays; a longer one would move the
  // cover in any case, and moves it to the front, after which edits are
  // small.
  Put(path_, Tag(3, texts_ + Frame3("APIC", Cover()), 4096) + audio_);
  const std::string before = Slurp(path_);
  std::uint64_t written = 0;
  EXPECT_TRUE(SetTitle("Title 9", DefaultTagPadding, &written));
  const std::string same = Slurp(path_);
  EXPECT_EQ(FrameOrder(same), (std::vector<std::string>{"TIT2", "TPE1", "APIC"}));
  EXPECT_LE(written, 4096u);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < before.size(); ++i) differing += before[i] != same[i];
  EXPECT_EQ(differing, 1u);

  EXPECT_TRUE(SetTitle("A longer title", DefaultTagPadding, &written));
  EXPECT_EQ(FrameOrder(Slurp(path_)), (std::vector<std::string>{"APIC", "TIT2", "TPE1"}));
  EXPECT_GT(written, Cover().size());
  EXPECT_LT(written, 3 * Cover().size());
  EXPECT_TRUE(SetTitle("An even longer title", DefaultTagPadding, &written));
  EXPECT_LE(written, 16u * 1024);
  const TagV2 tag = Read();
  EXPECT_EQ(tag.text[SlotTitle].value_or(""), "An even longer title");
  ASSERT_EQ(tag.extraFrames.size(), 1u);
  EXPECT_EQ(tag.extraFrames[0].body, Cover());
  EXPECT_EQ(Slurp(path_).size(), before.size());
}

TEST_F(LayoutEditTest, WithoutPaddingTheSlotOrderStaysByteForByte) {
  const std::string cover = Frame3("APIC", Cover());
  const std::string geob = Frame3("GEOB", Body('g', 9000));
  Put(path_, Tag(3, geob + texts_ + cover) + audio_);
  EXPECT_FALSE(SetTitle("A new title", 0));
  EXPECT_EQ(Slurp(path_), Tag(3, Frame3("TIT2", "\0A new title"_b) + Frame3("TPE1", "\0Artist"_b) + geob +
                                     cover) +
                            audio_);
}

}  // namespace
}  // namespace vorel::tags

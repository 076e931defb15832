// SPDX-License-Identifier: GPL-3.0-or-later
// 8-bit text in real files: ID3v1 fields and ID3v2 frames under encoding 0,
// read in the code page the setting names (under Automatic, the one the
// file's 8-bit texts speak for), and ID3v1 written so that it reads back.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <latch>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tags/eight_bit.h"
#include "tags/id3v2_frames.h"
#include "tags/tag_file.h"
#include "tags/tag_v1.h"
#include "tags/tag_v2.h"
#include "tests/support/files.h"
#include "tests/support/mp3_bytes.h"
#include "tests/text/real_names.h"
#include "text/code_page.h"
#include "text/utf8.h"
#include "support/writes.h"

namespace vorel::tags {
namespace {

using testing::RealNames;
using testing::Script;
using testsupport::Id3v1Block;
using testsupport::Id3v23Tag;
using testsupport::MpegFrames;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;
using text::CodePage;
using text::CodePageChoice;

CodePage PageOf(Script script) { return script == Script::Cyrillic ? CodePage::Cp1251 : CodePage::Cp1252; }

// What an ID3v1 field keeps of a text: 30 characters without trailing blanks.
std::string V1Field(std::string_view text) {
  std::string out(text::Utf8Prefix(text, 30));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Reads at once on several threads, each under its own code page, each get
// the texts of their own page, from the readers and from an edit alike:
// the page is an argument of the read, not a state the reads share.
TEST(EightBitTags, ReadsAtOnceUnderDifferentPagesEachKeepTheirOwn) {
  TempFolder folder;
  const std::string path = folder / "k.mp3";
  const std::string kino = "\xCA\xE8\xED\xEE";  // "Кино" in 1251, "Êèíî" in 1252
  WriteFile(path,
            Id3v23Tag({{"TIT2", kino}}) + MpegFrames(2) + Id3v1Block({kino, kino, "", "", ""}));
  struct Reader {
    CodePageChoice choice;
    const char* title;
  };
  const Reader readers[] = {{CodePageChoice::Cp1251, "Кино"},
                            {CodePageChoice::Cp1252, "Êèíî"},
                            {CodePageChoice::Automatic, "Кино"},
                            {CodePageChoice::Cp1252, "Êèíî"}};
  std::latch start(std::size(readers));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (const Reader& reader : readers) {
    threads.emplace_back([&, reader] {
      const ReadOptions options{reader.choice};
      start.arrive_and_wait();
      for (int i = 0; i < 100; ++i) {
        TagV2 v2;
        TagV1 v1;
        TagFileEdit edit;
        const bool read = ReadTagV2(v2, path, options).ok() && ReadTagV1(v1, path, options).ok() &&
                          edit.Open(path, options).ok();
        if (!read || v2.text[SlotTitle] != reader.title || v1.title != reader.title ||
            v1.artist != reader.title || edit.v2.text[SlotTitle] != reader.title ||
            edit.v1.title != reader.title) {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Each name alone in a file, once as the title of an ID3v1 tag and once as
// a TIT2 frame under encoding 0, in the bytes of its own code page.
TEST(EightBitTags, RealNamesReadAsMeantFromBothTags) {
  TempFolder folder;
  const std::string v1Path = folder / "v1.mp3";
  const std::string v2Path = folder / "v2.mp3";
  int right = 0, total = 0;
  for (const auto& name : RealNames) {
    const std::string bytes = text::EncodeEightBit(name.text, PageOf(name.script));
    testsupport::V1Fields fields;
    fields.title = bytes;
    WriteFile(v1Path, MpegFrames(2) + Id3v1Block(fields));
    WriteFile(v2Path, Id3v23Tag({{"TIT2", bytes}}) + MpegFrames(2));
    TagV1 v1;
    TagV2 v2;
    ASSERT_TRUE(ReadTagV1(v1, v1Path, {}));
    ASSERT_TRUE(ReadTagV2(v2, v2Path, {}));
    total += 2;
    const std::string cut = V1Field(name.text);
    if (v1.title == cut) {
      ++right;
    } else {
      ADD_FAILURE() << "ID3v1 " << name.language << ": " << cut << " read as " << v1.title;
    }
    if (v2.text[SlotTitle] == std::string(name.text)) {
      ++right;
    } else {
      ADD_FAILURE() << "ID3v2 " << name.language << ": " << name.text << " read as "
                    << v2.text[SlotTitle].value_or("<absent>");
    }
  }
  std::printf("8-bit tags: %d of %d texts read as meant\n", right, total);
  EXPECT_GE(right * 100, total * 98);
}

// The chosen page is used whatever the texts say; Automatic weighs every
// 8-bit text of the file, the other tag's too when a tag's own leave it open.
TEST(EightBitTags, SettingAndFileWideDecision) {
  TempFolder folder;
  const std::string path = folder / "f.mp3";
  struct Row {
    const char* name;
    CodePageChoice choice;
    std::vector<std::pair<std::string, std::string>> frames;
    testsupport::V1Fields v1;
    std::string v2Title, v2Artist, v1Title;
  };
  const std::string kino = "\xCA\xE8\xED\xEE";  // "Кино" in CP1251
  const std::string bjork = "Bj\xF6rk";         // "Björk" in CP1252
  const Row rows[] = {
      {"Automatic, Cyrillic", CodePageChoice::Automatic, {{"TIT2", kino}}, {kino, "", "", "", ""}, "Кино", "", "Кино"},
      {"Automatic, Western", CodePageChoice::Automatic, {{"TIT2", bjork}}, {bjork, "", "", "", ""}, "Björk", "", "Björk"},
      {"1251 chosen", CodePageChoice::Cp1251, {{"TIT2", bjork}}, {bjork, "", "", "", ""}, "Bjцrk", "", "Bjцrk"},
      {"1252 chosen", CodePageChoice::Cp1252, {{"TIT2", kino}}, {kino, "", "", "", ""}, "Êèíî", "", "Êèíî"},
      // A lone "Ó"/"У" says nothing; the other frame decides for both.
      {"frames of one tag together", CodePageChoice::Automatic, {{"TIT2", "\xD3"}, {"TPE1", kino}},
       {}, "У", "Кино", ""},
      {"carried frames count too", CodePageChoice::Automatic, {{"TIT2", "\xD3"}, {"TPE2", kino}},
       {}, "У", "", ""},
      {"the ID3v1 tag decides for an open ID3v2 tag", CodePageChoice::Automatic,
       {{"TIT2", "\xD3"}}, {kino, "", "", "", ""}, "У", "", "Кино"},
      {"the ID3v2 tag decides for an open ID3v1 tag", CodePageChoice::Automatic,
       {{"TIT2", kino}}, {"\xD3", "", "", "", ""}, "Кино", "", "У"},
      {"a tag that settles it alone keeps its own reading", CodePageChoice::Automatic,
       {{"TIT2", bjork}}, {kino, "", "", "", ""}, "Björk", "", "Кино"},
      {"UTF-8 under encoding 0", CodePageChoice::Automatic,
       {{"TIT2", "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE"}}, {}, "Кино", "", ""},
  };
  for (const Row& row : rows) {
    const ReadOptions options{row.choice};
    const bool hasV1 = !row.v1.title.empty();
    WriteFile(path, Id3v23Tag(row.frames) + MpegFrames(2) + (hasV1 ? Id3v1Block(row.v1) : ""));
    TagV2 v2;
    ASSERT_TRUE(ReadTagV2(v2, path, options)) << row.name;
    EXPECT_EQ(v2.text[SlotTitle].value_or(""), row.v2Title) << row.name;
    EXPECT_EQ(v2.text[SlotArtist].value_or(""), row.v2Artist) << row.name;
    TagV1 v1;
    EXPECT_EQ(ReadTagV1(v1, path, options).ok(), hasV1) << row.name;
    EXPECT_EQ(v1.title, row.v1Title) << row.name;
  }
}

// Every name of the table written into an ID3v1 tag by the program and read
// back under the default setting: Cyrillic goes out in CP1251, everything
// else in CP1252, and the reader takes each back as it was.
TEST(EightBitTags, IdV1RoundTripOfTheTable) {
  TempFolder folder;
  const std::string path = folder / "f.mp3";
  for (const auto& name : RealNames) {
    WriteFile(path, MpegFrames(2));
    TagV1 tag;
    tag.title = V1Field(name.text);
    tag.artist = name.script == Script::Cyrillic ? "Кино" : "Sigur Rós";
    ASSERT_TRUE(WriteTagV1(tag, path, {}, testsupport::Writes())) << name.text;
    const std::string block = ReadFile(path).substr(2 * 417);
    EXPECT_EQ(block.substr(3, 30).substr(0, block.substr(3, 30).find('\0')),
              text::EncodeEightBit(tag.title, PageOf(name.script)))
        << name.text;
    TagV1 back;
    ASSERT_TRUE(ReadTagV1(back, path, {})) << name.text;
    EXPECT_EQ(back.title, tag.title) << name.text;
    EXPECT_EQ(back.artist, tag.artist) << name.text;
  }
}

TEST(EightBitTags, IdV1WrittenInTheChosenPage) {
  TempFolder folder;
  const std::string path = folder / "f.mp3";
  struct Row {
    CodePageChoice choice;
    const char* title;
    const char* artist;
    std::string titleBytes, artistBytes;
  };
  const Row rows[] = {
      {CodePageChoice::Automatic, "Кино", "Björk", "\xCA\xE8\xED\xEE", "Bj?rk"},
      {CodePageChoice::Automatic, "Café", "Björk", "Caf\xE9", "Bj\xF6rk"},
      {CodePageChoice::Cp1251, "Café", "Кино", "Caf?", "\xCA\xE8\xED\xEE"},
      {CodePageChoice::Cp1252, "Café", "Кино", "Caf\xE9", "????"},
  };
  for (const Row& row : rows) {
    const ReadOptions options{row.choice};
    WriteFile(path, MpegFrames(1));
    TagV1 tag;
    tag.title = row.title;
    tag.artist = row.artist;
    ASSERT_TRUE(WriteTagV1(tag, path, options, testsupport::Writes()));
    const std::string block = ReadFile(path).substr(417);
    EXPECT_EQ(block.substr(3, row.titleBytes.size() + 1), row.titleBytes + '\0') << row.title;
    EXPECT_EQ(block.substr(33, row.artistBytes.size() + 1), row.artistBytes + '\0') << row.artist;
  }
}

}  // namespace
}  // namespace vorel::tags

namespace vorel::tags {
namespace {

// One decoder for every 8-bit string of a tag: the frames outside the
// slots (TPE2, TXXX, COMM descriptions) are read in the page the slots are.
TEST(EightBitTags, FramesOutsideTheSlotsReadInTheFilesPage) {
  TempFolder folder;
  const std::string path = folder / "f.mp3";
  const std::string bjork = "Bj\xF6rk";
  const std::string kino = "\xCA\xE8\xED\xEE";
  struct Row {
    const char* name;
    CodePageChoice choice;
    std::string title, bytes, expected;
  };
  const Row rows[] = {
      {"1252 chosen", CodePageChoice::Cp1252, "Jóga", bjork, "Björk"},
      {"1251 chosen", CodePageChoice::Cp1251, "Jóga", kino, "Кино"},
      {"Automatic, Western", CodePageChoice::Automatic, "Jóga", bjork, "Björk"},
      {"Automatic, Cyrillic", CodePageChoice::Automatic, "Кино", kino, "Кино"},
  };
  for (const Row& row : rows) {
    const ReadOptions options{row.choice};
    const std::string title = text::EncodeEightBit(row.title, text::HoldsCyrillic(row.title)
                                                                  ? CodePage::Cp1251
                                                                  : CodePage::Cp1252);
    const std::string txxx = std::string("\0", 1) + row.bytes + '\0' + row.bytes;
    const std::string comm = std::string("\0eng", 4) + row.bytes + '\0' + "x";
    std::string tag = Id3v23Tag({{"TIT2", title}, {"TPE2", row.bytes}});
    // Id3v23Tag writes text frames only: append a TXXX and a described COMM
    // by hand and fix the tag's size.
    auto frame = [](std::string_view id, const std::string& body) {
      const auto n = static_cast<std::uint32_t>(body.size());
      std::string f(id);
      for (int shift : {24, 16, 8, 0}) f.push_back(static_cast<char>((n >> shift) & 0xFF));
      f.append(2, '\0');
      return f + body;
    };
    tag += frame("TXXX", txxx) + frame("COMM", comm);
    const std::size_t size = tag.size() - 10;
    for (int i = 0; i < 4; ++i) tag[9 - i] = static_cast<char>((size >> (7 * i)) & 0x7F);
    WriteFile(path, tag + MpegFrames(2));
    TagV2 v2;
    ASSERT_TRUE(ReadTagV2(v2, path, options)) << row.name;
    std::map<std::string, std::pair<std::string, std::string>> listed;
    for (const FrameInfo& info : ListFrames(v2, TagWriteOptions{})) listed[info.id] = {info.description, info.text};
    EXPECT_EQ(listed["TPE2"].second, row.expected) << row.name;
    EXPECT_EQ(listed["TXXX"], std::make_pair(row.expected, row.expected)) << row.name;
    EXPECT_EQ(listed["COMM"].first, row.expected) << row.name;
    // The described COMM is found by its description: setting it replaces it.
    FrameEdit edit;
    edit.kind = FrameEdit::Kind::SetComment;
    edit.description = row.expected;
    edit.text = "y";
    ASSERT_TRUE(ApplyFrameEdit(v2, edit)) << row.name;
    int comments = 0;
    for (const FrameInfo& info : ListFrames(v2, TagWriteOptions{})) comments += info.id == "COMM";
    EXPECT_EQ(comments, 1) << row.name;
  }
}

// A slot frame of 8-bit text in a page the program does not know (GBK) is
// read as the detector's guess; editing another field writes its bytes back
// as they were, so other programs still read what they read before.
TEST(EightBitTags, UneditedSlotFramesKeepTheirBytes) {
  TempFolder folder;
  const std::string path = folder / "f.mp3";
  const std::string gbk = "\xCB\xD5\xD4\xC6";  // "苏云" in GBK
  WriteFile(path, Id3v23Tag({{"TIT2", gbk}, {"TPE1", "A"}, {"TALB", gbk}}) + MpegFrames(2));
  TagV2 v2;
  ASSERT_TRUE(ReadTagV2(v2, path, {}));
  const std::string guessed = *v2.text[SlotTitle];
  SetTagText(v2, SlotArtist, "B");
  SetTagText(v2, SlotAlbum, guessed + "x");
  ASSERT_TRUE(WriteTagV2(v2, path, testsupport::Writes()));
  const std::string written = ReadFile(path);
  EXPECT_NE(written.find(std::string("TIT2\0\0\0\x05\0\0\0", 11) + gbk), std::string::npos);
  TagV2 back;
  ASSERT_TRUE(ReadTagV2(back, path, {}));
  EXPECT_EQ(back.text[SlotTitle], guessed);
  EXPECT_EQ(back.text[SlotArtist], "B");
  EXPECT_EQ(back.text[SlotAlbum], guessed + "x") << "an edited slot is written from its text";
}

}  // namespace
}  // namespace vorel::tags

namespace vorel::tags {
namespace {

// The class of a name in the figures: the short names, the texts and the
// words mixing Latin and Cyrillic, the CP1251 texts that look like UTF-8, and the rest
// by script.
std::string ClassOf(const testing::RealName& name) {
  if (name.language == "short" || name.language == "mixed" || name.language == "mixed-word" ||
      name.language == "utf8-like") {
    return std::string(name.language);
  }
  return name.script == Script::Cyrillic ? "Cyrillic" : "Western";
}

std::string Frame3(std::string_view id, const std::string& body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  std::string f(id);
  for (int shift : {24, 16, 8, 0}) f.push_back(static_cast<char>((n >> shift) & 0xFF));
  f.append(2, '\0');
  return f + body;
}

std::string Tag3(const std::string& frames) {
  std::string tag("ID3\x03\0\0", 6);
  for (int i = 3; i >= 0; --i) tag.push_back(static_cast<char>((frames.size() >> (7 * i)) & 0x7F));
  return tag + frames;
}

// Every name of the table in each form a file may hold it, read under the
// default setting: each class must read as meant in each form.
TEST(EightBitTags, EveryClassInEveryStorageForm) {
  TempFolder folder;
  const std::string path = folder / "f.mp3";
  enum Form { V1, V2Page, V2Utf8, Utf16BesideV1, FormCount };
  const char* formNames[] = {"ID3v1", "encoding 0 in the page", "encoding 0 in UTF-8",
                             "UTF-16 beside an 8-bit ID3v1"};
  std::map<std::string, std::array<std::pair<int, int>, FormCount>> figures;
  for (const auto& name : RealNames) {
    const std::string bytes = text::EncodeEightBit(name.text, PageOf(name.script));
    const std::string cut = V1Field(name.text);
    testsupport::V1Fields fields;
    fields.title = text::EncodeEightBit(cut, PageOf(name.script));
    auto& counts = figures[ClassOf(name)];
    for (int form = 0; form < FormCount; ++form) {
      std::string file;
      switch (form) {
        case V1:
          file = MpegFrames(2) + Id3v1Block(fields);
          break;
        case V2Page:
          file = Tag3(Frame3("TIT2", std::string(1, '\0') + bytes)) + MpegFrames(2);
          break;
        case V2Utf8:
          file = Tag3(Frame3("TIT2", std::string(1, '\0') + std::string(name.text))) + MpegFrames(2);
          break;
        default:
          file = Tag3(Frame3("TIT2", "\x01\xFF\xFE" + text::Utf8ToUtf16(name.text, false))) +
                 MpegFrames(2) + Id3v1Block(fields);
          break;
      }
      WriteFile(path, file);
      bool right = true;
      if (form == V1 || form == Utf16BesideV1) {
        TagV1 v1;
        right = ReadTagV1(v1, path, {}).ok() && v1.title == cut;
        if (!right) ADD_FAILURE() << formNames[form] << ": " << cut << " read as " << v1.title;
      }
      if (form != V1) {
        TagV2 v2;
        const bool ok =
            ReadTagV2(v2, path, {}).ok() && v2.text[SlotTitle] == std::string(name.text);
        if (!ok) {
          ADD_FAILURE() << formNames[form] << ": " << name.text << " read as "
                        << v2.text[SlotTitle].value_or("<absent>");
        }
        right = right && ok;
      }
      counts[static_cast<std::size_t>(form)].first += right;
      counts[static_cast<std::size_t>(form)].second += 1;
    }
  }
  for (const auto& [name, counts] : figures) {
    std::printf("%-10s", name.c_str());
    for (int form = 0; form < FormCount; ++form) {
      const auto [right, total] = counts[static_cast<std::size_t>(form)];
      std::printf("  %s %d/%d (%.1f%%)", formNames[form], right, total, 100.0 * right / total);
    }
    std::printf("\n");
  }
  for (const auto& [name, counts] : figures) {
    for (int form = 0; form < FormCount; ++form) {
      const auto [right, total] = counts[static_cast<std::size_t>(form)];
      EXPECT_GE(right * 100, total * 98) << name << ", " << formNames[form];
    }
  }
}

}  // namespace
}  // namespace vorel::tags

// SPDX-License-Identifier: GPL-3.0-or-later
// Tags we write read the same in TagLib, and tags TagLib writes read the
// same here and survive our rewrite with their picture and audio intact.
#include <attachedpictureframe.h>
#include <gtest/gtest.h>
#include <id3v1tag.h>
#include <id3v2framefactory.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <tbytevector.h>
#include <tstring.h>

#include <map>

#include "tags/tag_v2.h"
#include "text/cp1251.h"
#include "v2_test_util.h"
#include "support/outcome.h"
#include "support/writes.h"

namespace vorel::tags {
namespace {

using namespace testing;  // NOLINT: the byte builders

// Encoding 0 holds code page 1251 in the files this program meets, so
// TagLib is told so, as a TagLib user in that setting would.
class Cp1251Handler : public TagLib::ID3v2::Latin1StringHandler {
 public:
  // TagLib hands over the raw bytes of an encoding 0 string. They become UTF-8 first, and the UTF8
  // argument makes TagLib decode that result instead of taking each byte as a Latin-1 character.
  TagLib::String parse(const TagLib::ByteVector& data) const override {
    return TagLib::String(text::Cp1251ToUtf8(std::string_view(data.data(), data.size())),
                          TagLib::String::UTF8);
  }
};

// TagLib keeps the bare pointer that SetUp passes, so the handler lives at namespace scope and
// outlasts each fixture.
const Cp1251Handler kCp1251;

class InteropTest : public ::testing::Test {
 protected:
  void SetUp() override { TagLib::ID3v2::Tag::setLatin1StringHandler(&kCp1251); }
  // The string handler and the default encoding are process-wide in TagLib. Both go back to
  // TagLib's defaults here, even after a failed ASSERT, so no test inherits the encoding of the
  // one before.
  void TearDown() override {
    TagLib::ID3v2::Tag::setLatin1StringHandler(nullptr);
    TagLib::ID3v2::FrameFactory::instance()->setDefaultTextEncoding(TagLib::String::Latin1);
  }
  std::string Path() const { return folder_ / "a.mp3"; }
  TempFolder folder_;
};

// The true asks for UTF-8; without it to8Bit gives Latin-1, which cannot hold Cyrillic.
std::string Utf8(const TagLib::String& s) { return s.to8Bit(true); }
TagLib::String TL(const std::string& utf8) { return TagLib::String(utf8, TagLib::String::UTF8); }

struct Texts {
  const char* name;
  std::string title, artist, album, comment, genre;
};

// The TagLibCase rows point into this array by index, so reordering it changes what they test. Row
// 0 has to stay ASCII, since the two Latin1 cases use it.
const Texts kTexts[] = {
    {"ascii", "Song", "Artist", "Album", "A comment", "Rock"},
    {"western", "Café del Mar", "Björk", "Niño", "Ça va", "Chanson"},
    {"cyrillic", "Группа крови", "Кино", "Звезда по имени Солнце", "Ёлка и ель", "Рок"},
    {"beyond_cp1251", "日本の歌", "Ω Ensemble", "Ελληνικά", "Ǆ", "Jpop"},
};

class WeWriteTest : public InteropTest, public ::testing::WithParamInterface<Texts> {};

TEST_P(WeWriteTest, TagLibReadsTheSameTexts) {
  const Texts& t = GetParam();
  // ReadTagV2 has to succeed on these bare audio bytes too, leaving a tag that the setters can
  // fill.
  Put(Path(), Audio(20000));
  TagV2 tag;
  ASSERT_TRUE(ReadTagV2(tag, Path(), {}));
  SetTagText(tag, SlotTitle, t.title);
  SetTagText(tag, SlotArtist, t.artist);
  SetTagText(tag, SlotAlbum, t.album);
  SetTagText(tag, SlotComment, t.comment);
  SetTagText(tag, SlotGenre, t.genre);
  SetTagText(tag, SlotYear, "1987");
  SetTagText(tag, SlotTrack, "7");
  Error why;
  ASSERT_TRUE(testsupport::Done(WriteTagV2(tag, Path(), testsupport::Writes()), &why)) << why;

  // The false skips TagLib's audio properties, which this test does not need.
  TagLib::MPEG::File file(Path().c_str(), false);
  ASSERT_TRUE(file.isValid());
  TagLib::ID3v2::Tag* id3 = file.ID3v2Tag();
  ASSERT_NE(id3, nullptr);
  // ID3v2.3 has no UTF-8 text encoding, so the Japanese row, which code page 1251 cannot hold
  // either, has to arrive as UTF-16.
  EXPECT_EQ(id3->header()->majorVersion(), 3u);
  EXPECT_EQ(Utf8(id3->title()), t.title);
  EXPECT_EQ(Utf8(id3->artist()), t.artist);
  EXPECT_EQ(Utf8(id3->album()), t.album);
  EXPECT_EQ(Utf8(id3->comment()), t.comment);
  EXPECT_EQ(Utf8(id3->genre()), t.genre);
  EXPECT_EQ(id3->year(), 1987u);
  EXPECT_EQ(id3->track(), 7u);
}

// The row name ends the test name, so it must be unique and use just ASCII letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Texts, WeWriteTest, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

struct TagLibCase {
  const char* name;
  TagLib::ID3v2::Version version;
  // The encoding asked for, which TagLib may replace on saving: ID3v2.3 has no UTF8 or UTF16BE, so
  // it writes UTF16 there.
  TagLib::String::Type encoding;
  const Texts* texts;
};

// Lets GoogleTest print a case by name; otherwise it would dump the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const TagLibCase& c) { return os << c.name; }

class TheyWriteTest : public InteropTest, public ::testing::WithParamInterface<TagLibCase> {};

// FF E0 and FF 00 are pairs that ID3v2 unsynchronisation changes, to FF 00 E0 and FF 00 00.
// Applying or undoing it once too often would therefore alter the picture.
const std::string kPicture = "\x89PNG\r\n\x1A\n\xFF\xE0\xFF\x00\xFF\xFF picture bytes"_b;

TEST_P(TheyWriteTest, WeReadTheSameTextsAndKeepPictureAndAudio) {
  const TagLibCase& c = GetParam();
  const Texts& t = *c.texts;
  const std::string audio = Audio(50000);
  Put(Path(), audio);
  {
    // Has to precede the setters, because the text frames they create take the default encoding at
    // that moment.
    TagLib::ID3v2::FrameFactory::instance()->setDefaultTextEncoding(c.encoding);
    TagLib::MPEG::File file(Path().c_str(), false);
    // The true creates the missing tag, so the pointer needs no null check.
    TagLib::ID3v2::Tag* id3 = file.ID3v2Tag(true);
    id3->setTitle(TL(t.title));
    id3->setArtist(TL(t.artist));
    id3->setAlbum(TL(t.album));
    id3->setComment(TL(t.comment));
    id3->setGenre(TL(t.genre));
    id3->setYear(2001);
    id3->setTrack(12);
    auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
    picture->setTextEncoding(c.encoding);
    picture->setMimeType("image/png");
    picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    picture->setDescription(TL("cover"));
    picture->setPicture(TagLib::ByteVector(kPicture.data(), static_cast<unsigned>(kPicture.size())));
    // The tag takes ownership of the frame, so nothing here deletes it.
    id3->addFrame(picture);
    // Differs from the ID3v2 title, so a mix-up between the two tags would show.
    file.ID3v1Tag(true)->setTitle("v1 title");
    ASSERT_TRUE(file.save(TagLib::MPEG::File::AllTags, TagLib::File::StripNone, c.version));
  }
  // Read after the block above has closed TagLib's file, so that the saved bytes are all on disk.
  const std::string written = Slurp(Path());

  TagV2 tag;
  ASSERT_TRUE(ReadTagV2(tag, Path(), {}));
  // An ID3v2 header alone takes 10 bytes, so a larger size means that something follows it.
  ASSERT_GT(tag.tagSize, 10u);
  EXPECT_EQ(tag.version, c.version == TagLib::ID3v2::v3 ? 3 : 4);
  EXPECT_EQ(tag.text[SlotTitle].value_or(""), t.title);
  EXPECT_EQ(tag.text[SlotArtist].value_or(""), t.artist);
  EXPECT_EQ(tag.text[SlotAlbum].value_or(""), t.album);
  EXPECT_EQ(tag.text[SlotComment].value_or(""), t.comment);
  EXPECT_EQ(tag.text[SlotGenre].value_or(""), t.genre);
  EXPECT_EQ(tag.text[SlotYear].value_or(""), "2001");
  EXPECT_EQ(tag.text[SlotTrack].value_or(""), "12");
  // The audio and the ID3v1 block behind the tag.
  const std::string behindTag = written.substr(tag.tagSize);
  // Compares just the audio part, as the ID3v1 block comes after it. A wrong tagSize stops the
  // test here, before behindTag serves as the reference for the rewrite.
  ASSERT_EQ(behindTag.substr(0, audio.size()), audio);

  // One changed field forces a real rewrite, while the other frames have to come through
  // untouched.
  SetTagText(tag, SlotTitle, "Edited " + t.title);
  Error why;
  ASSERT_TRUE(testsupport::Done(WriteTagV2(tag, Path(), testsupport::Writes()), &why)) << why;

  TagV2 back;
  ASSERT_TRUE(ReadTagV2(back, Path(), {}));
  // Uses the size read back, since the longer title may have changed the length of the tag. The
  // match covers the audio and the ID3v1 block byte for byte.
  EXPECT_EQ(Slurp(Path()).substr(back.tagSize), behindTag);

  TagLib::MPEG::File file(Path().c_str(), false);
  TagLib::ID3v2::Tag* id3 = file.ID3v2Tag();
  ASSERT_NE(id3, nullptr);
  EXPECT_EQ(Utf8(id3->title()), "Edited " + t.title);
  EXPECT_EQ(Utf8(id3->artist()), t.artist);
  EXPECT_EQ(Utf8(id3->comment()), t.comment);
  const TagLib::ID3v2::FrameList pictures = id3->frameList("APIC");
  // Exactly one, so the rewrite neither dropped the picture nor wrote it twice.
  ASSERT_EQ(pictures.size(), 1u);
  // TagLib returns frames as base pointers, and one it could not parse as a picture would have
  // another type and give null here.
  const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(pictures.front());
  ASSERT_NE(picture, nullptr);
  // The explicit size keeps the comparison going past the zero byte inside the picture.
  EXPECT_EQ(std::string(picture->picture().data(), picture->picture().size()), kPicture);
  EXPECT_EQ(picture->mimeType(), "image/png");
  EXPECT_EQ(Utf8(picture->description()), "cover");
  ASSERT_NE(file.ID3v1Tag(), nullptr);
  EXPECT_EQ(Utf8(file.ID3v1Tag()->title()), "v1 title");
}

// Latin-1 rows hold only ASCII: encoding 0 reads as code page 1251 here.
INSTANTIATE_TEST_SUITE_P(
    Files, TheyWriteTest,
    ::testing::Values(
        TagLibCase{"v3_latin1", TagLib::ID3v2::v3, TagLib::String::Latin1, &kTexts[0]},
        TagLibCase{"v3_utf16_western", TagLib::ID3v2::v3, TagLib::String::UTF16, &kTexts[1]},
        TagLibCase{"v3_utf16_cyrillic", TagLib::ID3v2::v3, TagLib::String::UTF16, &kTexts[2]},
        TagLibCase{"v3_utf8_becomes_utf16", TagLib::ID3v2::v3, TagLib::String::UTF8, &kTexts[3]},
        TagLibCase{"v4_latin1", TagLib::ID3v2::v4, TagLib::String::Latin1, &kTexts[0]},
        TagLibCase{"v4_utf16_cyrillic", TagLib::ID3v2::v4, TagLib::String::UTF16, &kTexts[2]},
        TagLibCase{"v4_utf16be_western", TagLib::ID3v2::v4, TagLib::String::UTF16BE, &kTexts[1]},
        TagLibCase{"v4_utf8_cyrillic", TagLib::ID3v2::v4, TagLib::String::UTF8, &kTexts[2]},
        TagLibCase{"v4_utf8_beyond_cp1251", TagLib::ID3v2::v4, TagLib::String::UTF8, &kTexts[3]}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorel::tags

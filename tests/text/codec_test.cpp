// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "text/cp1251.h"
#include "text/cp1252.h"
#include "text/utf8.h"

namespace vorel::text {
namespace {

// glibc's converter is the reference for every byte CP1251 defines.
std::string IconvCp1251ToUtf8(unsigned char byte, bool* ok) {
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  // There is no terminator; inLeft alone tells iconv that the input is one byte long.
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* inp = in;
  char* outp = out;
  size_t inLeft = 1, outLeft = sizeof out;
  *ok = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  // The caller compares this string only when ok is true.
  return std::string(out, sizeof out - outLeft);
}

// A byte iconv refuses, such as the unassigned 0x98, skips the comparison but must still give
// valid UTF-8 and convert back to itself.
TEST(Cp1251, EveryByteMatchesIconvAndRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = Cp1251ToUtf8(byte);
    bool ok = false;
    const std::string expected = IconvCp1251ToUtf8(static_cast<unsigned char>(b), &ok);
    if (ok) {
      EXPECT_EQ(utf8, expected) << "byte " << b;
    }
    EXPECT_TRUE(IsValidUtf8(utf8));
    bool lossless = false;
    EXPECT_EQ(Utf8ToCp1251(utf8, '?', &lossless), byte) << "byte " << b;
    EXPECT_TRUE(lossless);
  }
}

// A text converts as its bytes do one by one: all ASCII, ASCII up to a
// letter of the page's upper half or from one, a NUL inside.
TEST(SingleBytePages, TextConvertsAsItsBytesOneByOne) {
  // The length 3 is needed because a string built from the bare literal would end at the NUL.
  const std::string texts[] = {
      "", "plain", std::string("a\0b", 3), "Caf\xE9", "\xE9t\xE9", "abc \xC0\xE1 def \x80 g", "\xFF",
  };
  for (const std::string& text : texts) {
    std::string cp1251;
    std::string cp1252;
    // The expected text is built from one-byte strings, so a converter that handles runs of ASCII
    // together must agree with one that sees no runs.
    for (const char c : text) {
      cp1251 += Cp1251ToUtf8(std::string(1, c));
      cp1252 += Cp1252ToUtf8(std::string(1, c));
    }
    EXPECT_EQ(Cp1251ToUtf8(text), cp1251) << text;
    EXPECT_EQ(Cp1252ToUtf8(text), cp1252) << text;
  }
}

// Each lost character costs one replacement, whatever its size: ö has two bytes, the emoji four. A
// stray FF and a D0 without its second byte count as one each.
TEST(Cp1251, CharactersItCannotHoldBecomeReplacement) {
  struct Row {
    const char* name;
    std::string utf8;
    std::string cp1251;
    bool lossless;
  } rows[] = {
      {"cyrillic", "Привет Ёё", "\xCF\xF0\xE8\xE2\xE5\xF2 \xA8\xB8", true},
      {"western accent", "Björk", "Bj?rk", false},
      {"emoji is one character", "a\xF0\x9F\x8E\xB5z", "a?z", false},
      {"invalid byte", "a\xFFz", "a?z", false},
      {"truncated sequence", "a\xD0", "a?", false},
  };
  for (const Row& r : rows) {
    // Starting from the wrong answer shows that the flag is written in both outcomes.
    bool lossless = !r.lossless;
    EXPECT_EQ(Utf8ToCp1251(r.utf8, '?', &lossless), r.cp1251) << r.name;
    EXPECT_EQ(lossless, r.lossless) << r.name;
    // A text fits exactly when its conversion replaces nothing, so the two functions must agree on
    // every row.
    EXPECT_EQ(FitsCp1251(r.utf8), r.lossless) << r.name;
  }
}

TEST(Utf8, ValidityLengthAndPrefix) {
  // In invalid text each bad byte counts as one character: the surrogate's three bytes give 3, and
  // "ab" with two bytes of an unfinished sequence gives 4.
  struct Row {
    const char* name;
    std::string text;
    bool valid;
    std::size_t length;
  } rows[] = {
      {"ascii", "abc", true, 3},
      {"two-byte", "\xD0\xB0\xD0\xB1", true, 2},
      {"four-byte emoji", "\xF0\x9F\x8E\xB5", true, 1},
      {"overlong slash", "\xC0\xAF", false, 2},
      {"surrogate", "\xED\xA0\x80", false, 3},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, 4},
      {"lone continuation", "\x80", false, 1},
      {"truncated at end", "ab\xE2\x82", false, 4},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(IsValidUtf8(r.text), r.valid) << r.name;
    EXPECT_EQ(Utf8Length(r.text), r.length) << r.name;
    EXPECT_TRUE(IsValidUtf8(ToValidUtf8(r.text))) << r.name;
  }
  // The limit counts characters: two of them take 2 + 4 = 6 bytes here, and no sequence is split.
  // A limit beyond the end returns the whole text.
  EXPECT_EQ(Utf8Prefix("\xD0\xB0\xF0\x9F\x8E\xB5z", 2), "\xD0\xB0\xF0\x9F\x8E\xB5");
  EXPECT_EQ(Utf8Prefix("ab", 10), "ab");
}

TEST(Utf8, InvalidBytesReadAsCp1251) {
  // A file name written by an 8-bit tool: "Песня" in CP1251.
  EXPECT_EQ(ToValidUtf8("\xCF\xE5\xF1\xED\xFF.mp3"), "Песня.mp3");
  // Only the invalid byte is read as CP1251: FF becomes я, while the valid pair D0 B0 stays а
  // instead of turning into "Р°".
  EXPECT_EQ(ToValidUtf8("ok \xD0\xB0 \xFF"), "ok а я");
}

TEST(Utf16, BothByteOrdersAndSurrogates) {
  const std::string text = "Aж\xF0\x9F\x8E\xB5";  // A, zhe, an emoji (surrogate pair)
  for (bool be : {false, true}) {
    const std::string units = Utf8ToUtf16(text, be);
    // A and zhe take one unit each and the emoji two: four units of two bytes in either order.
    EXPECT_EQ(units.size(), 8u);
    EXPECT_EQ(Utf16ToUtf8(units, be), text);
  }
  // A lone high surrogate and an odd trailing byte.
  EXPECT_EQ(Utf16ToUtf8(std::string("\x00\xD8\x41\x00\x42", 5), false), "\xEF\xBF\xBD" "A");
}

}  // namespace
}  // namespace vorel::text

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <string>

#include "tests/text/real_names.h"
#include "text/code_page.h"
#include "text/cp1251.h"
#include "text/cp1252.h"
#include "text/transform.h"
#include "text/utf8.h"

namespace vorel::text {
namespace {

using testing::RealNames;
using testing::Script;

// Every script other than Cyrillic maps to CP1252, so the same rule picks the page a name is
// encoded in and the page it is expected to read back from.
CodePage PageOf(Script script) { return script == Script::Cyrillic ? CodePage::Cp1251 : CodePage::Cp1252; }


// iconv is the reference where it can convert a byte. Where it refuses one, the expected code
// point is the byte's own number, and each byte must also survive the way back.
TEST(Cp1252, EveryByteMatchesIconvAndRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = Cp1252ToUtf8(byte);
    // A descriptor opened for each byte keeps a refused byte from leaving any state behind for the
    // next one.
    iconv_t cd = iconv_open("UTF-8", "CP1252");
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    // iconv lowers these counts as it works, so sizeof out - outLeft is the number of bytes
    // written: 0x80 is the euro sign, three bytes in UTF-8, which leaves 5 of 8.
    size_t inLeft = 1, outLeft = sizeof out;
    const bool defined = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (defined) {
      // The explicit length lets byte 0 compare as a string of one NUL; a plain C string would
      // come out empty.
      EXPECT_EQ(utf8, std::string(out, sizeof out - outLeft)) << "byte " << b;
    } else {
      // The five unassigned bytes read as their Latin-1 code points.
      EXPECT_EQ(Utf8ToCp1252(utf8), byte);
      // b runs from 0 to 255, so nothing is sign-extended here: byte 0x81 is expected as U+0081.
      char32_t expected = static_cast<char32_t>(b);
      std::size_t pos = 0;
      EXPECT_EQ(DecodeUtf8(utf8, pos), expected) << "byte " << b;
    }
    // Starts as the opposite of the expected result, so the check below also proves that the
    // converter wrote the flag.
    bool lossless = false;
    EXPECT_EQ(Utf8ToCp1252(utf8, '?', &lossless), byte) << "byte " << b;
    EXPECT_TRUE(lossless);
  }
  bool lossless = true;
  // One replacement stands for one character, not one byte: the three Cyrillic letters take six
  // bytes in UTF-8 and give three question marks, while é and € have their own bytes.
  EXPECT_EQ(Utf8ToCp1252("Кафé €", '?', &lossless), "???\xE9 \x80");
  EXPECT_FALSE(lossless);
}

// Every name of the table, alone, as the bytes of its own code page: the
// detector must read it back as it was meant. Alone is the hardest case:
// a file usually gives several texts together.
TEST(CodePageDetection, RealNamesReadAsMeant) {
  int right = 0, total = 0, cyrillic = 0, western = 0;
  for (const auto& name : RealNames) {
    const std::string bytes = EncodeEightBit(name.text, PageOf(name.script));
    // A name its page cannot hold would make the detector look wrong, so the test stops at such an
    // entry.
    ASSERT_EQ(DecodeEightBit(bytes, PageOf(name.script)), name.text) << "table entry fits its page";
    // The list holds this one text, so no neighbour can help the decision.
    const std::string read = DecodeEightBit(bytes, DetectCodePage({bytes}));
    ++total;
    (name.script == Script::Cyrillic ? cyrillic : western)++;
    // The texts are compared, not the pages: a name whose bytes read alike in both pages counts as
    // right whichever is chosen.
    if (read == name.text) {
      ++right;
    } else {
      // A failure that does not return: one run lists every misread name and still prints the
      // totals.
      ADD_FAILURE() << name.language << ": " << name.text << " read as " << read;
    }
  }
  std::printf("code page detection: %d of %d names read as meant (%d Cyrillic, %d Western)\n",
              right, total, cyrillic, western);
  // Without these floors an empty table would pass the ratio check below, as 0 >= 0.
  EXPECT_GE(cyrillic, 100);
  EXPECT_GE(western, 100);
  // Multiplying both sides avoids rounding by integer division: of 200 names, at least 196 must be
  // right.
  EXPECT_GE(right * 100, total * 98);
}

TEST(CodePageDetection, Cases) {
  struct Row {
    const char* name;
    std::initializer_list<std::string_view> texts;
    CodePage expected;
  };
  // Some rows turn on a few bits. CD B3 is well-formed UTF-8 for U+0373, a rare Greek letter, but
  // reads as "Ні" in CP1251. DE FA is "Þú" in CP1252 and "Юъ" in CP1251. The literal after A1 is
  // split because the A of "Ay" is a hex digit and would join the escape.
  const Row rows[] = {
      {"no text", {}, CodePage::Cp1252},
      {"pure ASCII reads the same anywhere", {"Kino", "Gruppa krovi"}, CodePage::Cp1252},
      {"Cyrillic run", {"\xCA\xE8\xED\xEE"}, CodePage::Cp1251},
      {"an accent inside a Latin word", {"Caf\xE9"}, CodePage::Cp1252},
      {"texts weigh together: a short word and a long one",
       {"\xC0", "\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8"}, CodePage::Cp1251},
      {"Ukrainian with a Latin i", {"\xCA\xE8i\xE2"}, CodePage::Cp1251},
      {"one-letter Russian word", {"\xDF"}, CodePage::Cp1251},
      {"one-letter French word", {"Voyage \xE0 Paris"}, CodePage::Cp1252},
      {"Icelandic \"\xFE\xFA\" is no Cyrillic pair", {"\xDE\xFA ert"}, CodePage::Cp1252},
      {"numero sign", {"\xB9 5"}, CodePage::Cp1251},
      {"UTF-8 under encoding 0", {"\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE"}, CodePage::Utf8},
      {"a sequence cut at the end of a text is no UTF-8", {"\xD0\x9A\xD0\xB8\xD0"}, CodePage::Cp1251},
      {"CP1251 that is valid UTF-8 but no script's text", {"\xCD\xB3"}, CodePage::Cp1251},
      {"UTF-8 of a symbol alone", {"\xC2\xA9 2001"}, CodePage::Utf8},
      {"UTF-8 of a decomposed accent", {"Cafe\xCC\x81"}, CodePage::Utf8},
      {"a lone Cyrillic capital", {"\xDE"}, CodePage::Cp1251},
      {"initials", {"\xC1.\xD2.\xD0."}, CodePage::Cp1251},
      {"a Latin word with Cyrillic letters", {"Piano\xE1\xEE\xE9"}, CodePage::Cp1251},
      {"a Latin word with the Cyrillic yo", {"Fl\xB8ur"}, CodePage::Cp1251},
      {"Spanish opening marks", {"\xA1" "Ay, ay!"}, CodePage::Cp1252},
      {"an accent at the end is no cut UTF-8", {"Man\xE1"}, CodePage::Cp1252},
      {"one invalid text: not UTF-8", {"\xD0\x9A\xD0\xB8", "\xCA\xE8\xED\xEE"}, CodePage::Cp1251},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DetectCodePage(row.texts), row.expected) << row.name;
  }
  // With the page given as UTF-8, the lone lead byte D0 at the end is dropped: it becomes neither
  // a replacement character nor a CP1251 letter.
  EXPECT_EQ(DecodeEightBit("\xD0\x9A\xD0\xB8\xD0", CodePage::Utf8), "Ки");
  // A full fixed-width field may end inside a UTF-8 sequence.
  CodePageEvidence cut;
  // The same bytes make a whole text in the table above and decide for CP1251 there; passing true
  // for a field that may be cut is what lets the unfinished D0 pass.
  cut.Add("\xD0\x9A\xD0\xB8\xD0", true);
  EXPECT_EQ(cut.Decide(), CodePage::Utf8);
}

TEST(CodePageChoices, SettingAndWritingPage) {
  EXPECT_EQ(MakeCodePageChoice(0), CodePageChoice::Automatic);
  EXPECT_EQ(MakeCodePageChoice(1), CodePageChoice::Cp1251);
  EXPECT_EQ(MakeCodePageChoice(2), CodePageChoice::Cp1252);
  // Numbers on either side of the known range fall back to Automatic.
  EXPECT_EQ(MakeCodePageChoice(-1), CodePageChoice::Automatic);
  EXPECT_EQ(MakeCodePageChoice(7), CodePageChoice::Automatic);

  CodePageEvidence cyrillic;
  cyrillic.Add("\xCA\xE8\xED\xEE");
  EXPECT_EQ(ReadingCodePage(CodePageChoice::Automatic, cyrillic), CodePage::Cp1251);
  // A fixed choice wins over the evidence, even when the evidence is clearly Cyrillic.
  EXPECT_EQ(ReadingCodePage(CodePageChoice::Cp1252, cyrillic), CodePage::Cp1252);
  EXPECT_EQ(ReadingCodePage(CodePageChoice::Cp1251, {}), CodePage::Cp1251);

  // One Cyrillic text is enough to choose CP1251 for the whole list, although that page has no ö.
  // With no Cyrillic, or no text at all, the result is CP1252.
  EXPECT_EQ(WritingCodePage(CodePageChoice::Automatic, {"Björk", "Кино"}), CodePage::Cp1251);
  EXPECT_EQ(WritingCodePage(CodePageChoice::Automatic, {"Björk", "Café"}), CodePage::Cp1252);
  EXPECT_EQ(WritingCodePage(CodePageChoice::Automatic, {}), CodePage::Cp1252);
  // A fixed choice holds even where the text does not fit the page; the encoding checks below show
  // the loss that follows.
  EXPECT_EQ(WritingCodePage(CodePageChoice::Cp1251, {"Björk"}), CodePage::Cp1251);
  EXPECT_EQ(WritingCodePage(CodePageChoice::Cp1252, {"Кино"}), CodePage::Cp1252);
  EXPECT_EQ(EncodeEightBit("Björk Кино", CodePage::Cp1251), "Bj?rk \xCA\xE8\xED\xEE");
  EXPECT_EQ(EncodeEightBit("Björk Кино", CodePage::Cp1252), "Bj\xF6rk ????");
}

// Texts that some program decoded in the wrong code page: the Cyrillic
// names of the table read as CP1252 or Latin-1, and their UTF-8 read as
// CP1252 or Latin-1, all come back; every Western name stays as it is,
// and so do its own mis-decodings (those are no Cyrillic).
TEST(RepairCodePage, RealNames) {
  auto latin1 = [](std::string_view bytes) {
    std::string out;
    // Latin-1 byte values are the code points themselves. The cast matters where char is signed:
    // 0xCA would otherwise be -54 instead of U+00CA.
    for (const char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
  };
  for (const auto& name : RealNames) {
    // A lone letter or initials are no evidence for a repair ("À" stays),
    // nor is a Latin word with Cyrillic letters in it.
    if (name.language == "short" || name.language == "mixed-word") continue;
    // For a Western name this encoding may already have lost letters, so what is built from it is
    // used only in the Cyrillic branch.
    const std::string cp1251 = EncodeEightBit(name.text, CodePage::Cp1251);
    // К shows the four ways: its CP1251 byte CA reads as Ê in both pages, while its UTF-8 bytes D0
    // 9A read as "Ðš" in CP1252 and as Ð with the control U+009A in Latin-1.
    const std::string garbled[] = {Cp1252ToUtf8(cp1251), latin1(cp1251),
                                   Cp1252ToUtf8(name.text), latin1(name.text)};
    if (name.script == Script::Cyrillic) {
      for (const std::string& g : garbled) EXPECT_EQ(RepairCodePage(g), name.text) << g;
    } else {
      EXPECT_EQ(RepairCodePage(name.text), name.text);
      // The UTF-8 of é, C3 A9, reads as "Ã©" here, and the repair must leave it so.
      const std::string westernGarbled[] = {Cp1252ToUtf8(name.text), latin1(name.text)};
      for (const std::string& g : westernGarbled) EXPECT_EQ(RepairCodePage(g), g) << g;
    }
  }
}

TEST(RepairCodePage, Cases) {
  struct Row {
    const char* name;
    std::string_view text;
    std::string_view expected;
  };
  // A repair goes back through the bytes: Ê is byte CA in CP1252, and CA is К in CP1251. U+009A is
  // written as escapes because it is an invisible control character.
  const Row rows[] = {
      {"CP1251 read as CP1252", "Êèíî", "Кино"},
      {"UTF-8 read as CP1252", "ÐšÐ¸Ð½Ð¾", "Кино"},
      {"UTF-8 read as Latin-1 (C1 controls)", "Ð\xC2\x9AÐ¸Ð½Ð¾", "Кино"},
      {"Latin words around the garbled ones", "Luciano Pavarotti - Âåðíèñü â Ñîððåíòî",
       "Luciano Pavarotti - Вернись в Сорренто"},
      {"already Cyrillic", "Кино", "Кино"},
      {"part Cyrillic, part garbled: not one text of one page", "Кино Êèíî", "Кино Êèíî"},
      {"French", "Tous les garçons et les filles", "Tous les garçons et les filles"},
      {"German", "Grüße aus der Hölle", "Grüße aus der Hölle"},
      {"Icelandic capitals", "ÞÚ ERT JÖRÐIN", "ÞÚ ERT JÖRÐIN"},
      {"Icelandic pair alone", "Þú", "Þú"},
      {"French capital alone", "Ô Toulouse", "Ô Toulouse"},
      {"a lone letter is no evidence", "À", "À"},
      {"symbols both pages share", "© «Live» …", "© «Live» …"},
      {"pure ASCII", "Kino", "Kino"},
      {"invalid UTF-8 is read as CP1251 first, as everywhere", "\xCA\xE8\xED\xEE", "Кино"},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    // The result is kept so that the second pass runs on repaired text, not on the row's input.
    const std::string once = RepairCodePage(row.text);
    EXPECT_EQ(once, row.expected) << row.name;
    EXPECT_EQ(RepairCodePage(once), once) << row.name << ": repairing again changes nothing";
    EXPECT_TRUE(IsValidUtf8(once)) << row.name;
  }
}

TEST(RepairCodePage, IsATransliterationChoice) {
  // The first number picks the transliteration and the second the letter case: 4 is the repair, 2
  // gives upper case and 0 keeps the case.
  const TextTransform repairUpper = MakeTextTransform(4, 2);
  EXPECT_EQ(repairUpper.translit, TranslitMode::RepairCodePage);
  EXPECT_EQ(ApplyTextTransform("Ãðóïïà êðîâè", repairUpper), "ГРУППА КРОВИ");
  EXPECT_EQ(ApplyTextTransform("Ãðóïïà êðîâè", MakeTextTransform(4, 0)), "Группа крови");
  EXPECT_EQ(ApplyTextTransform("Björk", MakeTextTransform(4, 0)), "Björk");
  // Empty input gives no value at all, whereas a text that needs no repair, such as "Björk", still
  // comes back as a value.
  EXPECT_EQ(ApplyTextTransform("", MakeTextTransform(4, 0)), std::nullopt);
  // 5 does not select the repair: the garbled text passes through unchanged.
  EXPECT_EQ(ApplyTextTransform("Ãðóïïà", MakeTextTransform(5, 0)), "Ãðóïïà");
}

}  // namespace
}  // namespace vorel::text

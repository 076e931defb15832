// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vorel::text {

// The 8-bit text of tags (ID3v1 fields, ID3v2 frames under encoding 0):
// which code page it is read and written in.

// How a file's 8-bit texts are decoded.
enum class CodePage : std::uint8_t {
  Cp1251,  // Cyrillic, as older Russian players wrote it
  Cp1252,  // Western, what readers take ISO-8859-1 ID3 text for
  Utf8,    // some taggers put UTF-8 under encoding 0; only ever detected
};

// The setting "code page of 8-bit tags" (a combo box index, Tag/CodePage).
// Any other value is Automatic.
enum class CodePageChoice : std::uint8_t {
  Automatic = 0,
  Cp1251 = 1,
  Cp1252 = 2,
};

CodePageChoice MakeCodePageChoice(int index);

// What the 8-bit texts of one file say about their code page. Cyrillic
// words in CP1251 are runs of bytes 0x80-0xFF that are all letters there
// (0xC0-0xFF, "Ё" 0xA8, "ё" 0xB8 and the Ukrainian, Belarusian, Serbian and
// Macedonian letters of 0x80-0xBF); Western accents in CP1252 sit singly or
// in pairs inside words of ASCII letters ("Café", "Grüße", "Þórður"). So a
// word of two or more high bytes and no ASCII letter counts its letters for
// Cyrillic, a word that mixes ASCII letters and high bytes counts its high
// bytes for Western, and a word of one high letter alone counts one where
// it is a common word of one side ("в", "я", "і" against "à", "é", "ö").
struct CodePageEvidence {
  std::uint32_t cyrillic = 0;
  std::uint32_t western = 0;
  std::uint32_t cyrillicWords = 0;  // words of two or more Cyrillic letters
  std::uint32_t mixedWords = 0;     // words of ASCII letters and Western accents
  std::uint32_t cyrillicMixedWords = 0;  // words of ASCII and Cyrillic letters ("Pianoбой")
  bool highBytes = false;           // some byte 0x80 or above
  bool validUtf8 = true;            // every text is valid UTF-8
  std::uint32_t utf8Letters = 0;    // letters of the texts read as UTF-8
  std::uint32_t utf8Odd = 0;        // characters no UTF-8 text holds ("ͳ", "˸")

  // `mayBeCut`: the text fills a fixed-width field, so that a UTF-8
  // sequence may be cut at its end.
  void Add(std::string_view bytes, bool mayBeCut = false);

  // UTF-8 when some text holds a byte above 0x7F, every text is valid
  // UTF-8 and reads as text of a real script.
  bool ReadsAsUtf8() const;

  // UTF-8 when the texts read as UTF-8 (8-bit text in either code page
  // practically never does); else CP1251 when the Cyrillic count is the
  // larger, else CP1252. Pure ASCII reads the same in all three.
  CodePage Decide() const;

  // Cyrillic beyond doubt: a word of two or more Cyrillic letters, no word
  // that mixes ASCII letters with high bytes, and more for Cyrillic than
  // for Western.
  bool PlainlyCyrillic() const {
    return cyrillicWords > 0 && mixedWords + cyrillicMixedWords == 0 && cyrillic > western;
  }

 private:
  // Whether the bytes are still UTF-8 (a whole sequence cut off at the end
  // forgiven where mayBeCut), and what their UTF-8 reading holds.
  void AddUtf8Check(std::string_view bytes, bool mayBeCut);
  void AddUtf8Reading(std::string_view utf8);
  // One word of letters: a whole word of high letters, or one mixed with ASCII.
  void AddWord(const unsigned char* word, std::size_t length);
  void AddSingleLetters(std::string_view bytes);
};

CodePage DetectCodePage(std::initializer_list<std::string_view> texts);

// The page a file's 8-bit texts are read in: the chosen one, or under
// Automatic what the evidence decides.
CodePage ReadingCodePage(CodePageChoice choice, const CodePageEvidence& evidence);

// 8-bit text to UTF-8 (UTF-8 stays, its invalid bytes read as CP1251).
std::string DecodeEightBit(std::string_view bytes, CodePage page);

// UTF-8 to 8-bit text in CP1251 or CP1252 (Utf8 gives the text unchanged);
// a character the page lacks becomes `replacement`.
std::string EncodeEightBit(std::string_view utf8, CodePage page, char replacement = '?');

// Whether the text holds a Cyrillic letter (U+0400-U+04FF).
bool HoldsCyrillic(std::string_view utf8);

// The page an ID3v1 tag is written in: the chosen one; under Automatic
// CP1251 when one of the texts holds Cyrillic, else CP1252, so that the
// detector reads the tag back the same.
CodePage WritingCodePage(CodePageChoice choice, std::initializer_list<std::string_view> texts);

// "Repair the code page": a text that some program decoded in the wrong
// code page and stored as Unicode. When the text re-encodes to CP1252 (or
// Latin-1) and those bytes, read as UTF-8 or else as CP1251, are plainly
// Cyrillic, that reading is returned ("Êèíî" and "ÐšÐ¸Ð½Ð¾" give "Кино");
// any other text comes back as it is (invalid UTF-8 repaired as everywhere,
// each invalid byte read as CP1251). A repaired text holds Cyrillic letters,
// which CP1252 cannot hold, so repairing it again changes nothing.
std::string RepairCodePage(std::string_view text);

}  // namespace vorel::text

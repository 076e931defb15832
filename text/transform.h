// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorel::text {

// Replacement, transliteration and letter case for file names and tag texts.
// Every function here takes UTF-8 and returns valid UTF-8: an input that is
// not valid UTF-8 is first repaired the way file names are (each invalid byte
// read as code page 1251), and no multi-byte character is ever split.

// The index of the transliteration combo box (10030), stored as "Translit".
// Any value but 1 to 4 (255 is an empty combo box) means no transliteration.
enum class TranslitMode : std::uint8_t {
  None = 0,
  CyrillicToLatin = 1,
  LatinToCyrillic = 2,
  Iso = 3,
  RepairCodePage = 4,  // RepairCodePage of text/code_page.h
};

// The index of the case combo box (10031), stored as "Registr". Any value
// but 1 to 4 means no case change.
enum class CaseMode : std::uint8_t {
  None = 0,
  Lower = 1,
  Upper = 2,
  FirstLetter = 3,  // all lower case, then the first character upper case
  EachWord = 4,     // as FirstLetter, then every letter after a non-letter
};

// One transliteration choice and one case choice, applied in that order.
struct TextTransform {
  TranslitMode translit = TranslitMode::None;
  CaseMode caseMode = CaseMode::None;
};

// Whether the transform changes anything: a transliteration 1 to 4 or a case
// mode 1 to 4. Every other value (0, or 255 from an empty combo box) leaves
// a text as it is.
bool ChangesText(TextTransform transform);

// Builds a TextTransform from two combo box indexes or setting values; they
// are kept in 8 bits, so the index -1 of an empty combo box becomes 255.
TextTransform MakeTextTransform(int translitIndex, int caseIndex);

// The letters that have case among the characters code page 1251 holds:
// "A"-"Z", "a"-"z", "А"-"Я", "а"-"я", "Ё" and "ё" (52 Latin, 66 Cyrillic).
// Every other character CP1251 holds ("є", "і", "ґ", digits, the
// apostrophe) is no letter and has no case.
struct LetterSet {
  static constexpr std::size_t size = 118;
  static constexpr bool Contains(char32_t cp) {
    return (cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z') ||
           (cp >= 0x0410 && cp <= 0x044F) || cp == 0x0401 || cp == 0x0451;
  }
};

// Whether a character starts or continues a word: membership of LetterSet for
// the characters CP1251 holds, Unicode's letter property for all others.
bool IsWordLetter(char32_t cp);

// Simple case mapping of one character: LetterSet partners for the characters
// CP1251 holds (others of them stay), Unicode's simple mapping for the rest.
char32_t ToUpperChar(char32_t cp);
char32_t ToLowerChar(char32_t cp);

// One row of a transliteration table: a lower-case pair and an upper-case
// pair. A pair is lower case throughout or upper case throughout.
struct TranslitRow {
  std::string_view cyrillicLower;
  std::string_view latinLower;
  std::string_view cyrillicUpper;
  std::string_view latinUpper;
};

// Row order decides which of two overlapping sequences wins: "экс" (6) and
// "ку" (19) stand before the rows of their first letter. Rows 18 ("h") and 36
// ("w") repeat a Cyrillic letter and only act from Latin to Cyrillic.
inline constexpr std::array<TranslitRow, 37> TranslitTable = {{
    {"я", "ja", "Я", "JA"},        //  0
    {"а", "a", "А", "A"},          //  1
    {"б", "b", "Б", "B"},          //  2
    {"в", "v", "В", "V"},          //  3
    {"г", "g", "Г", "G"},          //  4
    {"д", "d", "Д", "D"},          //  5
    {"экс", "x", "ЭКС", "X"},      //  6
    {"э", "eh", "Э", "EH"},        //  7
    {"е", "e", "Е", "E"},          //  8
    {"ё", "jo", "Ё", "JO"},        //  9
    {"ж", "zh", "Ж", "ZH"},        // 10
    {"з", "z", "З", "Z"},          // 11
    {"и", "i", "И", "I"},          // 12
    {"ю", "ju", "Ю", "JU"},        // 13
    {"й", "j", "Й", "J"},          // 14
    {"ш", "sh", "Ш", "SH"},        // 15
    {"щ", "shch", "Щ", "SHCH"},    // 16
    {"х", "kh", "Х", "KH"},        // 17
    {"г", "h", "Г", "H"},          // 18
    {"ку", "q", "КУ", "Q"},        // 19
    {"к", "k", "К", "K"},          // 20
    {"л", "l", "Л", "L"},          // 21
    {"м", "m", "М", "M"},          // 22
    {"н", "n", "Н", "N"},          // 23
    {"о", "o", "О", "O"},          // 24
    {"п", "p", "П", "P"},          // 25
    {"р", "r", "Р", "R"},          // 26
    {"с", "s", "С", "S"},          // 27
    {"т", "t", "Т", "T"},          // 28
    {"у", "u", "У", "U"},          // 29
    {"ф", "f", "Ф", "F"},          // 30
    {"ч", "ch", "Ч", "CH"},        // 31
    {"ц", "c", "Ц", "C"},          // 32
    {"ъ", "~", "Ъ", "~"},          // 33
    {"ы", "y", "Ы", "Y"},          // 34
    {"ь", "'", "Ь", "'"},          // 35
    {"в", "w", "В", "W"},          // 36
}};

// Latin to Cyrillic applies "shch" (16) and "ch" (31) before the rows that
// would take their letters ("sh", "kh", "h", "c"), so "shch" gives "щ" and
// "ch" gives "ч" rather than "шцг" and "цг". All other rows keep table order.
inline constexpr std::array<std::uint8_t, 37> LatinToCyrillicOrder = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 16, 31, 15, 17,
    18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 32, 33, 34, 35, 36};

// Used from Cyrillic to Latin only.
inline constexpr std::array<TranslitRow, 33> IsoTable = {{
    {"а", "a", "А", "A"},          //  0
    {"б", "b", "Б", "B"},          //  1
    {"в", "v", "В", "V"},          //  2
    {"г", "g", "Г", "G"},          //  3
    {"д", "d", "Д", "D"},          //  4
    {"е", "e", "Е", "E"},          //  5
    {"ё", "yo", "Ё", "YO"},        //  6
    {"ж", "zh", "Ж", "ZH"},        //  7
    {"з", "z", "З", "Z"},          //  8
    {"и", "i", "И", "I"},          //  9
    {"й", "y", "Й", "Y"},          // 10
    {"к", "k", "К", "K"},          // 11
    {"л", "l", "Л", "L"},          // 12
    {"м", "m", "М", "M"},          // 13
    {"н", "n", "Н", "N"},          // 14
    {"о", "o", "О", "O"},          // 15
    {"п", "p", "П", "P"},          // 16
    {"р", "r", "Р", "R"},          // 17
    {"с", "s", "С", "S"},          // 18
    {"т", "t", "Т", "T"},          // 19
    {"у", "u", "У", "U"},          // 20
    {"ф", "f", "Ф", "F"},          // 21
    {"х", "kh", "Х", "KH"},        // 22
    {"ц", "ts", "Ц", "TS"},        // 23
    {"ч", "ch", "Ч", "CH"},        // 24
    {"ш", "sh", "Ш", "SH"},        // 25
    {"щ", "shch", "Щ", "SHCH"},    // 26
    {"ъ", "'", "Ъ", "'"},          // 27
    {"ы", "y", "Ы", "Y"},          // 28
    {"ь", "'", "Ь", "'"},          // 29
    {"э", "e", "Э", "E"},          // 30
    {"ю", "yu", "Ю", "YU"},        // 31
    {"я", "ya", "Я", "YA"},        // 32
}};

// Directions of Transliterate; TranslitMode minus one in 8 bits.
inline constexpr std::uint8_t TranslitCyrillicToLatin = 0;
inline constexpr std::uint8_t TranslitLatinToCyrillic = 1;
inline constexpr std::uint8_t TranslitIso = 2;

// Replaces every occurrence of `find` in `text` by `replacement`, left to
// right, without overlaps and without searching the inserted text again
// ("aaa", "aa" -> "b" gives "ba"). An empty `find` returns the text as it is.
std::string ReplaceAll(std::string text, std::string_view find, std::string_view replacement);

// Transliterates by TranslitTable (direction 0 Cyrillic to Latin, 1 Latin to
// Cyrillic) or IsoTable (2, Cyrillic to Latin). Any other direction returns
// the text as it is. The result is that of replacing, row by row in table
// order, first the row's lower-case pair and then its upper-case pair over
// the whole text; mixed-case sequences ("Sh", "Экс") go letter by letter.
std::string Transliterate(std::string text, std::uint8_t direction);

// The literal form of Transliterate: one ReplaceAll over the whole text per
// pair, in table order. Transliterate gives the same result in one scan; the
// tests and the benchmark hold the two side by side.
std::string TransliterateRowByRow(std::string text, std::uint8_t direction);

// Changes the case of the 66 Cyrillic letters of LetterSet in place; every
// other character stays.
void ChangeCyrillicCase(std::string& text, bool toUpper);

// Transliterates (or repairs the code page of) a copy of `text` by
// `transform.translit`, then changes its case by `transform.caseMode`.
// Returns nothing for an empty text.
std::optional<std::string> ApplyTextTransform(std::string_view text, TextTransform transform);

// The characters removed from every new file name, in this order.
inline constexpr std::array<char, 11> ForbiddenNameChars = {'\\', '/', ':', '*', '"', '<',
                                                            '>',  '|', '\n', '\r', '?'};

// `name` without any of ForbiddenNameChars. All of them are ASCII, so no
// multi-byte character is touched.
std::string RemoveForbiddenNameChars(std::string_view name);

}  // namespace vorel::text

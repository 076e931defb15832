// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/code_page.h"

#include <array>

#include "text/cp1251.h"
#include "text/cp1252.h"
#include "text/utf8.h"

namespace vorel::text {

namespace {

// What one byte of 0x80-0xFF is: a letter in CP1251, a letter in CP1252,
// and whether a word of that one letter alone is a common word of either.
enum : std::uint8_t {
  Letter1251 = 1,
  Letter1252 = 2,
  CyrillicWord = 4,  // "в", "с", "к", "у", "о", "я", "і", "ў", "з"
  WesternWord = 8,   // "à", "è", "é", "í", "å", "ä", "ö", "ø", "Æ"
  NumeroSign = 16,   // "№" in CP1251, a rare superscript one in CP1252
};

constexpr std::array<std::uint8_t, 128> MakeHighBytes() {
  std::array<std::uint8_t, 128> t{};
  auto set = [&t](std::initializer_list<int> bytes, std::uint8_t bits) {
    for (int b : bytes) t[static_cast<std::size_t>(b - 0x80)] |= bits;
  };
  // CP1251 letters below 0xC0: Ђ Ѓ ѓ Љ Њ Ќ Ћ Џ ђ љ њ ќ ћ џ Ў ў Ј Ґ Ё Є Ї І і ґ ё є ј Ѕ ѕ ї.
  set({0x80, 0x81, 0x83, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F,
       0xA1, 0xA2, 0xA3, 0xA5, 0xA8, 0xAA, 0xAF, 0xB2, 0xB3, 0xB4, 0xB8, 0xBA, 0xBC, 0xBD,
       0xBE, 0xBF},
      Letter1251);
  // CP1252 letters below 0xC0: ƒ Š Œ Ž š œ ž Ÿ ª µ º.
  set({0x83, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0xAA, 0xB5, 0xBA}, Letter1252);
  for (int b = 0xC0; b <= 0xFF; ++b) {
    t[static_cast<std::size_t>(b - 0x80)] |= Letter1251;
    if (b != 0xD7 && b != 0xF7) t[static_cast<std::size_t>(b - 0x80)] |= Letter1252;  // × ÷
  }
  // Not "У" nor "О": "Ó" and "Ô" are words in Portuguese and French.
  set({0xE2, 0xC2, 0xF1, 0xD1, 0xEA, 0xCA, 0xF3, 0xEE, 0xFF, 0xDF, 0xB3, 0xB2,
       0xA2, 0xA1, 0xE7, 0xC7},
      CyrillicWord);
  set({0xE0, 0xC0, 0xE8, 0xC8, 0xE9, 0xC9, 0xED, 0xCD, 0xE5, 0xC5, 0xE4, 0xC4, 0xF6, 0xD6,
       0xF8, 0xD8, 0xC6},
      WesternWord);
  set({0xB9}, NumeroSign);
  return t;
}

constexpr std::array<std::uint8_t, 128> HighBytes = MakeHighBytes();

bool IsAsciiLetter(unsigned char b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }

std::uint8_t HighClass(unsigned char b) { return b < 0x80 ? 0 : HighBytes[b - 0x80]; }

bool IsWordByte(unsigned char b) {
  return IsAsciiLetter(b) || (HighClass(b) & (Letter1251 | Letter1252)) != 0;
}

// The text without a multi-byte sequence cut off at its end (a fixed-width
// ID3v1 field may end inside one).
std::string_view WithoutCutSequence(std::string_view s) {
  for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
    const auto b = static_cast<unsigned char>(s[s.size() - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (b >= 0xC0 && need > back) return s.substr(0, s.size() - back);
    break;
  }
  return s;
}

// In CP1251: "ъ", "ы" and "ь" never follow a vowel or begin a word.
bool PlausibleCyrillicPair(unsigned char first, unsigned char second) {
  auto lower = [](unsigned char b) -> unsigned char {
    if (b >= 0xC0 && b <= 0xDF) return static_cast<unsigned char>(b + 0x20);
    if (b == 0xA8) return 0xB8;
    return b;
  };
  const unsigned char a = lower(first), b = lower(second);
  auto sign = [](unsigned char c) { return c == 0xFA || c == 0xFB || c == 0xFC; };
  // а е и о у ы э ю я ё
  const bool vowel = a == 0xE0 || a == 0xE5 || a == 0xE8 || a == 0xEE || a == 0xF3 ||
                     a == 0xFB || a == 0xFD || a == 0xFE || a == 0xFF || a == 0xB8;
  return !sign(a) && !(vowel && sign(b));
}

// The accented vowels of CP1252: À-Æ, È-Ï, Ò-Ö, Ø-Ý and their small forms.
bool IsAccentedVowel1252(unsigned char b) {
  const unsigned char c = b >= 0xE0 ? static_cast<unsigned char>(b - 0x20) : b;
  return (c >= 0xC0 && c <= 0xC6) || (c >= 0xC8 && c <= 0xCF) || (c >= 0xD2 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xDD) || b == 0xFF;
}

// The capitals of CP1251: А-Я and Ђ Ѓ Љ Њ Ќ Ћ Џ Ў Ј Ґ Ё Є Ї І Ѕ.
bool IsCapital1251(unsigned char b) {
  if (b >= 0xC0 && b <= 0xDF) return true;
  switch (b) {
    case 0x80: case 0x81: case 0x8A: case 0x8C: case 0x8D: case 0x8E: case 0x8F: case 0xA1:
    case 0xA3: case 0xA5: case 0xA8: case 0xAA: case 0xAF: case 0xB2: case 0xBD:
      return true;
    default:
      return false;
  }
}

// Characters that a text really written in UTF-8 does not hold where the
// bytes came from code page 1251 instead ("Ні" is the UTF-8 of "ͳ"): C1
// controls, IPA and spacing modifier letters, Greek letters out of use,
// and a combining mark that follows no letter.
bool IsOddInUtf8Text(char32_t cp, char32_t previous) {
  if (cp < 0xA0) return true;
  if (cp >= 0x250 && cp <= 0x2FF) return true;
  if (cp >= 0x300 && cp <= 0x36F) {
    const bool afterLetter = (previous >= 'A' && previous <= 'Z') || (previous >= 'a' && previous <= 'z') ||
                             (previous >= 0xC0 && previous < 0x250) || (previous >= 0x370 && previous < 0x530);
    return !afterLetter;
  }
  if (cp >= 0x370 && cp <= 0x385) return true;
  if (cp >= 0x460 && cp <= 0x48F) return true;  // Old Cyrillic letters and signs ("ѳ")
  return false;
}

// Letters of the scripts real UTF-8 texts are in.
bool IsLetterOfUtf8Text(char32_t cp) {
  return (cp >= 0xC0 && cp < 0x250 && cp != 0xD7 && cp != 0xF7) || (cp >= 0x386 && cp < 0x530) ||
         (cp >= 0x590 && cp < 0x700) || (cp >= 0xE00 && cp < 0xE80) || (cp >= 0x1E00 && cp < 0x1F00) ||
         (cp >= 0x3040 && cp < 0xA000) || (cp >= 0xAC00 && cp < 0xD7B0);
}

// Whether the text holds a byte of 0x80-0xFF.
bool HasHighByte(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// What one word of letters (ASCII letters and high bytes that are letters in
// either code page) holds.
struct WordCounts {
  std::uint32_t high = 0;
  std::uint32_t ascii = 0;
  std::uint32_t otherAscii = 0;   // ASCII letters other than "i" and "I"
  std::uint32_t westernOnly = 0;  // high bytes that only CP1252 takes for letters
  // Inside a word of ASCII letters: high bytes behind its start that only
  // CP1251 takes for letters ("ё" of "Flёur" is a cedilla in CP1252), runs of three or
  // more high letters ("Pianoбой"), a pair of what CP1252 would make two
  // accented vowels ("SOLOMOНА"), a capital right behind an ASCII small
  // letter ("Uma2rmaН"): what Western words do not hold.
  std::uint32_t cyrillicInMixed = 0;
  unsigned char lastHigh = 0;
};

WordCounts CountWord(const unsigned char* word, std::size_t length) {
  WordCounts counts;
  std::size_t run = 0;
  auto endRun = [&](std::size_t end) {
    if (run >= 3) {
      counts.cyrillicInMixed += static_cast<std::uint32_t>(run);
    } else if (run == 2 && IsAccentedVowel1252(word[end - 2]) && IsAccentedVowel1252(word[end - 1]) &&
               PlausibleCyrillicPair(word[end - 2], word[end - 1])) {
      counts.cyrillicInMixed += 2;
    }
    run = 0;
  };
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char b = word[i];
    if (b < 0x80) {
      endRun(i);
      ++counts.ascii;
      // Ukrainian and Belarusian texts often write "і" as the Latin "i".
      if (b != 'i' && b != 'I') ++counts.otherAscii;
      continue;
    }
    ++counts.high;
    ++run;
    counts.lastHigh = b;
    if (!(HighClass(b) & Letter1251)) ++counts.westernOnly;  // "µ"
    // Not at the word's start: "¡" and "¿" open Spanish words.
    if (i > 0 && !(HighClass(b) & Letter1252)) ++counts.cyrillicInMixed;
    if (i > 0 && word[i - 1] >= 'a' && word[i - 1] <= 'z' && b >= 0xC0 && b <= 0xDF) {
      ++counts.cyrillicInMixed;
    }
  }
  endRun(length);
  return counts;
}

}  // namespace

CodePageChoice MakeCodePageChoice(int index) {
  switch (index) {
    case 1:
      return CodePageChoice::Cp1251;
    case 2:
      return CodePageChoice::Cp1252;
    default:
      return CodePageChoice::Automatic;
  }
}

void CodePageEvidence::Add(std::string_view s, bool mayBeCut) {
  if (!HasHighByte(s)) return;
  highBytes = true;
  if (validUtf8) AddUtf8Check(s, mayBeCut);
  AddSingleLetters(s);

  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n;) {
    if (!IsWordByte(p[i])) {
      if (HighClass(p[i]) & NumeroSign) ++cyrillic;
      ++i;
      continue;
    }
    const std::size_t wordStart = i;
    while (i < n && IsWordByte(p[i])) ++i;
    AddWord(p + wordStart, i - wordStart);
  }
}

void CodePageEvidence::AddUtf8Check(std::string_view s, bool mayBeCut) {
  // A sequence cut at the end is forgiven only in a field filled to its
  // width, and only where the rest holds a whole one: "Maná" in CP1252
  // and "Ніч" in CP1251 end in what looks like a cut sequence.
  const std::string_view whole = mayBeCut ? WithoutCutSequence(s) : s;
  validUtf8 = HasHighByte(whole) && IsValidUtf8(whole);
  if (validUtf8) AddUtf8Reading(whole);
}

void CodePageEvidence::AddWord(const unsigned char* word, std::size_t length) {
  const WordCounts counts = CountWord(word, length);
  if (counts.high == 0) return;
  const bool allHighLetters =
      counts.westernOnly == 0 && (counts.ascii == 0 || (counts.otherAscii == 0 && counts.high >= 2));
  if (allHighLetters) {
    if (length == 1) {
      const std::uint8_t c = HighClass(counts.lastHigh);
      if (c & CyrillicWord) ++cyrillic;
      if (c & WesternWord) ++western;
      return;
    }
    // A pair that no Cyrillic word can be ("þú" and "Þú" of Icelandic read
    // as "юъ") tells nothing.
    if (length == 2 && !PlausibleCyrillicPair(word[0], word[1])) return;
    ++cyrillicWords;
    cyrillic += counts.high;
    return;
  }
  if (counts.cyrillicInMixed > 0) {
    ++cyrillicMixedWords;
    cyrillic += counts.cyrillicInMixed;
  } else {
    ++mixedWords;
    western += counts.high;
  }
}

void CodePageEvidence::AddUtf8Reading(std::string_view utf8) {
  char32_t previous = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, pos);
    if (cp >= 0x80) {
      if (IsOddInUtf8Text(cp, previous)) ++utf8Odd;
      if (IsLetterOfUtf8Text(cp)) ++utf8Letters;
    }
    previous = cp;
  }
}

void CodePageEvidence::AddSingleLetters(std::string_view s) {
  // A text of lone capitals with no ASCII letter ("Ю", "Б.Т.Р."): names
  // and initials of Cyrillic artists; CP1252 gives them as "Þ", "Á.Ò.Ð.".
  std::uint32_t capitals = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (IsAsciiLetter(p[i])) return;
    if (!IsWordByte(p[i])) continue;
    const bool alone = (i == 0 || !IsWordByte(p[i - 1])) && (i + 1 == s.size() || !IsWordByte(p[i + 1]));
    if (!alone) return;
    if (!IsCapital1251(p[i])) return;
    ++capitals;
  }
  cyrillic += 2 * capitals;
}

bool CodePageEvidence::ReadsAsUtf8() const {
  if (!highBytes || !validUtf8 || utf8Odd > 0) return false;
  // A UTF-8 reading without a letter ("³" of "Ві") against Cyrillic words
  // of CP1251 is the Cyrillic.
  return utf8Letters > 0 || cyrillicWords == 0;
}

CodePage CodePageEvidence::Decide() const {
  if (ReadsAsUtf8()) return CodePage::Utf8;
  return cyrillic > western ? CodePage::Cp1251 : CodePage::Cp1252;
}

CodePage DetectCodePage(std::initializer_list<std::string_view> texts) {
  CodePageEvidence evidence;
  for (std::string_view t : texts) evidence.Add(t);
  return evidence.Decide();
}

CodePage ReadingCodePage(CodePageChoice choice, const CodePageEvidence& evidence) {
  switch (choice) {
    case CodePageChoice::Cp1251:
      return CodePage::Cp1251;
    case CodePageChoice::Cp1252:
      return CodePage::Cp1252;
    default:
      return evidence.Decide();
  }
}

std::string DecodeEightBit(std::string_view bytes, CodePage page) {
  switch (page) {
    case CodePage::Cp1251:
      return Cp1251ToUtf8(bytes);
    case CodePage::Cp1252:
      return Cp1252ToUtf8(bytes);
    case CodePage::Utf8:
      break;
  }
  return ToValidUtf8(WithoutCutSequence(bytes));
}

std::string EncodeEightBit(std::string_view utf8, CodePage page, char replacement) {
  switch (page) {
    case CodePage::Cp1251:
      return Utf8ToCp1251(utf8, replacement);
    case CodePage::Cp1252:
      return Utf8ToCp1252(utf8, replacement);
    case CodePage::Utf8:
      break;
  }
  return std::string(utf8);
}

bool HoldsCyrillic(std::string_view utf8) {
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, pos);
    if (cp >= 0x0400 && cp <= 0x04FF) return true;
  }
  return false;
}

CodePage WritingCodePage(CodePageChoice choice, std::initializer_list<std::string_view> texts) {
  switch (choice) {
    case CodePageChoice::Cp1251:
      return CodePage::Cp1251;
    case CodePageChoice::Cp1252:
      return CodePage::Cp1252;
    default:
      break;
  }
  for (std::string_view t : texts) {
    if (HoldsCyrillic(t)) return CodePage::Cp1251;
  }
  return CodePage::Cp1252;
}

std::string RepairCodePage(std::string_view input) {
  std::string text = IsValidUtf8(input) ? std::string(input) : ToValidUtf8(input);
  // The bytes the wrong decoding came from: CP1252, or Latin-1 for the
  // characters CP1252 has no byte for (the C1 controls U+0080-U+009F).
  std::string bytes;
  bytes.reserve(text.size());
  bool high = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = DecodeUtf8(text, pos);
    int b = UnicodeToCp1252(cp);
    if (b < 0 && cp <= 0xFF) b = static_cast<int>(cp);
    if (b < 0) return text;
    high = high || b >= 0x80;
    bytes.push_back(static_cast<char>(b));
  }
  if (!high) return text;
  if (IsValidUtf8(bytes)) {
    bool lossless = false;
    const std::string asCp1251 = Utf8ToCp1251(bytes, '?', &lossless);
    CodePageEvidence evidence;
    evidence.Add(asCp1251);
    if (lossless && evidence.PlainlyCyrillic()) return bytes;
  }
  CodePageEvidence evidence;
  evidence.Add(bytes);
  if (evidence.PlainlyCyrillic()) return Cp1251ToUtf8(bytes);
  return text;
}

}  // namespace vorel::text

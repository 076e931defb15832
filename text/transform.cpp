// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/transform.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <bitset>
#include <vector>

#include "text/code_page.h"
#include "text/cp1251.h"
#include "text/utf8.h"

namespace vorel::text {

namespace {

// Code points of the characters CP1251 holds all lie below U+2200 ("№" U+2116
// and "™" U+2122 are the last).
constexpr char32_t Cp1251Limit = 0x2200;

const std::bitset<Cp1251Limit>& Cp1251Chars() {
  static const std::bitset<Cp1251Limit> chars = [] {
    std::bitset<Cp1251Limit> set;
    for (int b = 0; b < 256; ++b) {
      const char32_t cp = Cp1251ToUnicode(static_cast<unsigned char>(b));
      if (cp < Cp1251Limit) set.set(cp);
    }
    return set;
  }();
  return chars;
}

bool InCp1251(char32_t cp) {
  if (cp < 0x80 || (cp >= 0x0410 && cp <= 0x044F)) return true;
  return cp < Cp1251Limit && Cp1251Chars().test(cp);
}

// The text itself when it is valid UTF-8; otherwise each invalid byte is read
// as CP1251, as file names are.
std::string Repaired(std::string text) {
  if (IsValidUtf8(text)) return text;
  return ToValidUtf8(text);
}

// Writes the UTF-8 form of `cp`, a code point that is no surrogate.
inline void PutChar(char*& w, char32_t cp) {
  std::size_t length = 0;
  auto* out = reinterpret_cast<std::uint8_t*>(w);
  U8_APPEND_UNSAFE(out, length, static_cast<UChar32>(cp));
  w += length;
}

// Decodes the code point at `pos` and advances past it. Only for text that
// has been checked to be valid UTF-8 (every text here is repaired first).
inline char32_t NextChar(std::string_view s, std::size_t& pos) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
  UChar32 cp = 0;
  U8_NEXT_UNSAFE(bytes, pos, cp);
  return static_cast<char32_t>(cp);
}

// ---- Transliteration --------------------------------------------------------

// One ReplaceAll step of a transliteration: the pair of one row, lower or
// upper case, in the direction of travel.
struct Pass {
  std::string_view find;
  std::string_view replacement;
};

std::vector<Pass> PassesFor(std::uint8_t direction) {
  std::vector<Pass> passes;
  auto add = [&](const TranslitRow& row, bool toLatin) {
    if (toLatin) {
      passes.push_back({row.cyrillicLower, row.latinLower});
      passes.push_back({row.cyrillicUpper, row.latinUpper});
    } else {
      passes.push_back({row.latinLower, row.cyrillicLower});
      passes.push_back({row.latinUpper, row.cyrillicUpper});
    }
  };
  switch (direction) {
    case TranslitCyrillicToLatin:
      for (const TranslitRow& row : TranslitTable) add(row, true);
      break;
    case TranslitLatinToCyrillic:
      for (const std::uint8_t index : LatinToCyrillicOrder) add(TranslitTable[index], false);
      break;
    case TranslitIso:
      for (const TranslitRow& row : IsoTable) add(row, true);
      break;
    default:
      break;
  }
  return passes;
}

// Texts to find start with a Latin or a Cyrillic character.
constexpr char32_t ScanChars = 0x0460;

// The passes of a direction turned into one left-to-right scan. At each
// position the first pass (in pass order) whose text to find starts there
// wins. This gives exactly the result of running the passes one after the
// other over the whole text when
//  - no character of a replacement occurs in any text to find (a replacement
//    is never matched again, alone or together with its neighbours),
//  - no proper suffix of a text to find is a proper prefix of one (two
//    occurrences are either apart or one lies inside the other), and
//  - a text that holds another as a proper part has the earlier pass.
// Then the passes replace exactly the occurrences that lie inside no other,
// which is what the scan picks. The conditions are checked when the scan is
// built; a table that breaks them keeps the pass-by-pass form.
struct Scan {
  bool usable = false;
  std::vector<Pass> passes;
  // Indexes into `passes`, grouped by the first character of the text to
  // find and in pass order within a group; the group of character c is
  // grouped[groupStart[c]] up to grouped[groupStart[c + 1]].
  std::vector<std::uint8_t> grouped;
  std::array<std::uint8_t, ScanChars + 1> groupStart{};
  // The most bytes of result per byte of text (at least 1).
  std::size_t growth = 1;
};

std::vector<char32_t> CharsOf(std::string_view s) {
  std::vector<char32_t> chars;
  for (std::size_t pos = 0; pos < s.size();) chars.push_back(DecodeUtf8(s, pos));
  return chars;
}

bool ScanMatchesPasses(const std::vector<Pass>& passes) {
  std::vector<char32_t> findChars;
  for (const Pass& p : passes) {
    if (p.find.empty()) return false;
    for (char32_t c : CharsOf(p.find)) findChars.push_back(c);
  }
  for (const Pass& p : passes) {
    for (char32_t c : CharsOf(p.replacement)) {
      for (char32_t f : findChars) {
        if (c == f) return false;
      }
    }
  }
  for (std::size_t i = 0; i < passes.size(); ++i) {
    const std::string_view a = passes[i].find;
    for (std::size_t j = 0; j < passes.size(); ++j) {
      const std::string_view b = passes[j].find;
      // A proper suffix of a that begins b without b lying inside a.
      for (std::size_t k = 1; k < a.size(); ++k) {
        const std::string_view suffix = a.substr(k);
        if (suffix.size() < b.size() && b.substr(0, suffix.size()) == suffix) return false;
      }
      // A later text that holds an earlier one would lose to it.
      if (j > i && a.size() < b.size() && b.find(a) != std::string_view::npos) return false;
    }
  }
  return true;
}

Scan BuildScan(std::uint8_t direction) {
  Scan scan;
  scan.passes = PassesFor(direction);
  if (scan.passes.size() > 255 || !ScanMatchesPasses(scan.passes)) return scan;
  std::vector<char32_t> firsts;
  for (const Pass& pass : scan.passes) {
    std::size_t pos = 0;
    firsts.push_back(DecodeUtf8(pass.find, pos));
    if (firsts.back() >= ScanChars) return scan;
  }
  // A counting sort keeps pass order within each group.
  std::array<std::uint8_t, ScanChars + 1> counts{};
  for (const char32_t c : firsts) ++counts[c + 1];
  for (char32_t c = 0; c < ScanChars; ++c) {
    scan.groupStart[c + 1] = static_cast<std::uint8_t>(scan.groupStart[c] + counts[c + 1]);
  }
  scan.grouped.resize(scan.passes.size());
  std::array<std::uint8_t, ScanChars> next{};
  for (char32_t c = 0; c < ScanChars; ++c) next[c] = scan.groupStart[c];
  for (std::size_t i = 0; i < firsts.size(); ++i) {
    scan.grouped[next[firsts[i]]++] = static_cast<std::uint8_t>(i);
  }
  for (const Pass& pass : scan.passes) {
    const std::size_t g = (pass.replacement.size() + pass.find.size() - 1) / pass.find.size();
    if (g > scan.growth) scan.growth = g;
  }
  scan.usable = true;
  return scan;
}

const Scan& ScanFor(std::uint8_t direction) {
  static const Scan scans[3] = {BuildScan(0), BuildScan(1), BuildScan(2)};
  return scans[direction];
}

// Whether `find`, whose first character is the `firstLength` bytes at
// `start`, occurs at `start`. Texts to find are a few bytes long.
inline bool StartsWithAt(std::string_view text, std::size_t start, std::size_t firstLength,
                         std::string_view find) {
  if (find.size() > text.size() - start) return false;
  for (std::size_t i = firstLength; i < find.size(); ++i) {
    if (text[start + i] != find[i]) return false;
  }
  return true;
}

std::string RunScan(const Scan& scan, std::string_view text) {
  // No byte of the text gives more than `growth` bytes, so the result fits
  // and is written without further checks.
  std::string out(text.size() * scan.growth, '\0');
  char* w = out.data();
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = NextChar(text, pos);
    std::string_view piece = text.substr(start, pos - start);
    if (c < ScanChars) {
      for (std::size_t g = scan.groupStart[c]; g < scan.groupStart[c + 1]; ++g) {
        const Pass& pass = scan.passes[scan.grouped[g]];
        if (StartsWithAt(text, start, pos - start, pass.find)) {
          piece = pass.replacement;
          pos = start + pass.find.size();
          break;
        }
      }
    }
    for (const char b : piece) *w++ = b;
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
  return out;
}

// ---- Letter case ------------------------------------------------------------

char32_t CyrillicUpper(char32_t cp) {
  if (cp >= 0x0430 && cp <= 0x044F) return cp - 0x20;
  if (cp == 0x0451) return 0x0401;
  return cp;
}

char32_t CyrillicLower(char32_t cp) {
  if (cp >= 0x0410 && cp <= 0x042F) return cp + 0x20;
  if (cp == 0x0401) return 0x0451;
  return cp;
}

// The case step of ApplyTextTransform over valid UTF-8.
// Lower and Upper map every character. FirstLetter and EachWord take every
// character to lower case, then the first character to upper case, then
// (EachWord) every letter that follows a non-letter; letters are judged on
// the text after the change to lower case, as the steps run one after the
// other.
std::string ChangeCase(std::string_view text, CaseMode mode) {
  // A case partner never needs more than twice the bytes: ASCII partners are
  // ASCII, and no character has more than four bytes.
  std::string out(text.size() * 2, '\0');
  char* w = out.data();
  bool first = true;
  bool previousIsLetter = true;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = NextChar(text, pos);
    switch (mode) {
      case CaseMode::Lower:
        c = ToLowerChar(c);
        break;
      case CaseMode::Upper:
        c = ToUpperChar(c);
        break;
      default:
        c = ToLowerChar(c);
        if (first || (mode == CaseMode::EachWord && !previousIsLetter && IsWordLetter(c))) {
          c = ToUpperChar(c);
        }
        previousIsLetter = IsWordLetter(c);
        first = false;
        break;
    }
    PutChar(w, c);
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
  return out;
}

}  // namespace

TextTransform MakeTextTransform(int translitIndex, int caseIndex) {
  return {static_cast<TranslitMode>(static_cast<std::uint8_t>(translitIndex)),
          static_cast<CaseMode>(static_cast<std::uint8_t>(caseIndex))};
}

bool IsWordLetter(char32_t cp) {
  if (cp < 0x80) return LetterSet::Contains(cp);
  if (InCp1251(cp)) return LetterSet::Contains(cp);
  return u_isalpha(static_cast<UChar32>(cp)) != 0;
}

char32_t ToUpperChar(char32_t cp) {
  if (cp < 0x80) return (cp >= U'a' && cp <= U'z') ? cp - 0x20 : cp;
  if (InCp1251(cp)) return CyrillicUpper(cp);
  return static_cast<char32_t>(u_toupper(static_cast<UChar32>(cp)));
}

char32_t ToLowerChar(char32_t cp) {
  if (cp < 0x80) return (cp >= U'A' && cp <= U'Z') ? cp + 0x20 : cp;
  if (InCp1251(cp)) return CyrillicLower(cp);
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp)));
}

std::string ReplaceAll(std::string text, std::string_view find, std::string_view replacement) {
  text = Repaired(std::move(text));
  if (find.empty()) return text;
  // A text to find that is not valid UTF-8 is read the way the text was, so
  // the two still meet byte for byte; a valid one can only match whole
  // characters of valid text.
  std::string findRepaired, replacementRepaired;
  if (!IsValidUtf8(find)) {
    findRepaired = ToValidUtf8(find);
    find = findRepaired;
  }
  if (!IsValidUtf8(replacement)) {
    replacementRepaired = ToValidUtf8(replacement);
    replacement = replacementRepaired;
  }
  std::size_t hit = text.find(find);
  if (hit == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (; hit != std::string::npos; hit = text.find(find, from)) {
    out.append(text, from, hit - from);
    out += replacement;
    from = hit + find.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

std::string Transliterate(std::string text, std::uint8_t direction) {
  text = Repaired(std::move(text));
  if (direction > TranslitIso) return text;
  const Scan& scan = ScanFor(direction);
  if (scan.usable) return RunScan(scan, text);
  for (const Pass& pass : scan.passes) text = ReplaceAll(std::move(text), pass.find, pass.replacement);
  return text;
}

std::string TransliterateRowByRow(std::string text, std::uint8_t direction) {
  text = Repaired(std::move(text));
  for (const Pass& pass : PassesFor(direction)) {
    text = ReplaceAll(std::move(text), pass.find, pass.replacement);
  }
  return text;
}

void ChangeCyrillicCase(std::string& text, bool toUpper) {
  text = Repaired(std::move(text));
  // In valid UTF-8, 0xD0 and 0xD1 are always lead bytes: "А"-"П" D0 90-9F,
  // "Р"-"Я" D0 A0-AF, "а"-"п" D0 B0-BF, "р"-"я" D1 80-8F, "Ё" D0 81, "ё" D1 91.
  // Partners keep two bytes, so the change is made in place.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead != 0xD0 && lead != 0xD1) continue;
    const auto trail = static_cast<unsigned char>(text[i + 1]);
    const char32_t cp = ((lead & 0x1F) << 6) | (trail & 0x3F);
    const char32_t mapped = toUpper ? CyrillicUpper(cp) : CyrillicLower(cp);
    text[i] = static_cast<char>(0xC0 | (mapped >> 6));
    text[i + 1] = static_cast<char>(0x80 | (mapped & 0x3F));
    ++i;
  }
}

bool ChangesText(TextTransform transform) {
  const auto translit = static_cast<std::uint8_t>(transform.translit);
  const auto caseMode = static_cast<std::uint8_t>(transform.caseMode);
  return (translit >= 1 && translit <= 4) || (caseMode >= 1 && caseMode <= 4);
}

std::optional<std::string> ApplyTextTransform(std::string_view text, TextTransform transform) {
  if (text.empty()) return std::nullopt;
  // TranslitMode 0 becomes direction 255 in 8 bits: no transliteration.
  const auto direction = static_cast<std::uint8_t>(static_cast<std::uint8_t>(transform.translit) - 1);
  std::string result = transform.translit == TranslitMode::RepairCodePage
                           ? RepairCodePage(text)
                           : Transliterate(std::string(text), direction);
  switch (transform.caseMode) {
    case CaseMode::Lower:
    case CaseMode::Upper:
    case CaseMode::FirstLetter:
    case CaseMode::EachWord:
      return ChangeCase(result, transform.caseMode);
    default:
      return result;
  }
}

std::string RemoveForbiddenNameChars(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    bool forbidden = false;
    for (const char f : ForbiddenNameChars) forbidden = forbidden || c == f;
    if (!forbidden) out += c;
  }
  return out;
}

}  // namespace vorel::text

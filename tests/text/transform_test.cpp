// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/transform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/cp1251.h"
#include "text/utf8.h"

namespace vorel::text {
namespace {

// Checks the text changes: replacing substrings, transliteration, changes of case and removal of
// characters forbidden in names. Most tests are tables of input and expected output, with a trace
// that names the failing row. Two tests go further: one compares the one-pass transliteration with
// a slow row-by-row version over generated strings, the other runs the case functions over the
// whole Unicode range. Apply is the common path for the case and combined tests; it transliterates
// first and changes case second. The two mode lists end in a number cast to the enum, so loops
// over them also meet values beyond the listed modes.
constexpr TranslitMode AllTranslit[] = {TranslitMode::None, TranslitMode::CyrillicToLatin,
                                        TranslitMode::LatinToCyrillic, TranslitMode::Iso,
                                        static_cast<TranslitMode>(255)};
constexpr CaseMode AllCase[] = {CaseMode::None,        CaseMode::Lower,    CaseMode::Upper,
                                CaseMode::FirstLetter, CaseMode::EachWord, static_cast<CaseMode>(9)};

// An absent result becomes a visible marker that no table expects, so it shows up as an ordinary
// mismatch instead of an exception.
std::string Apply(std::string_view text, TranslitMode translit, CaseMode caseMode) {
  return ApplyTextTransform(text, {translit, caseMode}).value_or("<nothing>");
}

// The search goes left to right and continues behind each match: in "aaa" the first two letters
// become "b" and the third stays. Inserted text is not searched again, or replacing "ab" by "abab"
// would never end. An empty search text would match everywhere, so it changes nothing.
TEST(ReplaceAll, Table) {
  struct Row {
    const char* name;
    std::string text, find, replacement, expected;
  };
  const Row rows[] = {
      {"every occurrence", "a-b-c", "-", " - ", "a - b - c"},
      {"empty find gives the text back", "a-b-c", "", "x", "a-b-c"},
      {"empty replacement removes", "a-b-c", "-", "", "abc"},
      {"no overlaps", "aaa", "aa", "b", "ba"},
      {"replacement not searched again", "abab", "ab", "abab", "abababab"},
      {"case-sensitive", "Aa", "a", "b", "Ab"},
      {"no occurrence", "abc", "x", "y", "abc"},
      {"empty text", "", "a", "b", ""},
      {"Cyrillic", "рок-н-ролл", "-", " ", "рок н ролл"},
      {"emoji as text to find", "a😀b😀", "😀", "!", "a!b!"},
      {"emoji kept beside a match", "😀-😀", "-", "", "😀😀"},
      // A continuation byte alone is no character: it cannot cut "А" (D0 90).
      {"never splits a character", "А", "\x90", "x", "А"},
      // Bytes that are not UTF-8 read as code page 1251 ("\xE0" is "а").
      {"invalid text read as CP1251", "\xE0-b", "-", "+", "а+b"},
      {"invalid find read as CP1251", "а-b", "\xE0", "я", "я-b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string result = ReplaceAll(row.text, row.find, row.replacement);
    EXPECT_EQ(result, row.expected);
    // Holds for the malformed rows too: they are read as CP1251 before the search, so no stray
    // byte gets through.
    EXPECT_TRUE(IsValidUtf8(result));
  }
}

struct TranslitRowCase {
  const char* name;
  std::string text, expected;
};

void CheckTransliterate(std::uint8_t direction, const std::vector<TranslitRowCase>& rows) {
  for (const TranslitRowCase& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Transliterate(row.text, direction), row.expected);
    // The row-by-row version must meet the same expectations, so the later comparison of the two
    // rests on a reference that is itself checked.
    EXPECT_EQ(TransliterateRowByRow(row.text, direction), row.expected);
  }
}

// A group of letters counts only when its case is uniform. "экспорт" starts with the group for
// "x", but "Экспорт" falls back to single letters and gives "EHksport". In "Кукушка" the mixed
// first pair becomes "Ku" and the lower-case pair after it "q".
TEST(Transliterate, CyrillicToLatin) {
  CheckTransliterate(TranslitCyrillicToLatin, {
      {"word", "Привет", "Privet"},
      {"upper pair stays upper", "Щука", "SHCHuka"},
      {"yo and zh", "ёж", "jozh"},
      {"upper yo", "ЁЖ", "JOZH"},
      {"ku before k", "кукла", "qkla"},
      {"eks before e", "экспорт", "xport"},
      {"mixed case goes letter by letter", "Экспорт", "EHksport"},
      {"mixed-case ku", "Кукушка", "Kuqshka"},
      {"hard and soft signs", "ъь ЪЬ", "~' ~'"},
      {"g row before h row", "Гг", "Gg"},
      {"v row before w row", "Вв", "Vv"},
      {"Latin and digits stay", "Rock 2000", "Rock 2000"},
      {"Ukrainian letters outside the table stay", "єі", "єі"},
      {"emoji passes", "я😀я", "ja😀ja"},
  });
}

// Longer groups win over shorter ones: "shch" is one "щ", not "ш" and "ч". Mixed case breaks a
// group up: in "Shch" the S and h go alone, then "ch" still matches, which gives "Сгч".
TEST(Transliterate, LatinToCyrillic) {
  CheckTransliterate(TranslitLatinToCyrillic, {
      {"word", "Privet", "Привет"},
      {"x", "x", "экс"},
      {"q", "q", "ку"},
      {"yo is not a row", "yozh", "ыож"},
      {"w", "w", "в"},
      {"shch before sh", "shchuka", "щука"},
      {"upper shch", "SHCH", "Щ"},
      {"ch before h", "chaj", "чай"},
      {"upper ch", "CH", "Ч"},
      {"sch", "sch", "сч"},
      {"kh, zh, eh, ja, ju, jo", "kh zh eh ja ju jo", "х ж э я ю ё"},
      {"mixed case goes letter by letter", "Sh", "Сг"},
      {"mixed-case shch", "Shch", "Сгч"},
      {"hard and soft signs", "~'", "ъь"},
      {"Cyrillic stays", "рок", "рок"},
      {"emoji passes", "a😀b", "а😀б"},
  });
}

// This direction loses information: "э" and "е" both become "e", and both signs become an
// apostrophe, so the original cannot be recovered from the result.
TEST(Transliterate, Iso) {
  CheckTransliterate(TranslitIso, {
      {"ts", "Цой", "TSoy"},
      {"yu and ya", "Юля", "YUlya"},
      {"yo", "ёж", "yozh"},
      {"shch", "щи", "shchi"},
      {"e for both e letters", "эе", "ee"},
      {"both signs are an apostrophe", "ъь", "''"},
      {"Latin stays", "Latin x", "Latin x"},
  });
}

TEST(Transliterate, OtherDirectionsLeaveTheText) {
  for (const std::uint8_t direction : {3, 4, 254, 255}) {
    // The cast makes the trace print a number; an eight-bit integer would be streamed as a
    // character.
    SCOPED_TRACE(int(direction));
    EXPECT_EQ(Transliterate("Привет Privet", direction), "Привет Privet");
  }
}

// The one-pass scan must equal the literal row-by-row passes on every text;
// every string up to four characters over the letters where rows meet.
TEST(Transliterate, ScanEqualsRowByRowPasses) {
  // The characters are strings because a Cyrillic letter takes two bytes in UTF-8.
  struct Alphabet {
    std::uint8_t direction;
    std::vector<std::string> chars;
  };
  const Alphabet alphabets[] = {
      {TranslitCyrillicToLatin, {"э", "к", "с", "у", "Э", "К", "С", "У", "г", "x", "ё"}},
      {TranslitLatinToCyrillic,
       {"s", "h", "c", "k", "j", "a", "e", "z", "S", "H", "C", "J", "~", "'", "x", "я"}},
      {TranslitIso, {"щ", "ц", "Щ", "ё", "ь", "s", "y"}},
  };
  for (const Alphabet& alphabet : alphabets) {
    const std::size_t n = alphabet.chars.size();
    std::size_t mismatches = 0;
    // The number of strings grows as n to the power of len. With 16 characters this is 16 + 256 +
    // 4096 + 65536 = 69904 strings, so a longer limit or a larger alphabet soon makes the test
    // slow.
    for (std::size_t len = 1; len <= 4; ++len) {
      std::size_t total = 1;
      for (std::size_t i = 0; i < len; ++i) total *= n;
      for (std::size_t code = 0; code < total; ++code) {
        std::string text;
        // The counter is read as a number in base n whose lowest digit picks the first character.
        // With the seven ISO characters, length 2 and code 9, the digits are 2 and 1, which gives
        // "Щц".
        for (std::size_t i = 0, c = code; i < len; ++i, c /= n) text += alphabet.chars[c % n];
        const std::string fast = Transliterate(text, alphabet.direction);
        const std::string slow = TransliterateRowByRow(text, alphabet.direction);
        // The right side runs only on a mismatch, so all mismatches are counted but just the first
        // five are printed.
        if (fast != slow && mismatches++ < 5) {
          ADD_FAILURE() << int(alphabet.direction) << ": " << text << " -> " << fast << " vs "
                        << slow;
        }
      }
    }
    EXPECT_EQ(mismatches, 0u);
  }
}

// Covers the Russian letters alone: Latin stays, and so do the Ukrainian letters and the code
// points next to "Ё" and "ё", such as U+0400 and U+0450.
TEST(ChangeCyrillicCase, InPlace) {
  struct Row {
    const char* name;
    std::string text;
    bool toUpper;
    std::string expected;
  };
  const Row rows[] = {
      {"to upper", "ёлка яблоко", true, "ЁЛКА ЯБЛОКО"},
      {"to lower", "ЁЖ АБВЯ", false, "ёж абвя"},
      {"Latin stays", "Rock рок", true, "Rock РОК"},
      {"letters without case stay", "єіґЄІҐ", true, "єіґЄІҐ"},
      {"neighbours of the range stay", "ЀѐЂђ", false, "ЀѐЂђ"},
      {"emoji stays", "я😀", true, "Я😀"},
      {"invalid bytes read as CP1251", "\xE0\xFF", true, "АЯ"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The function changes its argument, so it gets a copy. The text can also grow: the two CP1251
    // bytes of the last row become four bytes of UTF-8.
    std::string text = row.text;
    ChangeCyrillicCase(text, row.toUpper);
    EXPECT_EQ(text, row.expected);
  }
}

struct CaseRow {
  const char* name;
  std::string text, expected;
};

// Transliteration is off here, so a failing row points at the case change alone.
void CheckCase(CaseMode mode, const std::vector<CaseRow>& rows) {
  for (const CaseRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Apply(row.text, TranslitMode::None, mode), row.expected);
  }
}

// Letters outside CP1251, such as Greek, change case, while "ЄІЇЎҐ", which CP1251 holds, stay as
// they are. The upper-case test expects the same of their small forms.
TEST(ApplyTextTransform, Lower) {
  CheckCase(CaseMode::Lower, {
      {"Cyrillic with yo", "ЁЖ", "ёж"},
      {"Latin", "HeLLo", "hello"},
      {"Western letters", "ÀÉÎÕÜ", "àéîõü"},
      {"Greek", "ΑΒΓ", "αβγ"},
      {"letters of CP1251 without case", "ЄІЇЎҐ", "ЄІЇЎҐ"},
      {"emoji", "😀A", "😀a"},
  });
}

TEST(ApplyTextTransform, Upper) {
  CheckCase(CaseMode::Upper, {
      {"yo", "ёлка", "ЁЛКА"},
      {"ya", "песня", "ПЕСНЯ"},
      {"Latin", "hello", "HELLO"},
      {"Western letters", "björk", "BJÖRK"},
      {"mixed scripts", "rock и roll", "ROCK И ROLL"},
      {"letters of CP1251 without case", "єіїўґ", "єіїўґ"},
      {"emoji", "a😀b", "A😀B"},
  });
}

// Only the very first character can become upper case; the rest is lowered. If the first has no
// case, as in "1st song" or with an emoji, no later letter takes its place.
TEST(ApplyTextTransform, FirstLetter) {
  CheckCase(CaseMode::FirstLetter, {
      {"Latin", "hello WORLD", "Hello world"},
      {"first character without case", "1st song", "1st song"},
      {"Cyrillic", "ЁЛКА ГОРИТ", "Ёлка горит"},
      {"Western letter first", "éCOLE", "École"},
      {"emoji first", "😀ABC", "😀abc"},
      {"caseless Cyrillic first", "іВАН", "іван"},
  });
}

// A word starts after anything that is not a letter, so the apostrophe in "don't" gives "Don'T".
// The caseless "і" counts as such a character, which is why the "в" behind it is raised in "іВан".
TEST(ApplyTextTransform, EachWord) {
  CheckCase(CaseMode::EachWord, {
      {"hyphen and digits", "hello-world 2you", "Hello-World 2You"},
      {"apostrophe is no letter", "don't", "Don'T"},
      {"Cyrillic", "рок-н-ролл", "Рок-Н-Ролл"},
      {"Western letters are letters", "björk GUÐMUNDSDÓTTIR", "Björk Guðmundsdóttir"},
      {"Western letter starts a word", "élan ÉTÉ", "Élan Été"},
      {"mixed scripts", "ROCK и ролл", "Rock И Ролл"},
      {"caseless CP1251 letters count as non-letters", "іван", "іВан"},
      {"emoji is no letter", "😀abc😀def", "😀Abc😀Def"},
      {"slash", "AC/DC", "Ac/Dc"},
  });
}

// Mode 0 and numbers past the last mode must return mixed case untouched.
TEST(ApplyTextTransform, OtherCaseValuesLeaveTheText) {
  for (const int value : {0, 5, 255}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(Apply("MiXeD ТеКсТ", TranslitMode::None, static_cast<CaseMode>(value)), "MiXeD ТеКсТ");
  }
}

// The case change sees the transliterated text. For "щука и рыба" that gives "Shchuka I Ryba";
// raising the Cyrillic first would give "SHCHuka I Ryba". In "подъезд" the hard sign becomes "~",
// which starts a new word.
TEST(ApplyTextTransform, TransliterationBeforeCase) {
  struct Row {
    const char* name;
    std::string text;
    TranslitMode translit;
    CaseMode caseMode;
    std::string expected;
  };
  const Row rows[] = {
      {"Cyrillic to Latin, upper", "щука", TranslitMode::CyrillicToLatin, CaseMode::Upper, "SHCHUKA"},
      {"Cyrillic to Latin, each word", "щука и рыба", TranslitMode::CyrillicToLatin,
       CaseMode::EachWord, "Shchuka I Ryba"},
      {"sign after transliteration is no letter", "подъезд", TranslitMode::CyrillicToLatin,
       CaseMode::EachWord, "Pod~Ezd"},
      {"Latin to Cyrillic, first letter", "privet MIR", TranslitMode::LatinToCyrillic,
       CaseMode::FirstLetter, "Привет мир"},
      // Upper case first would give "PRIVET" and "ПРИВЕТ"; order matters.
      {"Latin to Cyrillic, lower", "Privet", TranslitMode::LatinToCyrillic, CaseMode::Lower,
       "привет"},
      {"ISO, lower", "Цой", TranslitMode::Iso, CaseMode::Lower, "tsoy"},
      {"no transliteration for 255", "щука", static_cast<TranslitMode>(255), CaseMode::Upper,
       "ЩУКА"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Apply(row.text, row.translit, row.caseMode), row.expected);
  }
}

// The result is absent, not an empty string, whatever modes are set; callers have to check before
// they use the value.
TEST(ApplyTextTransform, EmptyTextGivesNothing) {
  EXPECT_FALSE(ApplyTextTransform("", {TranslitMode::CyrillicToLatin, CaseMode::Upper}).has_value());
}

TEST(ApplyTextTransform, EmptyComboBoxMeansNone) {
  // Index -1 ends up as 255 in both fields, a value that selects no change.
  const TextTransform t = MakeTextTransform(-1, -1);
  EXPECT_EQ(static_cast<int>(t.translit), 255);
  EXPECT_EQ(static_cast<int>(t.caseMode), 255);
  EXPECT_EQ(ApplyTextTransform("Щука", t), "Щука");
}

// Emoji take four bytes in UTF-8, so a mode that worked on bytes or on 16-bit units could damage
// them.
TEST(ApplyTextTransform, EmojiPassesEveryMode) {
  const std::string emoji = "😀🎵";
  for (const TranslitMode translit : AllTranslit) {
    for (const CaseMode caseMode : AllCase) {
      EXPECT_EQ(Apply(emoji, translit, caseMode), emoji);
    }
  }
}

TEST(ApplyTextTransform, InvalidInputGivesValidOutput) {
  // The inputs cover different kinds of damage: bytes that cannot occur, cut sequences, an
  // overlong form, a surrogate, a value past U+10FFFF and lone continuation bytes.
  const std::string inputs[] = {
      "\xFF\xFE",         "\xD0",         "abc\xE2\x82",     "\xC0\x80",  // overlong
      "\xED\xA0\x80",     "\xF4\x90\x80\x80", "\x80\x80Щ",   "\xF0\x9F\x98",
  };
  for (const std::string& input : inputs) {
    for (const TranslitMode translit : AllTranslit) {
      for (const CaseMode caseMode : AllCase) {
        const std::string out = Apply(input, translit, caseMode);
        EXPECT_TRUE(IsValidUtf8(out)) << input << " " << int(translit) << " " << int(caseMode);
      }
    }
  }
  // Bytes of an old CP1251 name read as the letters they were.
  EXPECT_EQ(Apply("\xCF\xF0\xE8\xE2\xE5\xF2", TranslitMode::CyrillicToLatin, CaseMode::None),
            "Privet");
}

// Every character: case changes are idempotent, and the characters CP1251
// holds follow LetterSet alone.
TEST(CaseOfCharacters, EveryCodePoint) {
  std::size_t failures = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates are not characters, so the case functions are not asked about them.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const char32_t up = ToUpperChar(cp), low = ToLowerChar(cp);
    bool ok = ToUpperChar(up) == up && ToLowerChar(low) == low;
    // A negative result means CP1251 has no such character. For those it holds, being a word
    // letter and being in LetterSet must agree, and one outside the set may not change case.
    if (UnicodeToCp1251(cp) >= 0) {
      ok = ok && IsWordLetter(cp) == LetterSet::Contains(cp);
      if (!LetterSet::Contains(cp)) ok = ok && up == cp && low == cp;
    }
    // Counts every failing code point but prints only five, since one wrong range could otherwise
    // fill the output with thousands of lines.
    if (!ok && failures++ < 5) ADD_FAILURE() << "U+" << std::hex << unsigned(cp);
  }
  EXPECT_EQ(failures, 0u);
}

TEST(LetterSet, HoldsTheLettersWithCase) {
  std::size_t count = 0;
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = Cp1251ToUnicode(static_cast<unsigned char>(b));
    if (!LetterSet::Contains(cp)) continue;
    ++count;
    // Comparing two truth values for inequality works as an exclusive or: a letter of the set is
    // its own upper form or its own lower form, but not both.
    EXPECT_NE(ToUpperChar(cp) == cp, ToLowerChar(cp) == cp) << b;  // exactly one case
  }
  // The walk over all 256 bytes must find as many letters as the set claims to hold, so its size
  // has to follow when a letter is added or removed.
  EXPECT_EQ(count, LetterSet::size);
}

// Forbidden characters are removed without a substitute, so the parts of "Рок/ролл" join up. A
// text made only of such characters comes back empty, which a caller building a name must allow
// for.
TEST(RemoveForbiddenNameChars, Table) {
  struct Row {
    const char* name;
    std::string text, expected;
  };
  const Row rows[] = {
      {"all eleven", "a\\b/c:d*e\"f<g>h|i\nj\rk?l", "abcdefghijkl"},
      {"other punctuation stays", "a.b-c_d (e) [f] 'g' %h", "a.b-c_d (e) [f] 'g' %h"},
      {"Cyrillic and emoji stay", "Рок/ролл 😀?", "Рокролл 😀"},
      {"nothing left", "\\/:*\"<>|\n\r?", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RemoveForbiddenNameChars(row.text), row.expected);
  }
}

}  // namespace
}  // namespace vorel::text

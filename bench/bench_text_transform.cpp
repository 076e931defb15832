// SPDX-License-Identifier: GPL-3.0-or-later
// The rename preview applies the page's transform to every selected file on
// every keystroke. Measured on a 200-character Cyrillic title, beside the
// literal form (one ReplaceAll per table pair, 74 passes) as the reference.

#include <benchmark/benchmark.h>

#include "bench/bench_checks.h"

#include <string>

#include "text/transform.h"
#include "text/utf8.h"

namespace {

using namespace vorel::text;

// Whole phrases are appended until the title has at least 200 characters, then the surplus is cut,
// so the length is 200 whatever the phrase's own length.
std::string CyrillicTitle() {
  const std::string words = "Щедрый вечер у экспорта кукол, ёжик и съезд — Группа Кино! ";
  std::string title;
  while (Utf8Length(title) < 200) title += words;
  return std::string(Utf8Prefix(title, 200));
}

// ApplyTextTransform as the Part describes it: row-by-row transliteration,
// then the case step.
std::string ReferenceTransform(std::string_view text, TextTransform t) {
  // The subtraction is done in int and narrowed back to a byte, so a mode with value 0 would wrap
  // to 255; callers here pass only the two real directions.
  const auto direction = static_cast<std::uint8_t>(static_cast<std::uint8_t>(t.translit) - 1);
  const std::string latin = TransliterateRowByRow(std::string(text), direction);
  // With TranslitMode::None only the case step is left to do; if it returns no value, the
  // transliterated text stands as the result.
  return ApplyTextTransform(latin, {TranslitMode::None, t.caseMode}).value_or(latin);
}

void BM_ApplyTextTransform_CyrillicToLatin_EachWord(benchmark::State& state) {
  const std::string title = CyrillicTitle();
  const TextTransform t{TranslitMode::CyrillicToLatin, CaseMode::EachWord};
  for (auto _ : state) benchmark::DoNotOptimize(ApplyTextTransform(title, t));
  // size() counts UTF-8 bytes, and a Cyrillic letter takes two, so the rate is per input byte, not
  // per character.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(title.size()));
}
BENCHMARK(BM_ApplyTextTransform_CyrillicToLatin_EachWord);

void BM_Reference_RowByRow_CyrillicToLatin_EachWord(benchmark::State& state) {
  const std::string title = CyrillicTitle();
  const TextTransform t{TranslitMode::CyrillicToLatin, CaseMode::EachWord};
  // Checked once before the timed loop, so it costs the measurement nothing; an empty result from
  // ApplyTextTransform also counts as a difference.
  if (ReferenceTransform(title, t) != ApplyTextTransform(title, t)) {
    state.SkipWithError("reference and ApplyTextTransform differ");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ReferenceTransform(title, t));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(title.size()));
}
BENCHMARK(BM_Reference_RowByRow_CyrillicToLatin_EachWord);

void BM_ApplyTextTransform_LatinToCyrillic_Upper(benchmark::State& state) {
  // The Latin input is made outside the loop, so only the way back to Cyrillic is timed.
  const std::string title =
      *ApplyTextTransform(CyrillicTitle(), {TranslitMode::CyrillicToLatin, CaseMode::None});
  const TextTransform t{TranslitMode::LatinToCyrillic, CaseMode::Upper};
  for (auto _ : state) benchmark::DoNotOptimize(ApplyTextTransform(title, t));
}
BENCHMARK(BM_ApplyTextTransform_LatinToCyrillic_Upper);

// Input and transform match the benchmark above, so the two times compare directly.
void BM_Reference_RowByRow_LatinToCyrillic_Upper(benchmark::State& state) {
  const std::string title =
      *ApplyTextTransform(CyrillicTitle(), {TranslitMode::CyrillicToLatin, CaseMode::None});
  const TextTransform t{TranslitMode::LatinToCyrillic, CaseMode::Upper};
  for (auto _ : state) benchmark::DoNotOptimize(ReferenceTransform(title, t));
}
BENCHMARK(BM_Reference_RowByRow_LatinToCyrillic_Upper);

}  // namespace

// The BENCHMARK lines register during static initialisation, before main starts.
int main(int argc, char** argv) { return vorel::bench::RunCheckedMain(argc, argv); }

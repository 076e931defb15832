// SPDX-License-Identifier: GPL-3.0-or-later
// ApplyTextTransform with every pair of modes over arbitrary bytes: the result
// is valid UTF-8, Lower and Upper change nothing more when applied again, and
// the one-pass transliteration equals the literal row-by-row passes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_check.h"
#include "text/transform.h"
#include "text/utf8.h"

namespace {

using namespace vorel::text;

using vorel::fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  constexpr std::uint8_t translits[] = {0, 1, 2, 3, 4, 255};
  constexpr std::uint8_t cases[] = {0, 1, 2, 3, 4, 255};
  for (const std::uint8_t t : translits) {
    for (const std::uint8_t c : cases) {
      const TextTransform transform{static_cast<TranslitMode>(t), static_cast<CaseMode>(c)};
      const auto out = ApplyTextTransform(input, transform);
      Check(out.has_value() == !input.empty());
      if (!out) continue;
      Check(IsValidUtf8(*out));
      if (transform.caseMode == CaseMode::Lower || transform.caseMode == CaseMode::Upper) {
        const auto again = ApplyTextTransform(*out, {TranslitMode::None, transform.caseMode});
        Check(again == out);
      }
    }
  }
  for (std::uint8_t direction = 0; direction < 3; ++direction) {
    Check(Transliterate(std::string(input), direction) ==
          TransliterateRowByRow(std::string(input), direction));
  }
  return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// "Repair the code page" over arbitrary text: the result is valid UTF-8,
// repairing it again changes nothing, the transliteration choice gives the
// same, and a text that was repaired holds Cyrillic. The input is taken
// once as it is and once as CP1252 read as Unicode (the form repairs meet).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_check.h"
#include "text/code_page.h"
#include "text/cp1252.h"
#include "text/transform.h"
#include "text/utf8.h"

namespace {

using namespace vorel::text;

using vorel::fuzz::Check;

void CheckRepair(std::string_view text) {
  const std::string repaired = RepairCodePage(text);
  Check(IsValidUtf8(repaired));
  Check(RepairCodePage(repaired) == repaired);
  const std::string asText = IsValidUtf8(text) ? std::string(text) : ToValidUtf8(text);
  if (repaired != asText) Check(HoldsCyrillic(repaired));
  const auto viaTransform = ApplyTextTransform(text, {TranslitMode::RepairCodePage, CaseMode::None});
  Check(viaTransform.has_value() == !text.empty());
  if (viaTransform) Check(*viaTransform == repaired);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckRepair(input);
  CheckRepair(Cp1252ToUtf8(input));
  return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The code page detector over arbitrary bytes, cut at NUL bytes into the
// 8-bit texts of one file: its decision agrees with its evidence, every
// reading is valid UTF-8, and CP1251 and CP1252 readings give back their
// bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/fuzz_check.h"
#include "text/code_page.h"
#include "text/utf8.h"

namespace {

using namespace vorel::text;

using vorel::fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> texts;
  for (std::size_t start = 0; start <= input.size();) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    texts.push_back(input.substr(start, end - start));
    start = end + 1;
  }

  CodePageEvidence evidence;
  for (std::string_view t : texts) evidence.Add(t);
  const CodePage page = evidence.Decide();
  if (!evidence.highBytes) Check(page == CodePage::Cp1252);
  if (page == CodePage::Utf8) Check(evidence.validUtf8);
  if (evidence.PlainlyCyrillic()) Check(page != CodePage::Cp1252 || evidence.validUtf8);

  for (std::string_view t : texts) {
    for (CodePage p : {CodePage::Cp1251, CodePage::Cp1252, CodePage::Utf8}) {
      const std::string read = DecodeEightBit(t, p);
      Check(IsValidUtf8(read));
      if (p != CodePage::Utf8) Check(EncodeEightBit(read, p) == t);
    }
  }
  return 0;
}

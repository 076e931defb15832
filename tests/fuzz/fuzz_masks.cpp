// SPDX-License-Identifier: GPL-3.0-or-later
// Masks and names lists from arbitrary text: parsing a name by a mask,
// filling a rename mask, and the names-list tools. None may crash, split a
// character or grow without bound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/names_list.h"
#include "jobs/rename_by_mask.h"
#include "jobs/tags_from_name.h"
#include "text/utf8.h"

using namespace vorel;

namespace {

void Fail(int line) {
  std::fprintf(stderr, "check at line %d failed\n", line);
  std::abort();
}

// The input as pieces separated by NUL bytes.
std::vector<std::string> Pieces(std::string_view data, std::size_t count) {
  std::vector<std::string> pieces(count);
  std::size_t i = 0;
  for (char c : data) {
    if (c == '\0' && i + 1 < count) {
      ++i;
    } else {
      pieces[i] += c;
    }
  }
  return pieces;
}

}  // namespace

#define Check(condition) ((condition) ? void() : Fail(__LINE__))

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned mode = data[0];
  const auto pieces = Pieces(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), 12);
  const bool validInput = [&] {
    for (const std::string& p : pieces) {
      if (!text::IsValidUtf8(p)) return false;
    }
    return true;
  }();

  // A name parsed by a mask.
  jobs::TagsFromNameOptions options;
  options.mask = pieces[0];
  options.usePath = (mode & 1) != 0;
  options.replaceWhat = pieces[2];
  options.replaceWith = pieces[3];
  options.transform = text::MakeTextTransform((mode >> 1) % 4, (mode >> 3) % 5);
  const jobs::NameFields fields = jobs::ParseNameByMask("/music/" + pieces[1] + ".mp3", options);
  if (validInput) {
    for (const auto& field : fields) {
      if (field) Check(text::IsValidUtf8(*field));
    }
  }

  // A rename mask filled with field texts that may hold placeholders themselves.
  jobs::MaskFields maskFields;
  for (std::size_t i = 0; i < maskFields.size(); ++i) {
    if (((mode >> (i % 8)) & 1) != 0 || !pieces[4 + i % 8].empty()) maskFields[i] = pieces[4 + i % 8];
  }
  bool changed = false;
  const auto name = jobs::SubstitutePlaceholders(pieces[0], maskFields, changed);
  if (name) {
    // Invalid bytes are read as CP1251 on the way, which may widen each of
    // them to three; the growth stays bounded all the same.
    Check(name->size() <= (validInput ? std::max(jobs::MaxExpandedName, pieces[0].size())
                                      : 3 * jobs::MaxExpandedName + 3 * pieces[0].size()));
    if (validInput) Check(text::IsValidUtf8(*name));
  }

  // The names-list tools over the second piece.
  const std::string& names = pieces[1];
  const std::size_t lines = jobs::CountLines(names);
  Check(lines >= 1);
  const std::size_t cut = mode % 7;
  jobs::NumberingOptions numbering;
  numbering.start = mode;
  numbering.width = mode % 9;
  numbering.textAfter = pieces[3];
  const std::string outputs[] = {
      jobs::CutLineStarts(names, cut), jobs::CutLineEnds(names, cut),
      jobs::NumberLines(names, numbering), jobs::TidyNamesText(names),
      jobs::ReplaceInNamesText(names, pieces[2], pieces[3])};
  for (const std::string& out : outputs) {
    Check(jobs::CountLines(out) >= 1);
    if (validInput) Check(text::IsValidUtf8(out));
  }
  for (std::size_t n = 1; n <= lines && n <= 4; ++n) Check(jobs::GetLine(names, n).has_value());
  return 0;
}

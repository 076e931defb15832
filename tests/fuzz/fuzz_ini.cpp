// SPDX-License-Identifier: GPL-3.0-or-later
// INI files from anywhere: parsing never fails, an unchanged UTF-8 file
// serialises to its own bytes, and setting one key changes that key's value
// and no other, also after the result is parsed again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_check.h"
#include "config/ini_document.h"
#include "text/utf8.h"

namespace {

using vorel::config::IniDocument;

struct Name {
  std::string_view section;
  std::string_view key;
};

constexpr Name kNames[] = {
    {"Main", "Width"}, {"main", "ini"}, {"GrRen", "Mask"}, {"NameTxt", "TextAfter"},
    {"INTEGR", "0"},   {"EXEC", "10204"}, {"Ж", "ключ"},   {"File", "Folder"},
};
constexpr std::size_t kNameCount = sizeof(kNames) / sizeof(kNames[0]);

// What reading gives for a value written as it stands.
std::string AsRead(std::string_view value) {
  const std::string_view blanks = " \t\r\v\f";
  std::size_t first = value.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  value = value.substr(first, value.find_last_not_of(blanks) - first + 1);
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

using vorel::fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const Name& target = kNames[data[0] % kNameCount];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  // The value runs to the first line break or NUL; the file is what follows.
  std::size_t cut = rest.find_first_of(std::string_view("\r\n\0", 3));
  std::string value =
      vorel::text::ToValidUtf8(rest.substr(0, cut == std::string_view::npos ? rest.size() : cut));
  std::string_view file = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);

  IniDocument doc = IniDocument::Parse(file);
  if (vorel::text::IsValidUtf8(file)) Check(doc.Serialize() == file);

  std::optional<std::string> before[kNameCount];
  for (std::size_t i = 0; i < kNameCount; ++i) before[i] = doc.Value(kNames[i].section, kNames[i].key);

  doc.Set(target.section, target.key, value);
  const std::string bytes = doc.Serialize();
  Check(vorel::text::IsValidUtf8(bytes));
  const IniDocument again = IniDocument::Parse(bytes);
  for (std::size_t i = 0; i < kNameCount; ++i) {
    std::optional<std::string> now = doc.Value(kNames[i].section, kNames[i].key);
    Check(now == again.Value(kNames[i].section, kNames[i].key));
    if (&kNames[i] == &target) {
      Check(now && *now == AsRead(value));
    } else {
      Check(now == before[i]);  // "main"/"ini" shares its section with the target "Main"/"Width"
    }
  }
  return 0;
}

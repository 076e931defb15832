// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorel::cli {

// Appends `text` as a JSON string literal. Bytes that are not valid UTF-8
// are first decoded as CP1251 (file names from older tools), so the output
// is always valid UTF-8; quotes, backslashes and every control character are
// escaped, and so are U+2028 and U+2029, which some JavaScript parsers
// reject inside strings.
void AppendJsonString(std::string& out, std::string_view text);

// A tiny streaming writer for one JSON value, indented by two blanks.
// The caller keeps the nesting balanced; the writer places commas.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The name of the next member of the current object.
  void Key(std::string_view name);
  void String(std::string_view text);
  void Number(std::uint64_t value);
  void Number(double value);
  void Bool(bool value);
  void Null();

 private:
  void BeforeValue();
  void NewLine();

  std::string& out_;
  int depth_ = 0;
  bool first_ = true;     // nothing written yet at this level
  bool afterKey_ = false;  // a member name was just written
};

}  // namespace vorel::cli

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
  // A writer of one value that goes inside another writer's document at
  // `depth` (see Element): it writes the value alone, without the comma
  // and the line break in front of it, indented as it will stand there.
  JsonWriter(std::string& out, int depth) : out_(out), depth_(depth), afterKey_(true) {}

  // The nesting of the values written next.
  int Depth() const { return depth_; }
  // A whole value written by a writer made with this one's Depth(): the
  // comma and the line break in front of it, then its text.
  void Element(std::string_view value);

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
  // A comma when asked, a line break and the indent of the current depth.
  void Separate(bool comma);

  std::string& out_;
  int depth_ = 0;
  bool first_ = true;     // nothing written yet at this level
  bool afterKey_ = false;  // a member name was just written
};

}  // namespace vorel::cli

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "text/utf8.h"

namespace vorel::cli {

namespace {

// True when every byte stands in a JSON string as it is: printable ASCII
// other than the quote and the backslash.
bool NeedsNoEscape(std::string_view text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7F || b == '"' || b == '\\') return false;
  }
  return true;
}

void AppendEscaped(std::string& out, std::string_view valid) {
  std::size_t pos = 0;
  while (pos < valid.size()) {
    const std::size_t start = pos;
    const char32_t cp = text::DecodeUtf8(valid, pos);
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (cp < 0x20 || cp == 0x7F || cp == 0x2028 || cp == 0x2029) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
          out += buf;
        } else {
          out.append(valid.substr(start, pos - start));
        }
    }
  }
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  // Most texts and names are plain ASCII, and nearly all the rest valid
  // UTF-8: neither needs a repaired copy.
  if (NeedsNoEscape(text)) {
    out += text;
  } else if (text::IsValidUtf8(text)) {
    AppendEscaped(out, text);
  } else {
    AppendEscaped(out, text::ToValidUtf8(text));
  }
  out += '"';
}

namespace {

// A comma, a line break and the indent of the deepest levels, and one blank
// more, so that LeadRoom bytes follow the comma and the line break alike.
constexpr std::string_view Breaks =
    ",\n                                                                 ";
constexpr std::size_t LeadRoom = Breaks.size() - 1;

}  // namespace

void JsonWriter::NewLine() { Separate(false); }

void JsonWriter::Separate(bool comma) {
  const std::size_t indent = static_cast<std::size_t>(depth_) * 2;
  if (indent + 2 <= LeadRoom) {
    // One copy of a fixed size, then cut to the lead's: the compiler makes
    // a copy of a known size a few moves, and one of a varying size a block
    // move that costs more than these bytes.
    const std::size_t end = out_.size() + indent + (comma ? 2 : 1);
    out_.append(Breaks.data() + (comma ? 0 : 1), LeadRoom);
    out_.resize(end);
  } else {
    out_ += comma ? ",\n" : "\n";
    out_.append(indent, ' ');
  }
}

void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (depth_ > 0) Separate(!first_);
  first_ = false;
}

void JsonWriter::Element(std::string_view value) {
  BeforeValue();
  out_ += value;
}

void JsonWriter::BeginObject() {
  BeforeValue();
  out_ += '{';
  ++depth_;
  first_ = true;
}

void JsonWriter::EndObject() {
  --depth_;
  if (!first_) NewLine();
  out_ += '}';
  // The closed object is itself an element of the level around it, so the next sibling needs a
  // comma.
  first_ = false;
}

void JsonWriter::BeginArray() {
  BeforeValue();
  out_ += '[';
  ++depth_;
  first_ = true;
}

void JsonWriter::EndArray() {
  --depth_;
  if (!first_) NewLine();
  out_ += ']';
  first_ = false;
}

void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  if (NeedsNoEscape(name)) {
    out_ += '"';
    out_ += name;
    out_ += "\": ";
  } else {
    AppendJsonString(out_, name);
    out_ += ": ";
  }
  afterKey_ = true;
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  AppendJsonString(out_, text);
}

void JsonWriter::Number(std::uint64_t value) {
  BeforeValue();
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, static_cast<std::size_t>(end - buf));
}

void JsonWriter::Number(double value) {
  BeforeValue();
  // JSON has no NaN or infinity.
  if (!std::isfinite(value)) {
    out_ += "null";
    return;
  }
  // As printf's "%.15g" gives it.
  char buf[32];
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  out_.append(buf, static_cast<std::size_t>(end - buf));
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
}

}  // namespace vorel::cli

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/json.h"

#include <cerrno>
#include <cstdio>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "cli/cli_fixture.h"
#include "cli/names_io.h"
#include "tests/support/files.h"

namespace vorel::cli {
namespace {

// Feeds fixed inputs to the command line tool's JSON output and names-text helpers and compares
// the exact bytes that come back. The JSON helpers append to a string the caller owns, so each
// case starts from an empty one; the string and nesting tests also run the result through the
// fixture's parser to show it is valid JSON. The later tests turn Unix text into names text and
// back, then provoke read failures and look at the error object.
TEST(JsonStringTest, EscapesAndRepairsEveryText) {
  struct Row {
    const char* name;
    std::string in;
    std::string out;
  };
  // Expected bytes follow from the input: the cut-off sequence E2 82 is not UTF-8, so each byte is
  // read as CP1251, E2 as U+0432 and 82 as U+201A, which gives D0 B2 E2 80 9A. The NUL row passes
  // its length, since a plain literal would end at the NUL.
  const Row rows[] = {
      {"plain", "Song", "\"Song\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"short escapes", "\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
      {"other controls", std::string("\x01\x1F\x7F", 3), "\"\\u0001\\u001F\\u007F\""},
      {"NUL inside", std::string("a\0b", 3), "\"a\\u0000b\""},
      {"line separators", "\u2028\u2029", "\"\\u2028\\u2029\""},
      {"Cyrillic UTF-8 stays", "Ёжик", "\"Ёжик\""},
      {"emoji stays", "\xF0\x9F\x8E\xB5", "\"\xF0\x9F\x8E\xB5\""},
      // A file name in CP1251 bytes reads as Cyrillic.
      {"invalid bytes as CP1251", "\xC0\xE1.mp3", "\"Аб.mp3\""},
      {"truncated sequence", "a\xE2\x82", "\"a\xD0\xB2\xE2\x80\x9A\""},
  };
  for (const Row& row : rows) {
    std::string out;
    AppendJsonString(out, row.in);
    EXPECT_EQ(out, row.out) << row.name;
    clitest::Json parsed;
    std::string error;
    EXPECT_TRUE(clitest::ParseJson(out, parsed, error)) << row.name << ": " << error;
  }
}

TEST(JsonWriterTest, NestedValuesFormOneDocument) {
  std::string out;
  JsonWriter json(out);
  json.BeginArray();
  json.BeginObject();
  json.Key("empty");
  json.BeginObject();
  json.EndObject();
  json.Key("list");
  json.BeginArray();
  // The largest 64-bit value, 2^64 - 1, would round to 2^64 as a double, so its digits are looked
  // for in the text below and not in a parsed number.
  json.Number(std::uint64_t{18446744073709551615ull});
  json.Bool(false);
  json.Null();
  json.EndArray();
  json.EndObject();
  json.BeginArray();
  json.EndArray();
  json.EndArray();

  clitest::Json parsed;
  std::string error;
  ASSERT_TRUE(clitest::ParseJson(out, parsed, error)) << error << "\n" << out;
  ASSERT_EQ(parsed.array.size(), 2u);
  EXPECT_EQ(parsed.array[0]["empty"].type, clitest::Json::Object);
  ASSERT_EQ(parsed.array[0]["list"].array.size(), 3u);
  EXPECT_NE(out.find("18446744073709551615"), std::string::npos);
}

// A value written apart by a writer at the document's depth and put in
// with Element reads exactly as the same value written in place, commas,
// line breaks and indents included.
TEST(JsonWriterTest, AnElementWrittenApartReadsAsWrittenInPlace) {
  // n is also the number of tags, so n = 0 covers an empty array inside an element.
  auto file = [](JsonWriter& json, int n) {
    json.BeginObject();
    json.Key("path");
    json.String("f" + std::to_string(n) + ".mp3");
    json.Key("tags");
    json.BeginArray();
    for (int i = 0; i < n; ++i) json.Number(static_cast<std::uint64_t>(i));
    json.EndArray();
    json.Key("none");
    json.BeginObject();
    json.EndObject();
    json.Key("a \"quoted\" key");
    json.Null();
    json.EndObject();
  };
  std::string inPlace, apart;
  JsonWriter a(inPlace), b(apart);
  // Both writers must stand inside the "files" array before the loop, as b.Depth() is taken from
  // there.
  for (JsonWriter* json : {&a, &b}) {
    json->BeginObject();
    json->Key("files");
    json->BeginArray();
  }
  // Three rounds cover a first element, which has no comma before it, and later ones, which need
  // one.
  for (int n = 0; n < 3; ++n) {
    file(a, n);
    std::string element;
    JsonWriter part(element, b.Depth());
    file(part, n);
    b.Element(element);
  }
  for (JsonWriter* json : {&a, &b}) {
    json->EndArray();
    json->EndObject();
  }
  // Equality alone would also hold if both layouts were wrong in the same way, so the start of the
  // text is pinned too: two spaces a level, empty containers on one line.
  EXPECT_EQ(apart, inPlace);
  EXPECT_TRUE(inPlace.starts_with(
      "{\n  \"files\": [\n    {\n      \"path\": \"f0.mp3\",\n      \"tags\": [],\n      \"none\": {},"
      "\n      \"a \\\"quoted\\\" key\": null\n    },\n    {\n"))
      << inPlace;
}

// Numbers with a fraction read as printf's "%.15g" gives them; a value
// JSON has no form for is null.
TEST(JsonWriterTest, FractionsHaveFifteenDigits) {
  // Rounding shows in 215.33333333333334, which becomes 215.333333333333, and in
  // 123456789012345678.0, which becomes 1.23456789012346e+17.
  const double values[] = {0.0, 1.5, 215.33333333333334, 0.1, 1e21, 123456789012345678.0,
                           -2.5e-7, 4.9e-324, 1.7976931348623157e308};
  for (double value : values) {
    std::string out;
    JsonWriter json(out);
    json.Number(value);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.15g", value);
    EXPECT_EQ(out, expected) << value;
  }
  std::string out;
  JsonWriter json(out);
  json.Number(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(out, "null");
}

TEST(NamesTextTest, UnixLinesBecomeCrLfAndBack) {
  struct Row {
    const char* name;
    std::string unixText;
    std::string names;
  };
  // Names text puts CR LF between lines and none after the last. In "a\n\n" the first LF ends "a"
  // and the second ends an empty line, so one CR LF remains.
  const Row rows[] = {
      {"final line break ends the last line", "a\nb\n", "a\r\nb"},
      {"no final line break", "a\nb", "a\r\nb"},
      {"empty input is one empty line", "", ""},
      {"a lone line break is one empty line", "\n", ""},
      {"empty line inside stays", "a\n\nb\n", "a\r\n\r\nb"},
      {"CR LF input stays", "a\r\nb\r\n", "a\r\nb"},
      {"a lone CR is a character", "a\rb\n", "a\rb"},
      {"a kept empty last line", "a\n\n", "a\r\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(UnixTextToNamesText(row.unixText), row.names) << row.name;
  }
  // The way back ends every line with LF, the last included, so empty names text gives one line
  // break.
  EXPECT_EQ(NamesTextToUnixText("a\r\nb"), "a\nb\n");
  EXPECT_EQ(NamesTextToUnixText(""), "\n");
  EXPECT_EQ(NamesTextToUnixText("a\rb"), "a\rb\n");
  // Unlike UnixTextToNamesText, this keeps a final line break.
  EXPECT_EQ(LfToCrLf("\n"), "\r\n");
}

// An input that cannot be read says why by its cause: a missing file from
// a folder, and both from a text that is refused.
TEST(NamesInputTest, AFailedReadKeepsItsCause) {
  testsupport::TempFolder dir;
  const Result<std::string> missing = ReadNamesInput(dir / "none.txt");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().System(), ENOENT);
  const Result<std::string> folder = ReadNamesInput(dir.path());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().System(), EISDIR);
  const Result<std::string> nul = DecodeTextInput(std::string("a\nb\0c", 5));
  ASSERT_FALSE(nul.ok());
  EXPECT_EQ(nul.error().code(), Error::Code::LineHoldsNul);
  EXPECT_EQ(nul.error().Detail(), "2");
  EXPECT_EQ(nul.error().Text(), "line 2 holds a NUL byte");  // what vorel-cli prints
}

}  // namespace
}  // namespace vorel::cli

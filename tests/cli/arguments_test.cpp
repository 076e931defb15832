// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/arguments.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vorel::cli {
namespace {

// Checks ParseArguments against one small option table and ParseUnsigned against a list of edge
// cases. Each ParseRow becomes a test of its own through a single body: accepted lines compare the
// operands and the options flattened by Render, rejected ones look for a piece of the message. The
// rows share these specs, which give a name, the number of values, whether it may be repeated and
// a short letter or 0. A new entry can therefore upset existing rows: "--r" is ambiguous because
// replace, recursive and random begin with it, while "--rec" fits only one.
constexpr std::array<OptionSpec, 7> Specs{{
    {"mask", 1, false, 0},
    {"set", 1, true, 0},
    {"replace", 2, false, 0},
    {"recursive", 0, false, 'r'},
    {"random", 0, false, 0},
    {"json", 0, false, 'j'},
    {"size", 1, false, 's'},
}};

struct ParseRow {
  const char* name;
  std::vector<std::string> args;
  bool ok;
  // For an accepted line: the operands, and the options rendered as
  // "name=v1,v2;" in name order.
  std::vector<std::string> operands;
  std::string options;
  const char* errorPart = "";  // for a rejected line: a piece of the message
};

// Does no sorting: names come in the order of `parsed.options`, and repeats of one option in the
// order they were stored. A switch has no values and renders as "json=;", the same form as an
// empty value in "mask=;".
std::string Render(const ParsedArgs& parsed) {
  std::string out;
  for (const auto& [name, occurrences] : parsed.options) {
    for (const auto& values : occurrences) {
      out += name + "=";
      // The comma goes before each value but the first, so the values "_" and a blank give
      // "replace=_, ;".
      for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + values[i];
      out += ";";
    }
  }
  return out;
}

// Empty on purpose of its base: it only ties the ParseRow parameter to the test's name.
class ParseArgumentsTest : public ::testing::TestWithParam<ParseRow> {};

TEST_P(ParseArgumentsTest, GnuConventions) {
  const ParseRow& row = GetParam();
  ParsedArgs parsed;
  std::string error;
  const bool ok = ParseArguments(row.args, Specs, parsed, error);
  // Stops on a wrong verdict, because neither the parsed result nor the message would mean
  // anything then. The parser's own message is printed with the failure.
  ASSERT_EQ(ok, row.ok) << error;
  if (ok) {
    EXPECT_EQ(parsed.operands, row.operands);
    EXPECT_EQ(Render(parsed), row.options);
  } else {
    EXPECT_NE(error.find(row.errorPart), std::string::npos) << error;
  }
}

// The last argument names each test after its row, so names must be unique and made of letters,
// digits or underscores. In "-rjs5" the letters r and j are switches, and s, which takes a value,
// uses the rest of the word.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseArgumentsTest,
    ::testing::Values(
        ParseRow{"ValueAfterBlank", {"--mask", "%1", "a.mp3"}, true, {"a.mp3"}, "mask=%1;"},
        ParseRow{"ValueAfterEquals", {"--mask=%1 - %2", "a.mp3"}, true, {"a.mp3"}, "mask=%1 - %2;"},
        ParseRow{"EmptyValueAfterEquals", {"--mask=", "a"}, true, {"a"}, "mask=;"},
        ParseRow{"ValueMayLookLikeAnOption", {"--mask", "--x", "a"}, true, {"a"}, "mask=--x;"},
        ParseRow{"OptionsBetweenOperands", {"a", "--json", "b"}, true, {"a", "b"}, "json=;"},
        ParseRow{"UniquePrefix", {"--rec", "a"}, true, {"a"}, "recursive=;"},
        ParseRow{"AmbiguousPrefix", {"--r", "a"}, false, {}, "", "ambiguous"},
        ParseRow{"Unknown", {"--bogus"}, false, {}, "", "unknown option '--bogus'"},
        ParseRow{"MissingValue", {"a", "--mask"}, false, {}, "", "needs a value"},
        ParseRow{"TwoValues", {"--replace", "_", " ", "a"}, true, {"a"}, "replace=_, ;"},
        ParseRow{"TwoValuesOneMissing", {"--replace", "_"}, false, {}, "", "needs 2 values"},
        ParseRow{"SwitchWithValue", {"--json=yes"}, false, {}, "", "takes no value"},
        ParseRow{"Repeatable", {"--set", "title=A", "--set=artist=B"}, true, {},
                 "set=title=A;set=artist=B;"},
        ParseRow{"NotRepeatable", {"--mask", "a", "--mask", "b"}, false, {}, "", "more than once"},
        ParseRow{"DoubleDashEndsOptions", {"--", "--json", "-r"}, true, {"--json", "-r"}, ""},
        ParseRow{"LoneDashIsOperand", {"-", "a"}, true, {"-", "a"}, ""},
        ParseRow{"BundledShortSwitches", {"-rj", "a"}, true, {"a"}, "json=;recursive=;"},
        ParseRow{"UnknownShort", {"-x"}, false, {}, "", "unknown option '-x'"},
        ParseRow{"ShortValueInTheWord", {"-s5", "a"}, true, {"a"}, "size=5;"},
        ParseRow{"ShortValueInTheNextWord", {"-s", "5", "a"}, true, {"a"}, "size=5;"},
        ParseRow{"BundledSwitchesThenAValue", {"-rjs5"}, true, {}, "json=;recursive=;size=5;"},
        ParseRow{"BundledSwitchTwice", {"-rr"}, false, {}, "", "'-r' given more than once"},
        ParseRow{"ShortValueMissing", {"a", "-s"}, false, {}, "", "'-s' needs a value"}),
    [](const ::testing::TestParamInfo<ParseRow>& info) { return std::string(info.param.name); });

TEST(ParseUnsignedTest, AcceptsOnlyPlainDecimalsThatFit32Bits) {
  struct Row {
    const char* text;
    bool ok;
    std::uint32_t value;
  };
  // 4294967295 is the largest 32-bit value and the next number must be refused, not wrapped to 0.
  // Leading zeros are allowed; signs, blanks, trailing letters and an empty text are not.
  for (const Row& row : {Row{"0", true, 0}, Row{"007", true, 7}, Row{"4294967295", true, 4294967295u},
                         Row{"4294967296", false, 0}, Row{"-1", false, 0}, Row{"+1", false, 0},
                         Row{"1x", false, 0}, Row{"", false, 0}, Row{" 1", false, 0}}) {
    // No row expects 12345, so an accepted text that leaves `value` unset is noticed. For refused
    // texts the value is not compared.
    std::uint32_t value = 12345;
    EXPECT_EQ(ParseUnsigned(row.text, value), row.ok) << row.text;
    if (row.ok) {
      EXPECT_EQ(value, row.value) << row.text;
    }
  }
}

}  // namespace
}  // namespace vorel::cli

// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: help texts, the version, usage errors and their exit status.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/cli_fixture.h"

namespace vorel::clitest {
namespace {

// Runs the command line program with fixed arguments and checks its exit status, standard output
// and standard error. Requests for help or the version must end with status 0 and answer on
// standard output. Wrong usage is checked from a table: each row becomes its own test, which makes
// a small audio file, puts its path into the arguments, runs the program and expects status 2, an
// empty standard output and two lines on standard error.
TEST(CliUsageTest, VersionAndMainHelp) {
  RunResult version = RunCli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("vorel-cli ", 0), 0u) << version.out;
  EXPECT_EQ(version.err, "");

  RunResult help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* command :
       {"show", "copy", "write", "rename", "tags-from-names", "rename-from-list", "names"}) {
    // The two blanks in front and the one behind make this match a whole entry of the command
    // list. Without them "rename" would be found inside "rename-from-list", and "names" inside
    // "tags-from-names".
    EXPECT_NE(help.out.find(std::string("  ") + command + " "), std::string::npos) << command;
  }
}

TEST(CliUsageTest, EveryCommandHasHelp) {
  const std::vector<std::vector<std::string>> lines = {
      {"show", "--help"},
      {"copy", "--help"},
      {"write", "--help"},
      {"rename", "--help"},
      {"tags-from-names", "-h"},
      {"rename-from-list", "--help"},
      {"names", "--help"},
      {"names", "number", "--help"},
      // Help wins over what is missing or wrong besides it.
      {"rename", "--case", "bogus", "--help"},
  };
  for (const auto& args : lines) {
    RunResult r = RunCli(args);
    // Only the first word is compared, so for "names number --help" the text has to begin with
    // "Usage: vorel-cli names"; what follows is left open.
    std::string line = args[0];
    EXPECT_EQ(r.status, 0) << line << r.err;
    EXPECT_EQ(r.out.rfind("Usage: vorel-cli " + line, 0), 0u) << r.out;
    EXPECT_EQ(r.err, "") << line;
  }
}

struct UsageRow {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores, as GoogleTest demands.
  const char* name;
  std::vector<std::string> args;
  const char* message;  // part of the first line on standard error
};

class CliUsageErrorTest : public ::testing::TestWithParam<UsageRow> {};

TEST_P(CliUsageErrorTest, ExitTwoWithOneLineHint) {
  const UsageRow& row = GetParam();
  TempFolder dir;
  const std::string file = dir / "a.mp3";
  WriteFile(file, MpegFrames(2));
  std::vector<std::string> args;
  // The table is built before the temporary folder exists, so its rows write FILE where the real
  // path belongs. Only an argument that is exactly FILE is replaced.
  for (const std::string& a : row.args) args.push_back(a == "FILE" ? file : a);

  RunResult r = RunCli(args);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.out, "");
  const std::size_t firstEnd = r.err.find('\n');
  ASSERT_NE(firstEnd, std::string::npos) << r.err;
  const std::string first = r.err.substr(0, firstEnd);
  EXPECT_EQ(first.rfind("vorel-cli: ", 0), 0u) << first;
  EXPECT_NE(first.find(row.message), std::string::npos) << first;
  // The hint: exactly one more line, pointing at the help.
  const std::string hint = r.err.substr(firstEnd + 1);
  EXPECT_NE(hint.find("--help' for more information.\n"), std::string::npos) << hint;
  // The first line break must also be the last character, which rules out a third line. An empty
  // hint would pass here, because npos equals 0 - 1 in size_t; the check above catches that case.
  EXPECT_EQ(hint.find('\n'), hint.size() - 1) << hint;
  // A usage error never touches the file.
  EXPECT_EQ(ReadFile(file), MpegFrames(2));
}

// A row should break one rule only, since just a part of the first error line is compared. In
// ReplaceNeedsTwo the order matters: FILE stands before --replace, so "_" is the single value left
// for an option that needs two. The number rows cover a negative value, plain text and a width of
// 100000.
INSTANTIATE_TEST_SUITE_P(
    Table, CliUsageErrorTest,
    ::testing::Values(
        UsageRow{"NoCommand", {}, "no command"},
        UsageRow{"UnknownCommand", {"frobnicate"}, "unknown command 'frobnicate'"},
        UsageRow{"UnknownOption", {"show", "--bogus", "FILE"}, "unknown option '--bogus'"},
        UsageRow{"ShowWithoutPath", {"show"}, "no PATH"},
        UsageRow{"CopyBadDirection", {"copy", "v3-to-v1", "FILE"}, "unknown direction"},
        UsageRow{"WriteNothing", {"write", "FILE"}, "nothing to write"},
        UsageRow{"WriteUnknownField", {"write", "--set", "mood=x", "FILE"}, "unknown field 'mood'"},
        UsageRow{"WriteV1HasNoComposer", {"write", "--v1-set", "composer=x", "FILE"},
                 "no field 'composer'"},
        UsageRow{"WriteV1GenreMustBeAName", {"write", "--v1-set", "genre=Rok", "FILE"},
                 "not an ID3v1 genre"},
        UsageRow{"WriteNoEquals", {"write", "--set", "title", "FILE"}, "FIELD=TEXT"},
        UsageRow{"WriteRemoveAndSet", {"write", "--remove-v2", "--v2-set", "title=x", "FILE"},
                 "--remove-v2"},
        UsageRow{"BadCaseMode", {"write", "--case", "title", "FILE"}, "unknown --case mode"},
        UsageRow{"BadTranslitMode", {"rename", "--mask", "%1", "--translit", "x", "FILE"},
                 "unknown --translit mode"},
        UsageRow{"RenameWithoutMask", {"rename", "FILE"}, "--mask is required"},
        UsageRow{"RenameBadStart", {"rename", "--mask", "%7", "--start", "-1", "FILE"},
                 "--start needs a number"},
        UsageRow{"RenameBadDigits", {"rename", "--mask", "%7", "--digits", "x", "FILE"},
                 "--digits"},
        UsageRow{"RenameBadTags", {"rename", "--mask", "%1", "--tags", "v3", "FILE"},
                 "unknown --tags"},
        UsageRow{"ReplaceNeedsTwo", {"rename", "--mask", "%1", "FILE", "--replace", "_"},
                 "needs 2 values"},
        UsageRow{"FromNamesBadMethod", {"tags-from-names", "--mask", "%1", "--method", "x", "FILE"},
                 "unknown --method"},
        UsageRow{"FromNamesBadFix", {"tags-from-names", "--mask", "%1", "--fix", "genre=x", "FILE"},
                 "unknown field 'genre'"},
        UsageRow{"FromListWithoutNames", {"rename-from-list", "FILE"}, "--names is required"},
        UsageRow{"NamesNoOperation", {"names"}, "no operation"},
        UsageRow{"NamesUnknownOperation", {"names", "sort"}, "unknown operation 'sort'"},
        UsageRow{"NamesCountNotNumber", {"names", "cut-starts", "x"}, "N must be a number"},
        UsageRow{"NamesWidthTooLarge", {"names", "number", "--width", "100000"}, "--width"}),
    [](const ::testing::TestParamInfo<UsageRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorel::clitest

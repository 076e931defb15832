// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/mp3_bytes.h"

namespace vorel::clitest {

// ---- Files built from bytes, temporary folders ---------------------------

using testsupport::Exists;
using testsupport::Id3v1Block;
using testsupport::Id3v23Tag;
using testsupport::ListNames;
using testsupport::MpegFrames;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::V1Fields;
using testsupport::WriteFile;

// ---- Running the program --------------------------------------------------

struct RunResult {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs the built vorel-cli under strace, killed at the n-th call of
// `syscall` (in any of its threads); true when the kill came.
bool RunKilled(const std::vector<std::string>& args, const std::string& syscall, int n);

// Runs the built vorel-cli with `args`, feeding `input` on standard input;
// `cwd`, when not empty, is its working folder.
RunResult RunCli(const std::vector<std::string>& args, std::string_view input = {},
                 const std::string& cwd = {});
// The same with standard error on a pseudo terminal; `err` is what the
// terminal received.
RunResult RunCliWithTerminalStderr(const std::vector<std::string>& args);
// The same with standard output going to `stdoutPath` (e.g. /dev/full).
RunResult RunCliWithStdout(const std::vector<std::string>& args, const std::string& stdoutPath);

// ---- A small JSON reader for checking the output --------------------------

struct Json {
  enum Type { Null, Bool, Number, String, Array, Object } type = Null;
  // One member of an object. A std::pair<std::string, Json> here would be a
  // pair of a type not yet complete, which clang rejects.
  struct Member;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<Json> array;
  std::vector<Member> object;

  const Json* Find(std::string_view key) const;
  const Json& operator[](std::string_view key) const;  // a Null for a missing key
};

struct Json::Member {
  Member(std::string name, Json value) : first(std::move(name)), second(std::move(value)) {}
  std::string first;
  Json second;
};

// Strict RFC 8259 parsing of the whole text; false with `error` on any fault
// (invalid UTF-8 included).
bool ParseJson(std::string_view text, Json& out, std::string& error);

// The "files" array of the output of "show --json" (schema version 1, which
// is checked), each file's "id3v2" given a member "byId": its frames as an
// object from ID to text, the first frame of each ID.
Json ShowFiles(const Json& top);

}  // namespace vorel::clitest

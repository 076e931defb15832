#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/files.h"

namespace vorel::clitest {

// ---- Files built from bytes ----------------------------------------------

// `frames` MPEG 1 Layer III frames of 128 kbps, 44100 Hz, joint stereo off
// (417 bytes each, header FF FB 90 00 and zeros).
std::string MpegFrames(int frames);

struct V1Fields {
  std::string title, artist, album, year, comment;  // CP1251 bytes
  std::uint8_t track = 0;
  std::uint8_t genre = 148;
};
// The 128-byte ID3v1.1 block.
std::string TagV1Block(const V1Fields& f);

// An ID3v2.3 tag of text frames (ID, CP1251 text); COMM gets language
// "eng" and an empty description. `padding` zero bytes follow the frames.
std::string TagV23(const std::vector<std::pair<std::string, std::string>>& frames,
                   std::size_t padding = 0);

// ---- Temporary folders and files ----------------------------------------

using testsupport::Exists;
using testsupport::ListNames;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// ---- Running the program --------------------------------------------------

struct RunResult {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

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
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<Json> array;
  std::vector<std::pair<std::string, Json>> object;

  const Json* Find(std::string_view key) const;
  const Json& operator[](std::string_view key) const;  // a Null for a missing key
};

// Strict RFC 8259 parsing of the whole text; false with `error` on any fault
// (invalid UTF-8 included).
bool ParseJson(std::string_view text, Json& out, std::string& error);

}  // namespace vorel::clitest

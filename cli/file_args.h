// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/report.h"
#include "tags/write_options.h"

namespace vorel::cli {

// Turns the PATH operands into the files a command works on, in the order
// given. A folder stands for its *.mp3 and *.ogg files in the file list's
// order; with `recursive`, for every audio file below it in the order of
// the "all files" mode. Any other operand is taken as a file as it stands
// (a missing one then fails in the step that opens it) when its name ends
// in .mp3 or .ogg in any letter case; every other name is refused with "not
// an MP3 or Ogg file" and left out. A folder that cannot be listed, and an
// operand that is neither a folder nor a regular file (a device, a pipe),
// are reported and left out.
void ExpandPathArguments(const std::vector<std::string>& operands, bool recursive,
                         std::vector<std::string>& files, Reporter& reporter);

// The options that every command working on files takes, after its own.
std::vector<OptionSpec> WithFileOptions(std::span<const OptionSpec> own);
// (Their help lines are part of CommonHelp.)

// The largest --padding.
inline constexpr std::uint32_t MaxPadding = 16u << 20;

// Sets the reporter's verbosity from --quiet and --verbose and `writes`
// (when given) from --keep-mtime and --padding, and gathers the
// files from the operands and --files-from. False with a usage error in
// `error` (both --quiet and --verbose, --null without --files-from, no PATH
// at all); a list that cannot be read is a usage error too.
bool CollectFiles(const ParsedArgs& parsed, std::vector<std::string>& files, Reporter& reporter,
                  std::string& error, tags::TagWriteOptions* writes = nullptr);

// Splits the text of --files-from: at NUL with `nulSeparated`, else at LF
// (a CR before it is dropped); empty entries are skipped.
std::vector<std::string> SplitFileList(std::string_view text, bool nulSeparated);

// False, with `error` naming `what`, when `text` is not valid UTF-8: a tag
// text or a mask must be text, not the bytes of an old file name.
bool CheckUtf8Argument(std::string_view what, std::string_view text, std::string& error);

}  // namespace vorel::cli

#pragma once

#include <string>
#include <vector>

#include "cli/report.h"

namespace vorel::cli {

// Turns the PATH operands into the files a command works on, in the order
// given. A folder stands for its *.mp3 and *.ogg files in the file list's
// order; with `recursive`, for every audio file below it in the order of
// the "all files" mode. Any other operand is taken as a file as it stands
// (a missing one then fails in the step that opens it, so that it still
// takes its place, e.g. its line of a names list). A folder that cannot be
// listed, and an operand that is neither a folder nor a regular file (a
// device, a pipe), are reported and left out.
void ExpandPathArguments(const std::vector<std::string>& operands, bool recursive,
                         std::vector<std::string>& files, Reporter& reporter);

}  // namespace vorel::cli

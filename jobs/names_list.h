// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/masks.h"
#include "jobs/name_rules.h"
#include "jobs/step_result.h"

namespace vorel::platform {
class Journal;
}  // namespace vorel::platform

namespace vorel::jobs {

// The names list: lines separated by CR LF; a lone CR or LF is an ordinary
// character of its line. Always at least one line (the empty text is one
// empty line). Lines are numbered from 1; lengths count characters.
using NamesText = std::string;

struct NumberingOptions {
  std::uint32_t start = 0;  // the number of line 1
  std::uint32_t step = 1;   // added for each further line
  unsigned width = 1;  // minimum digits, zeros on the left; 0 means none (at most MaxNumberWidth)
  std::string textAfter = ". ";  // between the number and the line
};

std::size_t CountLines(std::string_view text);
// Line n without its CR LF; none when n is 0 or past the last line.
std::optional<std::string> GetLine(std::string_view text, std::size_t n);
// Every line loses its first (last) `count` characters; a shorter line
// becomes empty. The number of lines stays.
NamesText CutLineStarts(std::string_view text, std::size_t count);
NamesText CutLineEnds(std::string_view text, std::size_t count);
// Every line, empty ones included, gets its number and the text after it.
NamesText NumberLines(std::string_view text, const NumberingOptions& options);
// Tabs to blanks, no empty lines between lines, single blanks, no blanks at
// line ends and starts, no blanks or line breaks at the text's ends.
NamesText TidyNamesText(std::string_view text);
// Every `what` replaced by `with`, line breaks included.
NamesText ReplaceInNamesText(std::string_view text, std::string_view what,
                             std::string_view with);

// The RenameFromList step: the file with `fileIndex` takes the name on line
// fileIndex + 1, without the forbidden characters, and ".mp3" (an ".ogg"
// file keeps its extension). No line, an empty line or a line of forbidden
// characters only leaves the file as it is. Never replaces an existing file;
// a name `rules` refuse fails (NameLineRefusal). `journal` notes a rename by
// a second name (platform::RenameNoReplace).
StepResult ApplyNameLine(const std::string& path, std::uint32_t fileIndex,
                         std::string_view names, const NameRules& rules,
                         platform::Journal* journal);
// The path ApplyNameLine renames the file to: nothing when no line, an
// empty line or a line of forbidden characters only leaves it as it is (the
// preview of the names list shows this before the run).
std::optional<std::string> NameLinePath(const std::string& path, std::uint32_t fileIndex,
                                        const std::vector<std::string_view>& lines);
// Why the file cannot take the name its line gives (RefuseNewName under
// `rules`: a name of dots, or one that would hide the file); empty when it
// can, or when it keeps its name. ApplyNameLine fails with this reason.
Error NameLineRefusal(const std::string& path, std::uint32_t fileIndex,
                      const std::vector<std::string_view>& lines, const NameRules& rules);
// The same with the lines of the text split once (SplitNamesLines), so that
// a run over many files reads the text once.
StepResult ApplyNameLine(const std::string& path, std::uint32_t fileIndex,
                         const std::vector<std::string_view>& lines, const NameRules& rules,
                         platform::Journal* journal);

// The lines of a names text, without their CR LF (views into `text`).
std::vector<std::string_view> SplitNamesLines(std::string_view text);

}  // namespace vorel::jobs

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>

#include "base/error.h"

namespace vorel::jobs {

// What one per-file step of a batch job did to its file.
enum class StepOutcome {
  Changed,    // the file's tags or its name were changed
  Unchanged,  // nothing had to be done (no tag to copy, no line for the file...)
  Failed,     // the file was to change and did not; it is left as it was
};

struct [[nodiscard]] StepResult {
  StepOutcome outcome = StepOutcome::Unchanged;
  // Failed: the reason (EACCES, "File exists"). Unchanged: why nothing was
  // done, possibly empty. It keeps its cause; Text() gives its words.
  Error why;
  // The renaming steps: the path the file has after the step.
  std::string newPath;

  bool ok() const { return outcome != StepOutcome::Failed; }
};

inline StepResult Changed() { return {StepOutcome::Changed, {}, {}}; }
inline StepResult Unchanged(Error why = {}) { return {StepOutcome::Unchanged, std::move(why), {}}; }
inline StepResult Failed(Error why) { return {StepOutcome::Failed, std::move(why), {}}; }

}  // namespace vorel::jobs

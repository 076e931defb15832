// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs/batch_job.h"

namespace vorel::ui {

// What the operations panel and its pages read of the file list: the
// entries with their selection, the focused file, and a count of changes
// that tells a preview built earlier from one made for the list as it is.
// The folder panel implements it.
class FileSelection {
 public:
  virtual ~FileSelection() = default;
  virtual const jobs::FileList& Files() const = 0;
  // FocusedFile: unset until the first selection or opened path.
  virtual const std::optional<std::string>& FocusedFile() const = 0;
  virtual std::size_t SelectedFileCount() const = 0;
  // Grows at every change of the list and of its selection.
  virtual std::uint64_t SelectionGeneration() const = 0;
  // The path of every entry of the list (empty for what is not a file),
  // made once for each fill of the list; the previews share them, so a new
  // selection costs only its picks.
  virtual std::shared_ptr<const std::vector<std::string>> EntryPaths() const = 0;
};

}  // namespace vorel::ui

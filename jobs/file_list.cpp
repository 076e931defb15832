// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/file_list.h"

#include <algorithm>

namespace vorel::jobs {

// Builds the paths by which listed entries are opened and counts the selected rows. Both counts
// read only the `selected` flags, the file count also the kind, so neither touches the disk.
std::string EntryPath(std::string_view currentFolder, bool allFilesMode,
                      const FileListEntry& entry) {
  if (allFilesMode) return entry.text;
  std::string path(currentFolder);
  // Emptiness is tested first because back() needs a character. Folder "/" and "a.mp3" give
  // "/a.mp3", not "//a.mp3".
  if (path.empty() || path.back() != '/') path += '/';
  path += entry.text;
  return path;
}

std::string EntryPath(const FileList& list, const FileListEntry& entry) {
  return EntryPath(list.currentFolder, list.allFilesMode, entry);
}

std::size_t SelectedFileCount(const FileList& list) {
  return static_cast<std::size_t>(
      std::count_if(list.entries.begin(), list.entries.end(),
                    [](const FileListEntry& e) { return e.selected && e.kind == KindFile; }));
}

std::size_t SelectedEntryCount(const FileList& list) {
  return static_cast<std::size_t>(std::count_if(
      list.entries.begin(), list.entries.end(), [](const FileListEntry& e) { return e.selected; }));
}

}  // namespace vorel::jobs

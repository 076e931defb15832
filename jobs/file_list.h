// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorel::jobs {

// The kind of a file list entry; its value is also the index of the entry's
// picture in the list's image list.
enum EntryKind : std::uint8_t {
  KindFolder = 0,     // a subfolder's name
  KindUp = 1,         // empty text; leads to the parent folder
  KindFile = 2,       // the file's name, or its full path in the all-files mode
  KindRemovable = 3,  // mount points, by the drive type behind them
  KindFixed = 4,
  KindCdRom = 5,
  KindRemote = 6,
};

// One row of the file list. `text` holds the raw bytes the file system gave
// (they may not be valid UTF-8); files are opened and renamed by them.
struct FileListEntry {
  std::string text;
  EntryKind kind = KindFile;
  bool selected = false;
};

// What the batch worker sees of the file list: the entries in the order
// shown, the folder listed (the working folder) and whether the list holds
// the whole tree below it, each file with its full path (`AllFilesMode`).
struct FileList {
  std::vector<FileListEntry> entries;
  std::string currentFolder;
  bool allFilesMode = false;
};

// The full path of an entry: in the all-files mode its text; otherwise the
// current folder, a "/" unless the folder already ends with one, and the text.
std::string EntryPath(std::string_view currentFolder, bool allFilesMode,
                      const FileListEntry& entry);
std::string EntryPath(const FileList& list, const FileListEntry& entry);

// Selected entries that are files (the progress range of a job).
std::size_t SelectedFileCount(const FileList& list);
// Selected entries of every kind (folders, the up entry and drives too).
std::size_t SelectedEntryCount(const FileList& list);

}  // namespace vorel::jobs

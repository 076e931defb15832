// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace vorel::platform {

// The listing of one folder in the file list's order. Names are the raw
// bytes the file system gave (they may not be valid UTF-8); show them with
// text::ToValidUtf8 and open files by these bytes.
struct FolderListing {
  // Subfolders that can be entered, in `ListingLess` order.
  std::vector<std::string> folders;
  // Audio files (*.mp3 and *.ogg in any letter case) merged in one
  // `ListingLess` order: names, or full paths in the recursive mode.
  std::vector<std::string> files;
};

// The file list's order, natural and without regard to letter case: a run
// of digits compares as the number it spells ("2" before "10", "007" beside
// "7"), letters by their Unicode simple lower case per code point (invalid
// bytes as CP1251 letters); ties are broken by the raw bytes, so the order
// is total. The window and vorel-cli list folders in this one order.
bool ListingLess(std::string_view a, std::string_view b);

// The key that `ListingLess` compares first, bytewise. Sorting many names
// is cheaper with keys computed once.
std::string ListingSortKey(std::string_view name);

// The name in lower case (Unicode simple lower case per code point, invalid
// bytes read as CP1251 letters): names equal without regard to letter case
// have equal folds.
std::string FoldCase(std::string_view name);

// In `sorted`, names in `ListingLess` order, the index of the first that
// equals `name` without regard to letter case (FoldCase), found by halves:
// names that fold alike have equal sort keys, so they stand together.
std::optional<std::size_t> FindFoldedInOrder(const std::vector<std::string>& sorted,
                                             std::string_view name);

// Whether a name ends in ".mp3" or ".ogg", compared without regard to case.
bool IsAudioFileName(std::string_view name);

// `path` with a "/" appended unless it already ends in one.
std::string WithTrailingSlash(std::string_view path);

// A folder's entries read in steps, so that a window can list a small
// folder at once and hand a large one to another thread after its first
// entries. The names stay unsorted (see SortListing, StagedListing).
class FolderReader {
 public:
  FolderReader() = default;
  FolderReader(FolderReader&& other) noexcept;
  FolderReader& operator=(FolderReader&& other) noexcept;
  ~FolderReader();

  // Opens `folder`; fails, with the reason, when it cannot be opened as a
  // folder.
  Result<void> Open(const std::string& folder);
  // Reads entries, as ListFolder takes them, until more than `limit`
  // entries of any kind have been looked at since Open (it reads many at a
  // time: more may be) or the folder ends. True once the end is reached;
  // the folder is then closed.
  bool Read(std::size_t limit);
  // The subfolders and audio files read so far, unsorted.
  FolderListing& Names() { return names_; }

 private:
  int fd_ = -1;
  std::vector<char> buffer_;
  FolderListing names_;
  std::size_t seen_ = 0;
};

// Puts a listing's folders and its files each in `ListingLess` order.
void SortListing(FolderListing& listing);

// A folder's listing sorted in steps: its first rows in their final order
// before the rest is sorted, so a window can show the first screenful of a
// large folder while it sorts the rest; every row sorted later comes after
// them. Rows are the folders, then the files, as the file list shows them.
class StagedListing {
 public:
  explicit StagedListing(FolderListing unsorted);
  ~StagedListing();

  std::size_t Size() const;
  // How many rows, from the first, are in their final order.
  std::size_t SortedRows() const;
  // Puts the first `count` rows (every row when there are fewer) in their
  // final order.
  void SortFirst(std::size_t count);
  void SortAll() { SortFirst(Size()); }
  // Moves the names of the sorted rows from `from` to before `to` into
  // `rows`: folders into rows.folders, files into rows.files. Each row is
  // taken once.
  void TakeRows(std::size_t from, std::size_t to, FolderListing& rows);

  // The first row whose name equals `name` without regard to letter case
  // (FoldCase), found among every row before any is taken; RowOf tells
  // where it stands once it is among the sorted rows.
  struct Match {
    bool folder;
    std::size_t index;
  };
  std::optional<Match> FindFolded(std::string_view name) const;
  std::optional<std::size_t> RowOf(const Match& match) const;

 private:
  struct Part;
  std::unique_ptr<Part> folders_;
  std::unique_ptr<Part> files_;
};

// Lists `folder`: its subfolders that can be entered (hidden ones included,
// "." and ".." skipped; a symbolic link to a folder counts as a folder) and
// its audio files (regular files, or links to them). A folder named like an
// audio file is a folder. Fails, with the reason, when `folder` cannot be
// opened as a folder.
Result<void> ListFolder(const std::string& folder, FolderListing& out);

// What another thread sees of a running ListAudioTree, and how it stops it:
// the counts grow as folders are read; `cancel` makes the listing end at the
// next entry, failing with ECANCELED and an empty `out.files`.
struct ListingProgress {
  std::atomic<bool> cancel{false};
  std::atomic<std::size_t> folders{0};
  std::atomic<std::size_t> files{0};
};

// The "all files" mode: every audio file of the tree below `folder`, each as
// WithTrailingSlash(folder) + its path below it, in `ListingLess` order of
// those full paths; `out.folders` stays empty. Symbolic links to folders are
// not followed, so a link loop ends; a folder that cannot be entered is left
// out. File systems of the kernel's state (proc, sysfs, cgroup...) are not
// walked: they hold no audio files and would make "/" endless. Fails only
// when `folder` itself cannot be opened. A tree of many folders is read on
// up to eight threads (the caller's and seven more).
Result<void> ListAudioTree(const std::string& folder, FolderListing& out,
                           ListingProgress* progress = nullptr);


// Whether `path` names a folder this process can enter (search permission).
bool IsEnterableFolder(const std::string& path);

// ExpandLongPath on this platform: a leading "~" or "~/" becomes the home
// folder ($HOME, else the password database); any other path is unchanged.
std::string ExpandLongPath(std::string_view path);

}  // namespace vorel::platform

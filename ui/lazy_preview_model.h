// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorel::ui {

// A preview table of a batch step over the selected files: one row per
// file, what the step would do to it. A row is made only when a view asks
// for it (the rows on the screen and the block around them) and kept until
// the files or the options change, so a key typed into an option costs the
// rows on the screen, not the whole selection.
class LazyPreviewModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // The texts of one row, one per column: raw file-name bytes or UTF-8
  // (bytes that are not UTF-8 are shown as CP1251), and whether the step
  // leaves the file as it is (the row is drawn greyed).
  struct Row {
    std::vector<std::string> texts;
    bool unchanged = false;
  };
  // Makes row `index` for the file at `path` (the index-th selected file).
  using MakeRow = std::function<Row(const std::string& path, std::size_t index)>;

  explicit LazyPreviewModel(QObject* parent = nullptr);

  void SetHeadings(const QStringList& headings);
  // New files: one reset. Row i is for the file at (*paths)[picks[i]]; the
  // paths are shared with the file list, so a selection of many files
  // costs its picks, not a copy of their paths.
  void ShowFiles(std::shared_ptr<const std::vector<std::string>> paths,
                 std::vector<std::uint32_t> picks, MakeRow make);
  // The same files under new options: the rows are made anew as they are
  // asked for; the rows shown so far are reported changed.
  void ShowOptions(MakeRow make);

  // Row `index`, made now unless it was made before.
  const Row& RowAt(std::size_t index) const;
  std::size_t MadeRowCount() const { return rows_.size(); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  static constexpr std::size_t BlockRows = 16;
  std::shared_ptr<const std::vector<std::string>> paths_;
  std::vector<std::uint32_t> picks_;
  MakeRow make_;
  // Only the rows made so far: a new option drops them at the cost of
  // their number, not of the selection's.
  mutable std::unordered_map<std::size_t, Row> rows_;
  // The rows asked for since the last change (none when end <= begin).
  mutable std::size_t shownBegin_ = 0;
  mutable std::size_t shownEnd_ = 0;
  QStringList headings_;
};

}  // namespace vorel::ui

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/lazy_preview_model.h"

#include <QApplication>

#include <algorithm>

#include "ui/dialog_layer.h"
#include "ui/qt_text.h"

namespace vorel::ui {

// Serves table cells to Qt views from a cache that fills as they are read. data() has RowAt() call
// the stored maker for rows not yet cached, and widens the range of rows asked for. ShowOptions()
// empties the cache and reports just that range as changed, while ShowFiles() starts over with a
// model reset. Reading through the const methods therefore changes the cache and the range.
LazyPreviewModel::LazyPreviewModel(QObject* parent) : QAbstractTableModel(parent) {}

void LazyPreviewModel::SetHeadings(const QStringList& headings) {
  // Views must learn of a new column count through a reset; with the same count a header signal is
  // enough, and selection and scroll position stay.
  const bool columnsChange = headings.size() != headings_.size();
  if (columnsChange) beginResetModel();
  headings_ = headings;
  if (columnsChange) {
    endResetModel();
  } else if (!headings_.isEmpty()) {
    emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(headings_.size()) - 1);
  }
}

void LazyPreviewModel::ShowFiles(std::shared_ptr<const std::vector<std::string>> paths,
                                 std::vector<std::uint32_t> picks, MakeRow make) {
  beginResetModel();
  paths_ = std::move(paths);
  picks_ = std::move(picks);
  make_ = std::move(make);
  rows_.clear();
  shownBegin_ = shownEnd_ = 0;
  endResetModel();
}

void LazyPreviewModel::ShowOptions(MakeRow make) {
  make_ = std::move(make);
  rows_.clear();
  // The range is copied and emptied before the signal, since a view may call data() from within it
  // and so begin the new range.
  const std::size_t begin = shownBegin_;
  const std::size_t end = std::min(shownEnd_, picks_.size());
  shownBegin_ = shownEnd_ = 0;
  if (begin < end && !headings_.isEmpty()) {
    emit dataChanged(index(static_cast<int>(begin), 0),
                     index(static_cast<int>(end) - 1, static_cast<int>(headings_.size()) - 1));
  }
}

// `i` must be below the number of picks, as nothing here checks it. The reference holds until the
// cache is cleared: adding to an unordered_map moves no element.
const LazyPreviewModel::Row& LazyPreviewModel::RowAt(std::size_t i) const {
  if (auto it = rows_.find(i); it != rows_.end()) return it->second;
  Row row = make_ ? make_((*paths_)[picks_[i]], i) : Row{};
  return rows_.emplace(i, std::move(row)).first->second;
}

int LazyPreviewModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(picks_.size());
}

int LazyPreviewModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headings_.size());
}

QVariant LazyPreviewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(picks_.size())) return {};
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::ForegroundRole) return {};
  const auto wanted = static_cast<std::size_t>(index.row());
  // A view draws a screen's rows one after the other: the block around the
  // row is made at once, so scrolling finds its rows ready.
  const std::size_t first = wanted / BlockRows * BlockRows;
  // With blocks of 16, row 37 makes rows 32 to 47, or 32 to 39 when there are 40 files.
  const std::size_t end = std::min(first + BlockRows, picks_.size());
  for (std::size_t i = first; i < end; ++i) RowAt(i);
  // One span covers all requests: row 5, then row 40, gives 5 up to but not including 41.
  if (shownBegin_ >= shownEnd_) {
    shownBegin_ = wanted;
    shownEnd_ = wanted + 1;
  } else {
    shownBegin_ = std::min(shownBegin_, wanted);
    shownEnd_ = std::max(shownEnd_, wanted + 1);
  }
  const Row& row = RowAt(wanted);
  if (role == Qt::ForegroundRole) {
    // An empty variant leaves the view its normal text colour.
    if (!row.unchanged) return {};
    return FieldColoursFor(QApplication::palette()).disabledText;
  }
  const auto column = static_cast<std::size_t>(index.column());
  if (column >= row.texts.size()) return QString();
  return FileNameToQt(row.texts[column]);
}

QVariant LazyPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= headings_.size()) return {};
  if (role == Qt::DisplayRole) return headings_[section];
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags LazyPreviewModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace vorel::ui

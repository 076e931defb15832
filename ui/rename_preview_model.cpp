// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/rename_preview_model.h"

#include "ui/qt_text.h"

#include <algorithm>

namespace vorel::ui {

// Serves the rename preview to a view, making rows only when data() is asked for them. The rows
// are kept in rows_ until ShowFiles or ShowOptions changes what they depend on. Meanwhile data()
// notes the span of rows asked for, and ShowOptions uses it to report only those as changed.
RenamePreviewModel::RenamePreviewModel(QObject* parent)
    : QAbstractTableModel(parent),
      headings_{QStringLiteral("Dir"), QString(), QString()} {}

void RenamePreviewModel::ShowFiles(std::shared_ptr<const std::vector<std::string>> paths,
                                   std::vector<std::uint32_t> picks,
                                   const jobs::RenameOptions& options, jobs::RandomOrder order,
                                   const jobs::TagReading& reading) {
  beginResetModel();
  // Row numbers noted for the old files mean nothing for the new ones.
  shownBegin_ = shownEnd_ = 0;
  rows_.SetFiles(std::move(paths), std::move(picks));
  rows_.SetOptions(options, std::move(order), reading);
  endResetModel();
}

// The folder and the old name do not depend on the options, so only the new name's column is
// reported and the view keeps its selection and position.
void RenamePreviewModel::ShowOptions(const jobs::RenameOptions& options,
                                     jobs::RandomOrder order, const jobs::TagReading& reading) {
  rows_.SetOptions(options, std::move(order), reading);
  const std::size_t end = std::min(shownEnd_, rows_.Size());
  const std::size_t begin = shownBegin_;
  // Cleared before the signal: a view may call data() while handling it, and the rows it asks for
  // then belong to the new span.
  shownBegin_ = shownEnd_ = 0;
  // The span's end is exclusive but the signal's last index is inclusive: a span of 20 to 45
  // reports rows 20 to 44.
  if (begin < end)
    emit dataChanged(index(static_cast<int>(begin), NewNameColumn),
                     index(static_cast<int>(end) - 1, NewNameColumn));
}

void RenamePreviewModel::SetHeadings(const QString& folder, const QString& oldName,
                                     const QString& newName) {
  headings_ = {folder, oldName, newName};
  emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

// A table's cells have no children, so a valid parent has no rows.
int RenamePreviewModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.Size());
}

int RenamePreviewModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant RenamePreviewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.Size())) return {};
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const auto wanted = static_cast<std::size_t>(index.row());
  // The view draws the rows of a screen one after the other: the block
  // around the row is made at once, so scrolling finds its rows ready.
  const std::size_t first = wanted / BlockRows * BlockRows;
  const std::size_t end = std::min(first + BlockRows, rows_.Size());
  for (std::size_t i = first; i < end; ++i) rows_.Row(i);
  // Only the row asked for widens the span, not its whole block. It is one unbroken span: asking
  // for rows 3 and 90 also covers those between them.
  if (shownBegin_ >= shownEnd_) {
    shownBegin_ = wanted;
    shownEnd_ = wanted + 1;
  } else {
    shownBegin_ = std::min(shownBegin_, wanted);
    shownEnd_ = std::max(shownEnd_, wanted + 1);
  }
  const jobs::RenamePreviewRow& row = rows_.Row(wanted);
  switch (index.column()) {
    case FolderColumn: return FileNameToQt(row.folder);
    case OldNameColumn: return FileNameToQt(row.oldName);
    // The kind of refusal is worked out only for a row marked as refused, under the same name
    // rules as the preview's options.
    case NewNameColumn:
      return FileNameToQt(ShownNewName(
          row.newName,
          row.refused.empty() ? jobs::NameRefusal::None
                              : jobs::ClassifyNewName(row.newName, rows_.Options().nameRules),
          refusalTexts_));
    default: return {};
  }
}

// The texts are added in data() and are not stored in the rows, so no row has to be made again. An
// empty table has no last row to name, hence the check.
void RenamePreviewModel::SetRefusalTexts(NameRefusalTexts texts) {
  refusalTexts_ = std::move(texts);
  if (rowCount() > 0) emit dataChanged(index(0, NewNameColumn), index(rowCount() - 1, NewNameColumn));
}

QVariant RenamePreviewModel::headerData(int section, Qt::Orientation orientation,
                                        int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
  if (role == Qt::DisplayRole) return headings_[static_cast<std::size_t>(section)];
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

// The flag for no children spares a view from asking each row about them.
Qt::ItemFlags RenamePreviewModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace vorel::ui

#include "ui/rename_preview_model.h"

#include "ui/qt_text.h"

namespace vorel::ui {

RenamePreviewModel::RenamePreviewModel(QObject* parent)
    : QAbstractTableModel(parent),
      headings_{QStringLiteral("Dir"), QString(), QString()} {}

void RenamePreviewModel::ShowRows(const jobs::RenamePreviewList& rows) {
  beginResetModel();
  rows_ = rows;
  endResetModel();
}

void RenamePreviewModel::SetHeadings(const QString& folder, const QString& oldName,
                                     const QString& newName) {
  headings_ = {folder, oldName, newName};
  emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

int RenamePreviewModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RenamePreviewModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant RenamePreviewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const jobs::RenamePreviewRow& row = rows_[static_cast<std::size_t>(index.row())];
  switch (index.column()) {
    case FolderColumn: return FileNameToQt(row.folder);
    case OldNameColumn: return FileNameToQt(row.oldName);
    case NewNameColumn: return FileNameToQt(row.newName);
    default: return {};
  }
}

QVariant RenamePreviewModel::headerData(int section, Qt::Orientation orientation,
                                        int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
  if (role == Qt::DisplayRole) return headings_[static_cast<std::size_t>(section)];
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags RenamePreviewModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace vorel::ui

#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>

#include "jobs/rename_by_mask.h"

namespace vorel::ui {

// The rename preview table (list view 10456) over the rows that the
// preview job builds: column 0 the folder ("Dir", kept hidden), column 1 the
// old name, column 2 the new name. The model keeps its own copy of the rows,
// so the view never reads rows that their owner has dropped (the window's
// rows go before its child widgets when it is destroyed); copying into the
// same rows again reuses their memory, and texts for the view are made only
// for the rows it draws.
class RenamePreviewModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { FolderColumn = 0, OldNameColumn = 1, NewNameColumn = 2, ColumnCount = 3 };

  explicit RenamePreviewModel(QObject* parent = nullptr);

  // Shows a copy of `rows`: one reset of the model.
  void ShowRows(const jobs::RenamePreviewList& rows);

  void SetHeadings(const QString& folder, const QString& oldName, const QString& newName);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  jobs::RenamePreviewList rows_;
  std::array<QString, ColumnCount> headings_;
};

}  // namespace vorel::ui

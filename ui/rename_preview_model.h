#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>

#include "jobs/rename_by_mask.h"

namespace vorel::ui {

// The rename preview table (list view 10456) over the rows that the
// preview job builds: column 0 the folder ("Dir", kept hidden), column 1 the
// old name, column 2 the new name. The model reads the rows where they are;
// a rebuild of the rows is shown by one reset, and texts are made
// only for the rows the view draws, so thousands of rows cost nothing until
// they are looked at.
class RenamePreviewModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { FolderColumn = 0, OldNameColumn = 1, NewNameColumn = 2, ColumnCount = 3 };

  explicit RenamePreviewModel(QObject* parent = nullptr);

  // Shows `rows`, which must stay alive while they are shown; their owner
  // calls Rebuilt() (or ShowRows again) after every change.
  void ShowRows(const jobs::RenamePreviewList& rows);

  void SetHeadings(const QString& folder, const QString& oldName, const QString& newName);

  // The rows were rebuilt: the view forgets what it showed.
  void Rebuilt();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  const jobs::RenamePreviewList* rows_;
  std::array<QString, ColumnCount> headings_;
};

}  // namespace vorel::ui

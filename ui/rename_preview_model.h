// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "jobs/rename_by_mask.h"
#include "ui/name_check_text.h"

namespace vorel::ui {

// The rename page's preview table: column 0 the folder ("Dir",
// kept hidden), column 1 the old name, column 2 the new name. The model
// holds the selected files and the options of the preview and makes a row
// only when the view asks for it (the rows it draws, and a few around
// them), keeping it until the files or the options change: a key typed into
// the mask costs the rows on the screen, not the whole selection. The model
// owns its rows, so the view never reads rows that their owner has dropped.
class RenamePreviewModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { FolderColumn = 0, OldNameColumn = 1, NewNameColumn = 2, ColumnCount = 3 };

  explicit RenamePreviewModel(QObject* parent = nullptr);

  // The preview of new files: one reset of the model. The rows read the
  // files' tags through `reading`.
  void ShowFiles(std::shared_ptr<const std::vector<std::string>> paths,
                 std::vector<std::uint32_t> picks, const jobs::RenameOptions& options,
                 jobs::RandomOrder order, const jobs::TagReading& reading);
  // The same files under new options: the new names change, nothing else.
  void ShowOptions(const jobs::RenameOptions& options, jobs::RandomOrder order,
                   const jobs::TagReading& reading);
  // The rows as the table holds them (files, options, the rows made so far),
  // for a worker that makes the others and applies them all.
  jobs::RenamePreviewRows Rows() const { return rows_; }
  // How many rows have been made since the last change.
  std::size_t MadeRowCount() const { return rows_.MadeCount(); }

  void SetHeadings(const QString& folder, const QString& oldName, const QString& newName);
  // What a refused new name shows behind it (NAMECHECK of the pack).
  void SetRefusalTexts(NameRefusalTexts texts);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  // Rows asked for are made with the rows of their block.
  static constexpr std::size_t BlockRows = 16;
  mutable jobs::RenamePreviewRows rows_;
  // The rows asked for since the last change (empty when shownEnd_ <=
  // shownBegin_): only they can be on a screen with an old text, so a change
  // reports only them, and a view never walks the whole selection for it.
  mutable std::size_t shownBegin_ = 0;
  mutable std::size_t shownEnd_ = 0;
  std::array<QString, ColumnCount> headings_;
  NameRefusalTexts refusalTexts_;
};

}  // namespace vorel::ui

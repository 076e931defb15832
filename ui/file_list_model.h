// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QIcon>
#include <QStyledItemDelegate>

#include <array>

#include "jobs/file_list.h"

namespace vorel::ui {

// The folder panel's list of folders and files as a model over the
// window's FileList: one row per entry, its text (names that are not UTF-8
// shown with CP1251 for the invalid bytes) and the picture of its EntryKind.
class FileListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  FileListModel(const jobs::FileList& list, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Wrap every change of the list's entries: a refill, or entries added
  // at the end (the rows of a folder still being listed), which keeps the
  // rows before them, their selection and the current row.
  void BeginRefill() { beginResetModel(); }
  void EndRefill() { endResetModel(); }
  void BeginAppend(int first, int last) { beginInsertRows(QModelIndex(), first, last); }
  void EndAppend() { endInsertRows(); }

  // The picture of each kind (icons 23 to 29).
  static QIcon KindIcon(jobs::EntryKind kind);

 private:
  const jobs::FileList& list_;
  std::array<QIcon, 7> icons_;
};

// Draws the entry under the mouse underlined (the list's hot item).
class HotItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace vorel::ui

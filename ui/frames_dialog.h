// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <string>

#include "tags/eight_bit.h"

class QStandardItemModel;
class QTreeView;

namespace vorel::config {
class LanguagePack;
}

namespace vorel::ui {

// Every frame of a file, read only, as `vorel-cli show` lists them: the
// ID3v1 block's fields, then the ID3v2 tag's version and size and each of
// its frames (ID, language, description, text or picture, size), from the
// same listing of the core (tags::ListFrames).
class FramesDialog : public QDialog {
  Q_OBJECT
 public:
  // The file's tags read under `options`.
  FramesDialog(const std::string& path, const config::LanguagePack& pack,
               const tags::ReadOptions& options, QWidget* parent);

  const QStandardItemModel& Rows() const { return *rows_; }
  QTreeView* View() const { return view_; }

 private:
  QStandardItemModel* rows_;
  QTreeView* view_;
};

}  // namespace vorel::ui

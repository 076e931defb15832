// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "jobs/file_list.h"
#include "jobs/tag_cache.h"
#include "ui/file_list_model.h"

class QAction;
class QMenu;
class QUrl;

namespace vorel::config {
class LanguagePack;
}

namespace vorel::ui {

class FolderPanel;
class WindowReading;

// Which tags a file has, as the file list marks it: "v1", "v2.3", "v2.4",
// "v1 v2.3" ..., `none` for a file without either; "?" for a file that
// cannot be read. Read through the window's tag cache, which answers an
// unchanged file without reading it again.
QString TagMark(const std::string& path, const QString& none, const jobs::TagReading& reading);

// Draws each audio file's tag mark at the right end of its row; only the
// rows on the screen are read, so a list of 100,000 files stays fast.
class TagMarkDelegate : public HotItemDelegate {
  Q_OBJECT
 public:
  // `text` gives the pack's text of a key of the section VIEWS; the marks
  // are read through `reading`.
  TagMarkDelegate(const jobs::FileList& list, std::function<QString(int key)> text,
                  WindowReading& reading, QObject* parent);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  // The tooltip of a row: its name and "Tags: v1 v2.3".
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
  // The mark of row `row`: empty for entries that are no audio files.
  QString MarkOf(int row) const;

 private:
  const jobs::FileList& list_;
  std::function<QString(int key)> text_;
  WindowReading& reading_;
};

// The file list's own commands: the tag marks, the context menu (open the
// containing folder, refresh, select all, select none) and F5, which fills
// the list again from its folder.
class FileListViews : public QObject {
  Q_OBJECT
 public:
  // `window` receives the F5 action; `openUrl` opens a folder through the
  // desktop.
  FileListViews(FolderPanel& folders, const config::LanguagePack& pack, WindowReading& reading,
                std::function<void(const QUrl&)> openUrl, QWidget* window);

  // The menu the list shows at a right click or the menu key, made anew
  // with the pack's texts each time.
  QMenu* MakeContextMenu(QWidget* parent);
  QAction* RefreshAction() const { return refresh_; }
  const TagMarkDelegate& Marks() const { return *marks_; }

  // The folder holding the first selected audio file; the listed folder
  // when no file is selected.
  std::string ContainingFolder() const;
  void Refresh();

 private:
  QString Text(int key, const char* fallback) const;

  FolderPanel& folders_;
  const config::LanguagePack& pack_;
  std::function<void(const QUrl&)> openUrl_;
  TagMarkDelegate* marks_;
  QAction* refresh_;
};

}  // namespace vorel::ui

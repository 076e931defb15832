// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/language_pack.h"
#include "platform/journal.h"
#include "ui/tool_tips.h"
#include "ui/window_reading.h"

class QAction;
class QUrl;

namespace vorel::config {
class SettingsStore;
}

namespace vorel::ui {

class AboutDialog;
class FolderPanel;
class StatusBar;
class UndoController;
class OperationsPanel;
class Page;
class PageHost;

// What the main window takes from outside instead of the desktop's own.
struct MainWindowServices {
  // Creates each page; empty: the program's own pages.
  std::function<Page*(int dialogId, PageHost& host, QWidget* parent)> makePage;
  // BrowseForFolder: the chosen folder, or nothing when cancelled.
  std::function<std::optional<std::string>(QWidget* owner, const std::string& start)> browse;
  // Opens a link through the desktop.
  std::function<void(const QUrl& url)> openUrl;
  // The journal of the window's writes (the program's main makes it);
  // null: the window keeps one of its own in platform::OwnJournalFolder().
  platform::Journal* journal = nullptr;
};

// The main window: the folder panel above the operations panel, whose tab
// control owns the five pages. The window puts them together and wires
// them; it holds the language pack, the shortcuts, the Tab rule, the
// window's size, dropped files and closing.
class MainWindow : public QWidget {
  Q_OBJECT
 public:
  using Services = MainWindowServices;

  MainWindow(config::SettingsStore& settings, std::string languageFolder, Services services = {});
  ~MainWindow() override;

  // Start-up after construction: applies the language pack, shows the window
  // at its stored size, gives the pages their stored options and opens what
  // the command-line tail names (else the stored folder).
  void Initialise(const std::string& commandLineTail);

  FolderPanel& Folders() const { return *folders_; }
  OperationsPanel& Operations() const { return *operations_; }
  const ToolTipWindow& ToolTips() const { return toolTips_; }
  StatusBar& Status() const { return *status_; }
  UndoController& Undo() const { return *undo_; }
  WindowReading& Reading() { return reading_; }
  // A job runs: the panels take no input (the status bar's cancel button
  // and Escape do).
  bool Busy() const { return busy_; }
  AboutDialog* About() const;
  void ShowAbout();

 protected:
  // Tab and Shift+Tab: forward and back through the whole window, the
  // folder panel, the page shown, the operations panel's buttons and its
  // tab bar, the status bar's buttons, round again.
  bool focusNextPrevChild(bool next) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The construction's steps, in the order the constructor takes them.
  // The folder chooser and the link opener of the desktop where the caller
  // gives none.
  void FillInDesktopServices();
  // The folder panel, the operations panel and the status bar (made here)
  // one above the other.
  void LayOutPanels();
  void ForwardFileDrops();
  void ConnectFileListAndPage();
  void ConnectStatusBar();
  void MakeUndo();
  // The shortcuts as actions of the window, and Escape.
  void MakeProgramKeys();
  void MoveFocusByTab(QWidget* focus, bool next);
  // Every control Tab stops at, in order.
  std::vector<QWidget*> TabStops() const;
  // While a job runs the window takes no input; the focus goes back where
  // it was when the job ends.
  void SetBusy(bool busy);
  void WriteWindowSize();
  // The stored window size; without one, the default that holds the panels.
  QSize StoredOrDefaultSize() const;
  // The smallest size at which every control keeps its room: the panels'
  // widths, the operations panel's height, the path box and four rows of
  // the file list, the status bar.
  QSize MinimumWindowSize() const;

  config::SettingsStore& settings_;
  std::string languageFolder_;
  Services services_;
  std::unique_ptr<platform::Journal> ownJournal_;
  config::LanguagePack pack_;
  // The read options and the tag cache of everything the window reads.
  WindowReading reading_;
  ToolTipWindow toolTips_;
  // Control+A, D, S and O, which the About dialog takes too.
  std::vector<QAction*> programKeys_;
  // Escape: cancels the running job, else the recursive listing.
  QAction* cancel_ = nullptr;
  void Cancel();
  // Escape and the status bar's cancel button are there while a run or a
  // listing is going: the one place that follows both.
  void FollowJobs();

  FolderPanel* folders_ = nullptr;
  OperationsPanel* operations_ = nullptr;
  StatusBar* status_ = nullptr;
  UndoController* undo_ = nullptr;
  bool busy_ = false;
  QPointer<AboutDialog> about_;

  bool initialised_ = false;
  bool closeAfterJob_ = false;
  QPointer<QWidget> focusBeforeJob_;
};

}  // namespace vorel::ui

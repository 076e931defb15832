// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared by the page tests: small MP3 files built from bytes, a temporary
// home and settings file, and a main window over a folder of such files.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/settings_store.h"
#include "tests/support/files.h"
#include "tests/support/mp3_bytes.h"
#include "ui/folder_panel.h"
#include "ui/main_window.h"
#include "ui/operations_panel.h"
#include "ui/page.h"

namespace vorel::pagetest {

namespace fs = std::filesystem;

using testsupport::Id3v1Block;
using testsupport::ListNames;
using testsupport::MpegFrames;
using testsupport::ReadFile;
using testsupport::V1Fields;
using testsupport::WriteFile;

// An ID3v2.3 tag of text frames with 64 bytes of padding.
inline std::string V2Tag(const std::vector<std::pair<std::string, std::string>>& frames) {
  return testsupport::Id3v23Tag(frames, 64);
}

// A temporary folder with HOME and the XDG folders pointing into it, so no
// test touches the real home; removed at the end.
class TempHome {
 public:
  TempHome() {
    ::setenv("HOME", root().c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
  }
  const std::string& root() const { return folder_.path(); }
  std::string Path(const std::string& name) const { return folder_ / name; }
  std::string MakeFolder(const std::string& name) const {
    fs::create_directories(Path(name));
    return Path(name);
  }

 private:
  testsupport::TempFolder folder_{"vorel-pages"};
};

// The language packs copied beside the built programs.
inline std::string LanguageFolder() {
  return QCoreApplication::applicationDirPath().toStdString() + "/Language";
}

// A main window with its own settings file, opened on `folder`.
struct Window {
  Window(const std::string& settingsPath, const std::string& folder)
      : settings(settingsPath), window(settings, LanguageFolder()) {
    window.Initialise(folder);
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window, 1000);
  }

  ui::Page& page(int index) { return window.Operations().PageAt(index); }

  void ShowPage(int index) {
    auto* tabs = window.Operations().controlAs<QTabWidget>(ui::ids::operations::Tabs);
    tabs->setCurrentIndex(index);
  }

  int EntryIndex(const std::string& name) const {
    const auto& entries = window.Folders().Files().entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].text == name) return static_cast<int>(i);
    }
    return -1;
  }

  // Selects this one file alone; it becomes the focused file.
  void SelectOnly(const std::string& name) {
    QTreeView* view = window.Folders().FileListView();
    const QModelIndex at = view->model()->index(EntryIndex(name), 0);
    view->selectionModel()->setCurrentIndex(
        at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }

  // Adds a file to the selection; it becomes the focused file.
  void AddToSelection(const std::string& name) {
    QTreeView* view = window.Folders().FileListView();
    const QModelIndex at = view->model()->index(EntryIndex(name), 0);
    view->selectionModel()->setCurrentIndex(
        at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  // Presses execute and waits until the job has ended.
  bool Execute() {
    window.Operations().StartJob();
    for (int i = 0; i < 1000 && window.Operations().JobRunning(); ++i) QTest::qWait(10);
    QApplication::processEvents();
    return !window.Operations().JobRunning();
  }

  config::SettingsStore settings;
  ui::MainWindow window;
};

// What a settings key holds as stored (marks included).
inline QString Stored(const config::SettingsStore& settings, const char* section,
                      const char* key) {
  return QString::fromStdString(settings.ReadText(section, key, "<missing>"));
}

}  // namespace vorel::pagetest

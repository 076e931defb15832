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

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "config/settings_store.h"
#include "ui/main_window.h"
#include "ui/page.h"

namespace vorel::pagetest {

namespace fs = std::filesystem;

// MPEG 1 layer III, 128 kbit/s, 44100 Hz, stereo: 417 bytes a frame.
inline std::string MpegFrames(int count) {
  std::string frame(417, '\0');
  frame[0] = static_cast<char>(0xFF);
  frame[1] = static_cast<char>(0xFB);
  frame[2] = static_cast<char>(0x90);
  frame[3] = static_cast<char>(0x00);
  std::string out;
  for (int i = 0; i < count; ++i) out += frame;
  return out;
}

struct V1Fields {
  std::string title, artist, album, year, comment;
  int track = 0;
  int genre = 148;
};

inline std::string Padded(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, '\0');
  return out;
}

// The 128-byte ID3v1.1 block: the track number in byte 126 behind a zero.
inline std::string V1Block(const V1Fields& f) {
  std::string block = "TAG";
  block += Padded(f.title, 30) + Padded(f.artist, 30) + Padded(f.album, 30) + Padded(f.year, 4);
  block += Padded(f.comment, 28);
  block += '\0';
  block += static_cast<char>(f.track);
  block += static_cast<char>(f.genre);
  return block;
}

// An ID3v2.3 tag of text frames, Latin-1 bodies; "COMM" gets a language and
// an empty description.
inline std::string V2Tag(const std::vector<std::pair<std::string, std::string>>& frames) {
  std::string body;
  for (const auto& [id, text] : frames) {
    std::string content = std::string(1, '\0');
    if (id == "COMM") content += std::string("eng") + '\0';
    content += text;
    const std::uint32_t size = static_cast<std::uint32_t>(content.size());
    body += id;
    for (int shift = 24; shift >= 0; shift -= 8) body += static_cast<char>((size >> shift) & 0xFF);
    body += std::string(2, '\0');
    body += content;
  }
  body += std::string(64, '\0');  // padding
  const std::uint32_t size = static_cast<std::uint32_t>(body.size());
  std::string tag = "ID3";
  tag += '\3';
  tag += '\0';
  tag += '\0';
  for (int shift = 21; shift >= 0; shift -= 7) tag += static_cast<char>((size >> shift) & 0x7F);
  return tag + body;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A temporary folder with HOME and the XDG folders pointing into it, so no
// test touches the real home; removed at the end.
class TempHome {
 public:
  TempHome() {
    std::string tmpl = fs::temp_directory_path().string() + "/vorel-pages-XXXXXX";
    if (::mkdtemp(tmpl.data()) != nullptr) root_ = tmpl;
    ::setenv("HOME", root_.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
  }
  ~TempHome() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const std::string& root() const { return root_; }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  std::string MakeFolder(const std::string& name) const {
    fs::create_directories(Path(name));
    return Path(name);
  }

 private:
  std::string root_;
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

  ui::Page& page(int index) { return window.PageAt(index); }

  void ShowPage(int index) {
    auto* tabs = window.OperationsPanel().controlAs<QTabWidget>(10211);
    tabs->setCurrentIndex(index);
  }

  int EntryIndex(const std::string& name) const {
    const auto& entries = window.Files().entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].text == name) return static_cast<int>(i);
    }
    return -1;
  }

  // Selects this one file alone; it becomes the focused file.
  void SelectOnly(const std::string& name) {
    QTreeView* view = window.FileListView();
    const QModelIndex at = view->model()->index(EntryIndex(name), 0);
    view->selectionModel()->setCurrentIndex(
        at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }

  // Adds a file to the selection; it becomes the focused file.
  void AddToSelection(const std::string& name) {
    QTreeView* view = window.FileListView();
    const QModelIndex at = view->model()->index(EntryIndex(name), 0);
    view->selectionModel()->setCurrentIndex(
        at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  // Presses execute and waits until the job has ended.
  bool Execute() {
    window.StartJob();
    for (int i = 0; i < 1000 && window.JobRunning(); ++i) QTest::qWait(10);
    QApplication::processEvents();
    return !window.JobRunning();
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

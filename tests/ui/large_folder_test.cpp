// SPDX-License-Identifier: GPL-3.0-or-later
// A folder too large to list at once on the window thread: its first
// screenful comes in its final order while the rest is still being listed,
// and the selection, the focused file, the status bar and Escape hold while
// rows are still coming.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "config/settings_store.h"
#include "platform/folder_listing.h"
#include "tests/support/files.h"
#include "ui/folder_panel.h"
#include "ui/main_window.h"
#include "ui/operations_panel.h"
#include "ui/qt_text.h"
#include "ui/status_bar.h"
#include "ui/status_texts.h"

using namespace vorel;
using namespace vorel::ui;

namespace {

using Texts = std::vector<std::string>;

// More entries than the window lists at once, in no order on disk.
constexpr int LargeFolderFiles = 12000;

}  // namespace

class LargeFolderTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<testsupport::TempFolder> folder_;
  std::string root_;
  std::unique_ptr<config::SettingsStore> settings_;
  std::unique_ptr<MainWindow> window_;
  // The folder as one listing gives it, up entry first: the list's end state.
  Texts oneListing_;
  // Each batch of rows as it came: its first row, its size, and whether the
  // listing still ran.
  struct Batch {
    int first;
    int count;
    bool running;
  };
  std::vector<Batch> batches_;

  std::string P(const std::string& rel) const { return root_ + "/" + rel; }
  FolderPanel& Folders() { return window_->Folders(); }
  QTreeView* View() { return Folders().FileListView(); }

  Texts ListTexts() {
    Texts out;
    for (const auto& e : Folders().Files().entries) out.push_back(e.text);
    return out;
  }
  Texts SelectedTexts() {
    Texts out;
    for (const auto& e : Folders().Files().entries) {
      if (e.selected) out.push_back(e.text);
    }
    return out;
  }
  void ClickEntry(int row, Qt::KeyboardModifiers modifiers = {}) {
    const QModelIndex at = View()->model()->index(row, 0);
    View()->scrollTo(at);
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, modifiers, View()->visualRect(at).center());
  }

  void Start(const std::string& tail) {
    window_ = std::make_unique<MainWindow>(*settings_, P("Language"));
    window_->Initialise(tail);
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QTRY_VERIFY(!Folders().ListingRunning());
    batches_.clear();
    connect(View()->model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
              batches_.push_back({first, last - first + 1, Folders().ListingRunning()});
            });
  }

  // Opens the large folder from the small one, `duringRows` running as the
  // first rows have come (after the window took them), then waits for the
  // listing's end.
  void OpenLarge(const std::string& path, const std::function<void()>& duringRows = {}) {
    bool ran = false;
    const auto once = connect(&Folders(), &FolderPanel::listingCounted, this, [&](std::size_t files) {
      if (files == 0 || ran) return;
      ran = true;
      if (duringRows) duringRows();
    });
    Folders().OpenPath(path);
    // Nothing of the folder yet: it is read off the window thread.
    QVERIFY(Folders().ListingRunning());
    QCOMPARE(ListTexts(), Texts{""});
    QTRY_VERIFY_WITH_TIMEOUT(!Folders().ListingRunning(), 20000);
    disconnect(once);
    QVERIFY(ran);
  }

 private slots:
  void initTestCase() {
    folder_ = std::make_unique<testsupport::TempFolder>("vorel-large-folder");
    root_ = folder_->path();
    for (const char* d : {"Language", "small", "big", "big/Disc 10", "big/disc 2", "big/Extras"}) {
      QVERIFY(mkdir(P(d).c_str(), 0755) == 0);
    }
    testsupport::WriteFile(P("small/a.mp3"), "x");
    std::vector<int> numbers(LargeFolderFiles);
    for (int i = 0; i < LargeFolderFiles; ++i) numbers[static_cast<std::size_t>(i)] = i;
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(28));
    for (int n : numbers) {
      const std::string name = "big/" + std::string(n % 3 ? "Song " : "song ") + std::to_string(n) +
                               (n % 4 ? ".mp3" : ".OGG");
      const int fd = open(P(name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      QVERIFY(fd >= 0);
      close(fd);
    }
    testsupport::WriteFile(P("big/notes.txt"), "x");
    platform::FolderListing listing;
    QVERIFY(platform::ListFolder(P("big"), listing).ok());
    oneListing_ = {""};
    oneListing_.insert(oneListing_.end(), listing.folders.begin(), listing.folders.end());
    oneListing_.insert(oneListing_.end(), listing.files.begin(), listing.files.end());
    QCOMPARE(oneListing_.size(), std::size_t{LargeFolderFiles + 4});
  }

  void init() { settings_ = std::make_unique<config::SettingsStore>(P("Vorel.ini")); }

  void cleanup() {
    window_.reset();
    QVERIFY(chdir("/") == 0);
  }

  void cleanupTestCase() {
    QVERIFY(testsupport::RemoveTree(root_));
    folder_.reset();
  }

  void firstRowsComeBeforeTheRestInTheirFinalOrder() {
    Start(P("small"));
    Texts firstRows;
    OpenLarge(P("big"), [&] { firstRows = ListTexts(); });
    // The first screenful came while the listing ran, then every other row
    // after it: nothing was put between rows already shown.
    QCOMPARE(batches_.size(), std::size_t{2});
    QCOMPARE(batches_[0].first, 1);
    QVERIFY(batches_[0].count >= 100);
    QVERIFY(batches_[0].running);
    QCOMPARE(batches_[1].first, 1 + batches_[0].count);
    QCOMPARE(firstRows, Texts(oneListing_.begin(), oneListing_.begin() + 1 + batches_[0].count));
    // The end state is that of one listing, with the up entry selected as
    // after any opening of a folder, and the count of files listed.
    QCOMPARE(ListTexts(), oneListing_);
    QCOMPARE(SelectedTexts(), Texts{""});
    QCOMPARE(window_->Status().MessageText(),
             FromQt(ToQt(StatusText(window_->Operations().Pack(), StatusKey::Listed)).arg(LargeFolderFiles)));
    // Going up selects the folder left, as from a small folder.
    Folders().DeselectAll();
    Folders().OpenEntry();
    QTRY_VERIFY(!Folders().ListingRunning());
    QCOMPARE(SelectedTexts(), Texts{"big"});
  }

  void theFocusedFileIsSelectedWhereverItsRowIs() {
    struct Row {
      const char* name;
      std::size_t row;  // in the final list
      bool amongFirstRows;
    };
    const Row rows[] = {{"among the first rows", 10, true}, {"among the later rows", 11000, false}};
    for (const Row& row : rows) {
      Start(P("small"));
      const std::string name = oneListing_[row.row];
      Texts selectedAtFirstRows;
      OpenLarge(P("big/") + name, [&] { selectedAtFirstRows = SelectedTexts(); });
      QCOMPARE(selectedAtFirstRows, row.amongFirstRows ? Texts{name} : Texts{});
      QCOMPARE(SelectedTexts(), Texts{name});
      QCOMPARE(*Folders().FocusedFile(), P("big/") + name);
      QCOMPARE(Folders().SelectedFileCount(), std::size_t{1});
      QCOMPARE(View()->currentIndex().row(), static_cast<int>(row.row));
    }
  }

  // A user who selects while rows are still coming gets the files they
  // clicked, and the focused file's row, coming later, is not selected over
  // their choice.
  void selectingWhileRowsComeSelectsTheClickedFiles() {
    Start(P("small"));
    const std::string late = oneListing_[11500];
    Texts clicked;
    OpenLarge(P("big/") + late, [&] {
      ClickEntry(5);
      ClickEntry(9, Qt::ShiftModifier);
      ClickEntry(12, Qt::ControlModifier);
      for (int row : {5, 6, 7, 8, 9, 12}) clicked.push_back(ListTexts()[static_cast<std::size_t>(row)]);
      QVERIFY(Folders().ListingRunning());
    });
    QCOMPARE(SelectedTexts(), clicked);
    QCOMPARE(Texts(clicked.begin(), clicked.end()),
             (Texts{oneListing_[5], oneListing_[6], oneListing_[7], oneListing_[8], oneListing_[9],
                    oneListing_[12]}));
    QCOMPARE(Folders().SelectedFileCount(), std::size_t{6});
    QCOMPARE(*Folders().FocusedFile(), P("big/") + oneListing_[12]);
    // Select all now takes every file of the whole folder.
    Folders().SelectAll();
    QCOMPARE(Folders().SelectedFileCount(), std::size_t{LargeFolderFiles});
  }

  void escapeWhileRowsComeKeepsTheRowsShown() {
    Start(P("small"));
    std::size_t shown = 0;
    OpenLarge(P("big"), [&] {
      shown = ListTexts().size();
      QTest::keyClick(View(), Qt::Key_Escape);
      QVERIFY(!Folders().ListingRunning());
    });
    QTest::qWait(100);
    // The rows already shown stay, in order; no later row comes.
    QCOMPARE(ListTexts(), Texts(oneListing_.begin(), oneListing_.begin() + static_cast<std::ptrdiff_t>(shown)));
    QCOMPARE(batches_.size(), std::size_t{1});
    QCOMPARE(window_->Status().MessageText(),
             StatusText(window_->Operations().Pack(), StatusKey::ListingCancelled));
  }
};

QTEST_MAIN(LargeFolderTest)
#include "large_folder_test.moc"

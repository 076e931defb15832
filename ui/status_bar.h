// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window's status bar: what the last run did ("12 files written,
// 1 failed"), the list of its failures (a dialog the user can copy from),
// the count while a folder tree is listed, and the button that cancels a
// run or a listing (as Escape does).

#include <QDialog>
#include <QWidget>

#include <cstddef>
#include <string>
#include <vector>

#include "base/error.h"
#include "jobs/batch_job.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vorel::config {
class LanguagePack;
}

namespace vorel::ui {

// What a run of a job did, file by file.
struct RunSummary {
  struct Failure {
    std::string path;
    Error why;
  };
  jobs::BatchJobKind kind = jobs::BatchJobKind::WriteTags;
  std::size_t changed = 0, unchanged = 0;
  std::vector<Failure> failures;
  bool stopped = false;  // cancelled before its last file
  bool nothingSelected = false;

  void Add(const jobs::FileReport& report);
};

// The list of a run's failures: each file with its reason, in a read-only
// text the user can select and copy (or copy whole with the button).
class FailureList : public QDialog {
  Q_OBJECT
 public:
  static constexpr int TextControl = 10803, CopyControl = 10804, CloseControl = 10805;

  FailureList(const config::LanguagePack& pack, QWidget* parent);
  void Show(const std::vector<RunSummary::Failure>& failures);
  QPlainTextEdit* Text() const { return text_; }
  QPushButton* CopyButton() const { return copy_; }

 private:
  const config::LanguagePack& pack_;
  QPlainTextEdit* text_;
  QPushButton* copy_;
  QPushButton* close_;
};

class StatusBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int MessageControl = 10800, FailuresControl = 10801, CancelControl = 10802;

  StatusBar(const config::LanguagePack& pack, QWidget* parent);

  // The pack's texts on the buttons (after the pack is read).
  void ApplyPack();

  void ShowRun(const RunSummary& run);
  // A run or a listing is going (the cancel button shows), or none is.
  void ShowBusy(bool busy);
  // A recursive listing: the files found so far, busy; its end.
  void ShowListing(std::size_t filesSoFar);
  void ShowListed(std::size_t files);
  void ShowListingCancelled();
  void ShowListingFailed(const Error& why);

  QLabel* Message() const { return message_; }
  QPushButton* FailuresButton() const { return failuresButton_; }
  QPushButton* CancelButton() const { return cancel_; }
  FailureList* Failures() const { return failureList_; }
  // The message as shown (UTF-8).
  std::string MessageText() const;

 signals:
  void cancelRequested();

 private:
  void SetMessage(const std::string& text);

  const config::LanguagePack& pack_;
  QLabel* message_;
  QPushButton* failuresButton_;
  QPushButton* cancel_;
  FailureList* failureList_;
  std::vector<RunSummary::Failure> failures_;
};

}  // namespace vorel::ui

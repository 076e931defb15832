// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Undo in the window: Control+Z and the "Undo" button in the status bar undo
// the last run that changed files (jobs/undo_record.h), and a list shows
// what became of each file: put back, or left alone and why. A run that
// cannot be undone says so in the status bar when it ends.

#include <QDialog>
#include <QObject>

#include <string>

#include "config/pack_keys.h"
#include "jobs/batch_job.h"
#include "jobs/tag_cache.h"
#include "jobs/undo_record.h"
#include "tags/write_options.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vorel::config {
class LanguagePack;
}

namespace vorel::ui {

// The pack keys of section UNDO (the button's text is config::pack::undo::Button).
using UndoKey = config::pack::undo::Key;

std::string UndoText(const config::LanguagePack& pack, UndoKey key);

// What an undo did to each file, in a text the user can select and copy.
class UndoOutcomeList : public QDialog {
  Q_OBJECT
 public:
  static constexpr int TextControl = 10851, CloseControl = 10852;

  UndoOutcomeList(const config::LanguagePack& pack, QWidget* parent);
  void Show(const std::string& summary, const jobs::UndoOutcome& outcome);
  QPlainTextEdit* Text() const { return text_; }

 private:
  const config::LanguagePack& pack_;
  QLabel* summary_;
  QPlainTextEdit* text_;
  QPushButton* close_;
};

class UndoController : public QObject {
  Q_OBJECT
 public:
  static constexpr int ButtonControl = config::control::undo::Button;

  // The button goes into `statusBar`'s row, before its last widget; the
  // shortcut is an action of `window`. `message` is the status bar's text.
  // The undo writes as `writes` says at the time, with `journal`; `cache`
  // forgets the files an undo puts back.
  UndoController(const config::LanguagePack& pack, QWidget& window, QWidget& statusBar,
                 QLabel& message, const tags::TagWriteOptions& writes, jobs::TagCache& cache,
                 platform::Journal& journal);

  void ApplyPack();
  // While a run goes, nothing is undone.
  void SetBusy(bool busy);
  // Undoes the newest run of the record and shows what became of each file.
  void Undo();
  // At a run's end: says so when the run cannot be undone.
  void ShowRecorded(const jobs::UndoSaved& undo);

  QPushButton* Button() const { return button_; }
  QAction* Action() const { return action_; }
  UndoOutcomeList* Outcome() const { return outcome_; }

 signals:
  // Files were put back: the list and the pages show them again.
  void undone();

 private:
  void SetMessage(const std::string& text);

  const config::LanguagePack& pack_;
  QLabel& message_;
  const tags::TagWriteOptions& writes_;
  jobs::TagCache& cache_;
  platform::Journal& journal_;
  QPushButton* button_;
  QAction* action_;
  UndoOutcomeList* outcome_;
  bool busy_ = false;
};

}  // namespace vorel::ui

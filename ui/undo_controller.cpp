// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/undo_controller.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "config/language_pack.h"
#include "platform/undo_store.h"
#include "ui/qt_text.h"
#include "ui/status_texts.h"

namespace vorel::ui {
namespace {

// Undoes a recorded run from a status bar button or Ctrl+Z and tells the user what became of each
// file. Undo calls the job, counts the outcomes by kind, puts a one-line summary in the status
// message and opens a list with a line per file, then emits undone. The texts come from the
// language pack, with English ones handed over as the fallback. While busy is set, neither the
// button nor the key starts an undo.
constexpr std::string_view Section = config::pack::undo::Section;

// The numeric value of each UndoKey is also its number in the pack's section, so renumbering the
// enum would fetch the wrong texts. Texts with %1 are completed through QString::arg, and a
// translation needs the marker too or the count or reason is not shown.
constexpr std::pair<UndoKey, std::string_view> EnglishTexts[] = {
    {UndoKey::Tip, "Undo the last run (Ctrl+Z)"},
    {UndoKey::NothingToUndo, "Nothing to undo"},
    {UndoKey::PutBackCount, "Undo: %1 files put back"},
    {UndoKey::LeftAloneCount, "%1 left alone"},
    {UndoKey::FailedCount, "%1 failed"},
    {UndoKey::PutBack, "put back"},
    {UndoKey::LeftAlone, "left alone"},
    {UndoKey::Failed, "failed"},
    {UndoKey::AlreadyBack, "already as before"},
    {UndoKey::NotRecorded, "this run cannot be undone: %1"},
    {UndoKey::FilesNotRecorded, "%1 files of this run cannot be undone"},
    {UndoKey::Caption, "Undo"},
    {UndoKey::Close, "Close"},
    {UndoKey::RecordUnreadable, "Nothing was undone: %1"},
    {UndoKey::RunKept, "the run stays, to be undone again"},
};

// Gives the widget its number twice: id 12 becomes the object name "c12" and the property
// controlId 12.
void Number(QWidget* w, int id) {
  w->setObjectName(QStringLiteral("c%1").arg(id));
  w->setProperty("controlId", id);
}

QString Counted(const config::LanguagePack& pack, UndoKey key, std::size_t count) {
  return ToQt(UndoText(pack, key)).arg(count);
}

}  // namespace

// A key that is missing from EnglishTexts yields an empty text without asking the pack, so a new
// UndoKey needs an entry there.
std::string UndoText(const config::LanguagePack& pack, UndoKey key) {
  for (const auto& [k, text] : EnglishTexts) {
    if (k == key) return pack.LookupPackTextOr(Section, static_cast<int>(key), text);
  }
  return {};
}

// Builds the widgets without their texts; Show sets the caption, the button text and the summary
// each time, so a call picks up what the pack gives then.
UndoOutcomeList::UndoOutcomeList(const config::LanguagePack& pack, QWidget* parent)
    : QDialog(parent), pack_(pack) {
  summary_ = new QLabel(this);
  summary_->setWordWrap(true);
  text_ = new QPlainTextEdit(this);
  Number(text_, TextControl);
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  close_ = new QPushButton(this);
  Number(close_, CloseControl);
  connect(close_, &QPushButton::clicked, this, &QDialog::close);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addWidget(text_, 1);
  layout->addLayout(buttons);
  summary_->setBuddy(text_);
  resize(560, 320);
}

// Reuses the one window: the lines of an earlier undo are replaced. show() does not block, so the
// caller carries on while the list is open.
void UndoOutcomeList::Show(const std::string& summary, const jobs::UndoOutcome& outcome) {
  setWindowTitle(ToQt(UndoText(pack_, UndoKey::Caption)));
  close_->setText(ToQt(UndoText(pack_, UndoKey::Close)));
  summary_->setText(ToQt(summary));
  text_->setAccessibleName(ToQt(UndoText(pack_, UndoKey::Caption)));
  QString lines;
  for (const jobs::UndoFileOutcome& file : outcome.files) {
    using Kind = jobs::UndoFileOutcome::Kind;
    // The last branch takes Failed and would also take any kind added later.
    const UndoKey key = file.kind == Kind::PutBack     ? UndoKey::PutBack
                        : file.kind == Kind::AlreadyBack ? UndoKey::AlreadyBack
                        : file.kind == Kind::LeftAlone   ? UndoKey::LeftAlone
                                                         : UndoKey::Failed;
    QString line = ToQt(UndoText(pack_, key)) + QStringLiteral(": ") + FileNameToQt(file.path);
    // A line grows by the parts that are present, for example "put back: old path → new path:
    // reason".
    if (!file.putBackAs.empty()) line += QStringLiteral(" \u2192 ") + FileNameToQt(file.putBackAs);
    if (!file.why.empty()) line += QStringLiteral(": ") + ToQt(ReasonText(pack_, file.why));
    lines += line + QLatin1Char('\n');
  }
  text_->setPlainText(lines);
  show();
  raise();
}

UndoController::UndoController(const config::LanguagePack& pack, QWidget& window,
                               QWidget& statusBar, QLabel& message,
                               const tags::TagWriteOptions& writes, jobs::TagCache& cache,
                               platform::Journal& journal)
    : QObject(&window),
      pack_(pack),
      message_(message),
      writes_(writes),
      cache_(cache),
      journal_(journal) {
  button_ = new QPushButton(&statusBar);
  Number(button_, ButtonControl);
  // In a dialog, Enter can press an auto-default button, and a click here starts an undo at once.
  button_->setAutoDefault(false);
  // Goes in before the last item of the row: with 3 items the index is 2. An empty row gives -1,
  // which max turns into 0.
  if (auto* row = qobject_cast<QBoxLayout*>(statusBar.layout())) {
    row->insertWidget(std::max(0, row->count() - 1), button_);
  }
  connect(button_, &QPushButton::clicked, this, &UndoController::Undo);
  action_ = new QAction(&window);
  action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  action_->setShortcutContext(Qt::WindowShortcut);
  connect(action_, &QAction::triggered, this, &UndoController::Undo);
  window.addAction(action_);
  outcome_ = new UndoOutcomeList(pack_, &window);
  // The list of what an undo did takes the key too: the next undo goes on.
  outcome_->addAction(action_);
  ApplyPack();
}

// The button has no mnemonic of its own: it stands beside every page, and
// each letter of its name is taken on some page; Control+Z is its key.
void UndoController::ApplyPack() {
  button_->setText(ToQt(pack_.LookupPackTextOr(config::pack::undo::Button, "Undo")));
  button_->setToolTip(ToQt(UndoText(pack_, UndoKey::Tip)));
  button_->setAccessibleName(ToQt(UndoText(pack_, UndoKey::Caption)));
}

// The action is shared with the outcome list, so disabling it stops the key in both windows.
void UndoController::SetBusy(bool busy) {
  busy_ = busy;
  button_->setEnabled(!busy);
  action_->setEnabled(!busy);
}

void UndoController::SetMessage(const std::string& text) { message_.setText(ToQt(text)); }

void UndoController::Undo() {
  // Also covers a direct call, which the disabled button and action would not stop.
  if (busy_) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Result<jobs::UndoOutcome> result =
      jobs::UndoRun(platform::UndoFolder(), writes_, journal_, cache_);
  // Restored before any branch, as override cursors stack and the error path returns early.
  QApplication::restoreOverrideCursor();
  if (!result) {
    // An empty record is no failure: there is simply nothing to undo.
    Result<std::vector<jobs::UndoRunInfo>> runs = jobs::ListUndoRuns(platform::UndoFolder());
    // If listing the runs fails as well, the message gives the reason of the undo, not that of the
    // listing.
    if (runs && runs->empty()) {
      SetMessage(UndoText(pack_, UndoKey::NothingToUndo));
    } else {
      SetMessage(FromQt(ToQt(UndoText(pack_, UndoKey::RecordUnreadable))
                            .arg(ToQt(ReasonText(pack_, result.error())))));
    }
    return;
  }
  std::size_t back = 0, left = 0, failed = 0;
  for (const jobs::UndoFileOutcome& file : result->files) {
    using Kind = jobs::UndoFileOutcome::Kind;
    // A file that was already as before counts as put back in the summary, though the list names
    // it separately.
    if (file.kind == Kind::PutBack || file.kind == Kind::AlreadyBack) ++back;
    if (file.kind == Kind::LeftAlone) ++left;
    if (file.kind == Kind::Failed) ++failed;
  }
  // With 2 put back, 1 already back, 1 left alone and 2 failed, the English text reads "Undo: 3
  // files put back, 1 left alone, 2 failed". If the run was not removed, "; the run stays, to be
  // undone again" follows.
  QString summary = Counted(pack_, UndoKey::PutBackCount, back);
  if (left > 0) summary += QStringLiteral(", ") + Counted(pack_, UndoKey::LeftAloneCount, left);
  if (failed > 0) {
    summary += QStringLiteral(", ") + Counted(pack_, UndoKey::FailedCount, failed);
    if (!result->removed) summary += QStringLiteral("; ") + ToQt(UndoText(pack_, UndoKey::RunKept));
  }
  SetMessage(FromQt(summary));
  outcome_->Show(FromQt(summary), *result);
  // Emitted even when some files failed, but not when UndoRun itself returned an error.
  emit undone();
}

// Adds to the message already shown, so the run's own message must be set first. A reason for the
// whole run takes precedence over the count of single files, and with neither the message stays as
// it is.
void UndoController::ShowRecorded(const jobs::UndoSaved& undo) {
  QString note;
  if (!undo.why.empty()) {
    note = ToQt(UndoText(pack_, UndoKey::NotRecorded)).arg(ToQt(ReasonText(pack_, undo.why)));
  } else if (!undo.notRecorded.empty()) {
    note = Counted(pack_, UndoKey::FilesNotRecorded, undo.notRecorded.size());
  }
  if (note.isEmpty()) return;
  const QString shown = message_.text();
  message_.setText(shown.isEmpty() ? note : shown + QStringLiteral(" \u2014 ") + note);
}

}  // namespace vorel::ui

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/status_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextOption>
#include <QVBoxLayout>

#include "config/language_pack.h"
#include "jobs/job_options.h"
#include "ui/qt_text.h"
#include "ui/status_texts.h"

namespace vorel::ui {
namespace {

// Shows in one line what a run or a listing did, and keeps a run's failures behind a button that
// opens them as a list. File reports are folded into a RunSummary; ShowRun copies its failures and
// builds the message, and the button hands that copy to the failure list. The cancel button only
// emits a signal, so stopping the work is up to whoever is connected to it. The pack is held by
// reference and must outlive both widgets. The bar's buttons keep their texts until ApplyPack runs
// again.
void Number(QWidget* w, int id) {
  w->setObjectName(QStringLiteral("c%1").arg(id));
  w->setProperty("controlId", id);
}

// The text holds %1 where the count goes: "%1 failed" with a count of 3 gives "3 failed".
QString Counted(const config::LanguagePack& pack, StatusKey key, std::size_t count) {
  return ToQt(StatusText(pack, key)).arg(count);
}

// The renaming kinds say "renamed", the others "written".
bool Renames(jobs::BatchJobKind kind) { return jobs::FactsOf(kind).renames; }

}  // namespace

// Changed and unchanged files are only counted; a failed one keeps its path and reason for the
// list. The kind and the two flags are not touched here and have to be set by whoever owns the
// summary.
void RunSummary::Add(const jobs::FileReport& report) {
  switch (report.result.outcome) {
    case jobs::StepOutcome::Changed: ++changed; break;
    case jobs::StepOutcome::Unchanged: ++unchanged; break;
    case jobs::StepOutcome::Failed: failures.push_back({report.path, report.result.why}); break;
  }
}

// ------------------------------------------------------------ failure list

FailureList::FailureList(const config::LanguagePack& pack, QWidget* parent)
    : QDialog(parent), pack_(pack) {
  text_ = new QPlainTextEdit(this);
  text_->setReadOnly(true);
  // A long path wraps, so that the reason behind it shows.
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  copy_ = new QPushButton(this);
  close_ = new QPushButton(this);
  Number(text_, TextControl);
  Number(copy_, CopyControl);
  Number(close_, CloseControl);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(copy_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_, 1);
  layout->addLayout(buttons);
  // Copies the whole text whatever is selected; a selection alone is copied with the text field's
  // own shortcut.
  connect(copy_, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(text_->toPlainText()); });
  // Accepting hides the dialog without deleting it, so the same object can be shown again for a
  // later run.
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  resize(720, 320);
}

// Caption and buttons are read from the pack at each call, so a pack read since the last one takes
// effect without a call of its own. The old text is replaced whole.
void FailureList::Show(const std::vector<RunSummary::Failure>& failures) {
  setWindowTitle(ToQt(StatusText(pack_, StatusKey::FailuresCaption)));
  copy_->setText(ToQt(StatusText(pack_, StatusKey::CopyButton)));
  close_->setText(ToQt(StatusText(pack_, StatusKey::CloseButton)));
  QStringList lines;
  for (const RunSummary::Failure& f : failures) {
    lines << FileNameToQt(f.path) + QStringLiteral(": ") + ToQt(ReasonText(pack_, f.why));
  }
  text_->setPlainText(lines.join(QLatin1Char('\n')));
  // The dialog is not modal, so the main window stays usable beside it. If the list is already
  // open, show does nothing, and the two calls after it bring it to the front.
  show();
  raise();
  activateWindow();
}

// ------------------------------------------------------------ status bar

StatusBar::StatusBar(const config::LanguagePack& pack, QWidget* parent)
    : QWidget(parent), pack_(pack) {
  message_ = new QLabel(this);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  failuresButton_ = new QPushButton(this);
  cancel_ = new QPushButton(this);
  Number(message_, MessageControl);
  Number(failuresButton_, FailuresControl);
  Number(cancel_, CancelControl);
  // Both buttons start hidden: ShowRun shows this one when there are failures, ShowBusy the other
  // while work is going on.
  failuresButton_->hide();
  cancel_->hide();
  failureList_ = new FailureList(pack_, this);
  failureList_->setWindowFlag(Qt::Window);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(message_, 1);
  layout->addWidget(failuresButton_);
  layout->addWidget(cancel_);
  // The failures are read at the click, not when the connection is made, so the list is the one of
  // the last run shown.
  connect(failuresButton_, &QPushButton::clicked, this, [this] { failureList_->Show(failures_); });
  connect(cancel_, &QPushButton::clicked, this, &StatusBar::cancelRequested);
  ApplyPack();
}

// Runs once from the constructor and again after a pack is read. The message on show is left as it
// is until the next one replaces it.
void StatusBar::ApplyPack() {
  failuresButton_->setText(ToQt(StatusText(pack_, StatusKey::FailuresButton)));
  // The cancel button says what Escape does; its text is the list's own
  // cancellation word.
  cancel_->setText(ToQt(StatusText(pack_, StatusKey::CancelButton)));
}

std::string StatusBar::MessageText() const { return FromQt(message_->text()); }

void StatusBar::SetMessage(const std::string& text) { message_->setText(ToQt(text)); }

void StatusBar::ShowRun(const RunSummary& run) {
  // Copied, because the button can be clicked long after the caller's summary is gone. A run
  // without failures empties the copy and hides the button.
  failures_ = run.failures;
  failuresButton_->setVisible(!failures_.empty());
  // Leaves before the counts, which would otherwise say that 0 files were written.
  if (run.nothingSelected) {
    SetMessage(StatusText(pack_, StatusKey::NothingSelected));
    return;
  }
  QStringList parts;
  // The first part appears even for a count of 0, the later ones only when they apply. In English,
  // 12 changed, 0 unchanged and 1 failure of a writing job give "12 files written, 1 failed".
  parts << Counted(pack_, Renames(run.kind) ? StatusKey::Renamed : StatusKey::Written, run.changed);
  if (run.unchanged > 0) parts << Counted(pack_, StatusKey::Unchanged, run.unchanged);
  if (!run.failures.empty()) parts << Counted(pack_, StatusKey::Failed, run.failures.size());
  if (run.stopped) parts << ToQt(StatusText(pack_, StatusKey::Cancelled));
  message_->setText(parts.join(QStringLiteral(", ")));
}

void StatusBar::ShowBusy(bool busy) { cancel_->setVisible(busy); }

void StatusBar::ShowListing(std::size_t filesSoFar) {
  // Only the button goes; the copied failures stay, but the button comes back no earlier than the
  // next ShowRun with failures.
  failuresButton_->hide();
  message_->setText(Counted(pack_, StatusKey::Listing, filesSoFar));
}

void StatusBar::ShowListed(std::size_t files) {
  message_->setText(Counted(pack_, StatusKey::Listed, files));
}

void StatusBar::ShowListingCancelled() {
  SetMessage(StatusText(pack_, StatusKey::ListingCancelled));
}

void StatusBar::ShowListingFailed(const Error& why) {
  message_->setText(ToQt(StatusText(pack_, StatusKey::ListingFailed)).arg(ToQt(ReasonText(pack_, why))));
}

}  // namespace vorel::ui

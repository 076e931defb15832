// SPDX-License-Identifier: GPL-3.0-or-later
// The operations panel of the main window: the tabs and ActivePage, select
// all, deselect all, "Все файлы", the execute button with the jobs it
// starts and the lock rule of the field controls.

#include "ui/operations_panel.h"

#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <ctime>
#include <memory>

#include "config/settings_store.h"
#include "jobs/job_options.h"
#include "ui/file_selection.h"
#include "ui/page_names_list.h"
#include "ui/page_rename.h"
#include "ui/page_settings.h"
#include "ui/page_tag_editor.h"
#include "ui/page_tags_from_names.h"
#include "ui/start_up.h"
#include "ui/status_bar.h"
#include "ui/tag_editor_controller.h"
#include "ui/window_reading.h"

namespace vorel::ui {

namespace {

Page* MakeProgramPage(int dialogId, PageHost& host, QWidget* parent) {
  switch (dialogId) {
    case 103: return new TagEditorPage(host, parent);
    case 104: return new RenamePage(host, parent);
    case 105: return new TagsFromNamesPage(host, parent);
    case 106: return new NamesListPage(host, parent);
    default: return new SettingsPage(host, parent);
  }
}

}  // namespace

// What a run on the panel's runner reports: progress and the end action go
// back to the window thread as queued calls; nothing but the window thread
// touches a widget. The window takes input again when the runner says the
// job has ended, behind everything posted here.
class OperationsPanel::WorkerProgress : public jobs::BatchProgress {
 public:
  WorkerProgress(OperationsPanel* panel, JobRunner::Context& job, jobs::BatchJobKind kind)
      : panel_(panel), job_(job) {
    run_.kind = kind;
  }

  void SetProgressRange(std::uint32_t upper) override {
    Post([upper](OperationsPanel* p) { p->SetProgressRange(upper); });
  }
  // The bar shows the latest position (the runner's progressed()).
  void SetProgressPosition(std::uint32_t position) override { job_.Progress(position); }
  void FileProcessed(const jobs::FileReport& report) override { run_.Add(report); }
  bool StopRequested() override { return job_.StopRequested(); }
  void EndAction(jobs::EndAction action) {
    if (action == jobs::EndAction::None) return;
    Post([action](OperationsPanel* p) { p->CarryOutEndAction(action); });
  }
  // What the run did goes to the window after its end action.
  void Finish(const jobs::BatchRun& run) {
    run_.stopped = run.stopped;
    run_.nothingSelected = run.selectedEntries == 0;
    Post([summary = std::move(run_)](OperationsPanel* p) { emit p->runEnded(summary); });
    Post([undo = run.undo](OperationsPanel* p) { emit p->undoRecorded(undo); });
  }

 private:
  template <class F>
  void Post(F call) {
    job_.Post([panel = panel_, call = std::move(call)] { call(panel); });
  }

  OperationsPanel* panel_;
  JobRunner::Context& job_;
  RunSummary run_;
};

OperationsPanel::OperationsPanel(config::SettingsStore& settings, const config::LanguagePack& pack,
                                 const FileSelection& files, WindowReading& reading,
                                 platform::Journal& journal,
                                 PageFactory makePage, QWidget* parent)
    : Dialog(102, parent),
      settings_(settings),
      tagWrites_(TagWriteOptionsOf(settings)),
      nameRules_(NameRulesOf(settings)),
      reading_(reading),
      journal_(journal),
      pack_(pack),
      files_(files) {
  if (!makePage) makePage = MakeProgramPage;
  MakePages(makePage);
  PlacePagesInPane();
  ConnectControls();
}

void OperationsPanel::MakePages(const PageFactory& makePage) {
  // The five pages, which the tab control owns.
  QTabWidget* tabs = Tabs();
  for (int i = 0; i < 5; ++i) {
    Page* page = makePage(103 + i, *this, tabs);
    tabs->addTab(page, QString());
    pages_[static_cast<std::size_t>(i)] = page;
  }
}

void OperationsPanel::PlacePagesInPane() {
  // The pages stand inside the tab control's pane where the template puts
  // them: 2 units from its sides and bottom, 16 below its top.
  QTabWidget* tabs = Tabs();
  const int frame = tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tabs);
  const int bar = tabs->tabBar()->sizeHint().height();
  const QRect pane = templateRect(ids::operations::Tabs);
  const QRect page = duRect(2, 38, 376, 211);
  if (auto* stack = tabs->findChild<QStackedWidget*>()) {
    stack->setContentsMargins(std::max(0, page.left() - pane.left() - frame),
                              std::max(0, page.top() - pane.top() - bar - frame),
                              std::max(0, pane.right() - page.right() - frame),
                              std::max(0, pane.bottom() - page.bottom() - frame));
  }
}

// The panel's buttons, the page tabs and the job runner's reports.
void OperationsPanel::ConnectControls() {
  connect(controlAs<QPushButton>(ids::operations::SelectAll), &QPushButton::clicked, this,
          [this] { emit selectAllClicked(); });
  connect(controlAs<QPushButton>(ids::operations::DeselectAll), &QPushButton::clicked, this,
          [this] { emit deselectAllClicked(); });
  connect(controlAs<QPushButton>(ids::operations::AllFiles), &QPushButton::toggled, this,
          [this](bool pressed) { emit allFilesToggled(pressed); });
  connect(controlAs<QPushButton>(ids::operations::AllFiles), &QPushButton::clicked, this, [this] {
    (void)settings_.WriteBool(config::keys::ExecAll, isChecked(ids::operations::AllFiles));
    emit allFilesClicked();
  });
  connect(controlAs<QPushButton>(ids::operations::Execute), &QPushButton::clicked, this,
          [this] { StartJob(); });
  connect(Tabs(), &QTabWidget::currentChanged, this, [this](int index) { SwitchPage(index); });
  connect(&runner_, &JobRunner::busyChanged, this, &OperationsPanel::busyChanged);
  connect(&runner_, &JobRunner::progressed, this,
          [this](quint64 done) { SetProgressPosition(static_cast<std::uint32_t>(done)); });
}

OperationsPanel::~OperationsPanel() {
  // The tab control reports its pages going while it is taken down.
  Tabs()->disconnect(this);
}

QProgressBar* OperationsPanel::Progress() const { return controlAs<QProgressBar>(ids::operations::Progress); }
QTabWidget* OperationsPanel::Tabs() const { return controlAs<QTabWidget>(ids::operations::Tabs); }

const jobs::FileList& OperationsPanel::Files() const { return files_.Files(); }
const std::optional<std::string>& OperationsPanel::FocusedFile() const { return files_.FocusedFile(); }
std::size_t OperationsPanel::SelectedFileCount() const { return files_.SelectedFileCount(); }
std::uint64_t OperationsPanel::SelectionGeneration() const { return files_.SelectionGeneration(); }
std::shared_ptr<const std::vector<std::string>> OperationsPanel::EntryPaths() const {
  return files_.EntryPaths();
}

jobs::TagReading OperationsPanel::Reading() { return reading_.Reading(); }

void OperationsPanel::SetReadOptions(const tags::ReadOptions& options) {
  reading_.SetOptions(options);
}

std::vector<std::uint32_t> OperationsPanel::SelectedFilePicks() const {
  const jobs::FileList& list = files_.Files();
  std::vector<std::uint32_t> picks;
  picks.reserve(files_.SelectedFileCount());
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    const jobs::FileListEntry& entry = list.entries[i];
    if (entry.selected && entry.kind == jobs::KindFile) picks.push_back(static_cast<std::uint32_t>(i));
  }
  return picks;
}

// ------------------------------------------------------------ start-up

void OperationsPanel::ShowIcons() {
  // Icons 40 to 43, one beside each button.
  const ControlId buttons[] = {ids::operations::SelectAll, ids::operations::DeselectAll, ids::operations::AllFiles,
                               ids::operations::Execute};
  for (int i = 0; i < 4; ++i) {
    addIconBeside(buttons[i], BundledIcon(QStringLiteral(":/icons/ico%1.png").arg(40 + i)));
  }
  repaint();
}

void OperationsPanel::SetAllFilesPressed(bool pressed) {
  {
    QSignalBlocker block(control(ids::operations::AllFiles));
    setChecked(ids::operations::AllFiles, pressed);
  }
  emit allFilesToggled(isChecked(ids::operations::AllFiles));
}

void OperationsPanel::GiveStartValues() {
  if (auto* rename = qobject_cast<RenamePage*>(pages_[1])) rename->GiveStartValues(settings_);
  if (auto* fromNames = qobject_cast<TagsFromNamesPage*>(pages_[2])) fromNames->GiveStartValues(settings_);
  if (auto* names = qobject_cast<NamesListPage*>(pages_[3])) names->GiveStartValues(settings_);
  if (auto* editor = qobject_cast<TagEditorPage*>(pages_[0])) editor->GiveStartValues(settings_);
  if (auto* integration = qobject_cast<SettingsPage*>(pages_[4])) {
    integration->Controller().GiveStartValues();
  }
}

// ------------------------------------------------------------ tabs

void OperationsPanel::SwitchPage(int index) {
  if (index < 0 || index > 4 || index == activePage_) return;
  activePage_ = index;
  Page* page = pages_[static_cast<std::size_t>(index)];
  if (index <= 2) page->FollowFocusedFile();
  page->FollowSelectedFiles();
  if (index == 0 || index == 2) UpdateFieldEnabling();
}

// ------------------------------------------------------------ the selection's reactions

void OperationsPanel::FollowSelection(bool focusChanged, bool fileShown) {
  if (activePage_ == 1) {
    // The preview holds every selected file, deselections included.
    if (previewGeneration_ != files_.SelectionGeneration()) pages_[1]->FollowFocusedFile();
  } else if (activePage_ <= 2) {
    pages_[static_cast<std::size_t>(activePage_)]->FollowSelection(focusChanged, fileShown);
  }
  pages_[static_cast<std::size_t>(activePage_)]->FollowSelectedFiles();
}

void OperationsPanel::FolderChanged() {
  for (Page* page : pages_) page->FolderChanged();
}

void OperationsPanel::ClearFileFields() {
  SetProgress(0);
  pages_[static_cast<std::size_t>(activePage_)]->ClearFileFields();
}

void OperationsPanel::SelectedFilesChanged() {
  if (activePage_ == 0 || activePage_ == 2) UpdateFieldEnabling();
}

void OperationsPanel::ShowListing(bool running) {
  if (running) {
    progressMaximum_ = Progress()->maximum();
    Progress()->setRange(0, 0);
  } else {
    Progress()->setRange(0, progressMaximum_);
    Progress()->setValue(0);
  }
}

// ------------------------------------------------------------ lock rule

void OperationsPanel::EnableFieldByCheck(Dialog& page, ControlId check, ControlId field) {
  page.setEnabled(field, page.isChecked(check) || files_.SelectedFileCount() < 2);
}

void OperationsPanel::UpdateFieldEnabling() {
  Page* page = pages_[static_cast<std::size_t>(activePage_)];
  if (!page->LocksEnableFields()) return;
  for (const auto& [check, field] : page->LockPairs()) EnableFieldByCheck(*page, check, field);
}

void OperationsPanel::SetProgress(int position) { Progress()->setValue(position); }

// ------------------------------------------------------------ jobs

void OperationsPanel::StartJob() {
  if (!isEnabled() || JobRunning()) return;
  Page* page = pages_[static_cast<std::size_t>(activePage_)];
  if (auto* rename = qobject_cast<RenamePage*>(page)) {
    // The rename applies what the preview shows; a preview made for
    // another list or selection is made again first.
    if (previewGeneration_ != files_.SelectionGeneration()) RefreshRenamePreview();
    StartRenameJob(rename->PreviewRows());
    return;
  }
  // A tag is removed only after the user said yes.
  if (auto* editor = qobject_cast<TagEditorPage*>(page); editor && !editor->Controller().ConfirmTagRemoval()) {
    return;
  }
  if (std::optional<jobs::JobOptions> job = page->ExecuteJob()) StartThreadJob(jobs::MakeBatchJob(std::move(*job)));
}

void OperationsPanel::RunDirectJob(jobs::JobOptions job) {
  if (JobRunning()) return;
  StartThreadJob(jobs::MakeBatchJob(std::move(job)));
}

void OperationsPanel::RunTagEditForm(jobs::TagEditForm form) {
  if (!isEnabled() || JobRunning()) return;
  RunOnWindowThread(jobs::MakeBatchJob(jobs::WriteTagsJob{std::move(form)}));
}

void OperationsPanel::RunOnWindowThread(jobs::BatchJob job) {
  runningKind_ = jobs::KindOf(job.options);
  RunSummary summary;
  summary.kind = runningKind_;
  directRun_ = &summary;
  emit busyChanged(true);
  const jobs::BatchRun run = jobs::RunBatchJob(job, files_.Files(), *this, Reading(), Writes());
  summary.nothingSelected = run.selectedEntries == 0;
  CarryOutEndAction(run.endAction);
  emit runEnded(summary);
  emit undoRecorded(run.undo);
  directRun_ = nullptr;
  emit busyChanged(false);
}

tags::TagWriteContext OperationsPanel::Writes() const {
  return {tagWrites_, &journal_};
}

void OperationsPanel::FileProcessed(const jobs::FileReport& report) {
  if (directRun_) directRun_->Add(report);
}

void OperationsPanel::CancelRun() { runner_.Cancel(); }

void OperationsPanel::StartThreadJob(jobs::BatchJob job) {
  // The worker gets copies of the list and the options, taken here on the
  // window thread.
  const jobs::BatchJobKind kind = jobs::KindOf(job.options);
  StartWorker(kind, [job = std::move(job), files = files_.Files(),
                     reading = Reading(), writes = Writes()](WorkerProgress& progress) {
    const jobs::BatchRun run = jobs::RunBatchJob(job, files, progress, reading, writes);
    progress.EndAction(run.endAction);
    progress.Finish(run);
  });
}

void OperationsPanel::StartRenameJob(jobs::RenamePreviewRows rows) {
  StartWorker(jobs::BatchJobKind::ApplyRename,
              [rows = std::move(rows), files = files_.Files(),
               reading = Reading(), writes = Writes()](WorkerProgress& progress) {
    // The rows the table made stay as they were shown; the others are made
    // here, every 64th reported to the progress bar.
    progress.SetProgressRange(
        static_cast<std::uint32_t>(std::min<std::size_t>(rows.Size(), UINT32_MAX)));
    const jobs::RenamePreviewList all = rows.All([&progress](std::size_t done) {
      if (done % 64 == 0) progress.SetProgressPosition(static_cast<std::uint32_t>(done));
    });
    // Each name is checked again by the rules the preview was made with.
    const jobs::ApplyRenameJob apply{&all, rows.Options().nameRules};
    const jobs::BatchRun run =
        jobs::RunBatchJob(jobs::MakeBatchJob(apply), files, progress, reading, writes);
    progress.EndAction(run.endAction);
    progress.Finish(run);
  });
}

void OperationsPanel::StartWorker(jobs::BatchJobKind kind, std::function<void(WorkerProgress&)> work) {
  // Refused only while a run goes, which the callers have ruled out; a
  // thread that cannot start runs nothing, and the window keeps its input.
  if (runner_.Busy()) return;
  runningKind_ = kind;
  (void)runner_.Start([this, kind, work = std::move(work)](JobRunner::Context& job) {
    WorkerProgress progress(this, job, kind);
    work(progress);
  });
}

jobs::RenameOptions OperationsPanel::RenameOptionsShown() const {
  jobs::RenameOptions options;
  if (auto* page = qobject_cast<RenamePage*>(pages_[1])) options = page->Options();
  options.nameRules = nameRules_;
  return options;
}

void OperationsPanel::SetProgressRange(std::uint32_t upper) {
  Progress()->setRange(0, static_cast<int>(std::min<std::uint32_t>(upper, INT32_MAX)));
}

void OperationsPanel::SetProgressPosition(std::uint32_t position) {
  Progress()->setValue(static_cast<int>(std::min<std::uint32_t>(position, INT32_MAX)));
}

void OperationsPanel::CarryOutEndAction(jobs::EndAction action) {
  switch (action) {
    case jobs::EndAction::ShowFocusedFile:
      pages_[0]->JobEnded(runningKind_);
      break;
    case jobs::EndAction::RefreshFileListAndPreview:
      emit fileListToRefresh();
      RefreshRenamePreview();
      break;
    case jobs::EndAction::RefreshTagsFromNamePreview:
      pages_[2]->JobEnded(runningKind_);
      break;
    case jobs::EndAction::None:
      break;
  }
}

void OperationsPanel::RefreshRenamePreview() {
  const jobs::FileList& list = files_.Files();
  auto* page = qobject_cast<RenamePage*>(pages_[1]);
  if (!page) {
    // Another page in its place: the whole preview is made at once.
    (void)jobs::RefreshRenamePreview(list, RenameOptionsShown(),
                                     static_cast<std::uint32_t>(std::time(nullptr)), previewRows_,
                                     *this, Reading());
    previewGeneration_ = files_.SelectionGeneration();
    return;
  }
  // The table makes the rows it shows; here only the files and the options
  // are handed over, and the random order drawn as the preview run draws it.
  const jobs::RenameOptions options = RenameOptionsShown();
  jobs::RandomOrder order;
  if (options.random) {
    const std::size_t selected = jobs::SelectedEntryCount(list);
    if (selected > 0)
      order = jobs::DrawRandomOrder(static_cast<std::uint32_t>(selected),
                                    static_cast<std::uint32_t>(std::time(nullptr)));
  }
  if (previewGeneration_ == files_.SelectionGeneration()) {
    page->ShowPreviewOptions(options, std::move(order));
    return;
  }
  page->ShowPreviewFiles(files_.EntryPaths(), SelectedFilePicks(), options, std::move(order));
  previewGeneration_ = files_.SelectionGeneration();
}

}  // namespace vorel::ui

// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/job_options.h"

#include <optional>
#include <type_traits>

#include "jobs/batch_loop.h"
#include "jobs/undo_record.h"
#include "platform/folder_listing.h"
#include "platform/journal.h"
#include "platform/undo_store.h"

namespace vorel::jobs {
// Turns a job's options into a run over the selected files. RunBatchJob builds one BatchStep,
// picks the threaded or the sequential loop, and the loop calls the step for each file: operator()
// sets up that call's write context, Run checks the file name, and the Step overload for the job's
// type does the work. For jobs that change files, one UndoRecorder is shared: the step tells it of
// changes and renames, SettlingProgress settles each file just before its report, and the record
// is saved once the loop has returned.
BatchJobKind KindOf(const JobOptions& options) {
  return std::visit([](const auto& job) { return std::decay_t<decltype(job)>::Facts.kind; },
                    options);
}

bool ShowsProgress(BatchJobKind kind) { return FactsOf(kind).showsProgress; }

EndAction EndActionOf(BatchJobKind kind) { return FactsOf(kind).endAction; }

BatchJob MakeBatchJob(JobOptions options) {
  // Read before the options are moved into the job below.
  const bool showProgress = ShowsProgress(KindOf(options));
  return BatchJob{std::move(options), showProgress};
}

BatchStep::BatchStep(const JobOptions& options, std::size_t selectedEntries,
                     const TagReading& reading, const tags::TagWriteContext& writes)
    : options_(options), reading_(reading), kind_(KindOf(options)), writes_(writes) {
  if (const auto* preview = std::get_if<PreviewRenameJob>(&options_)) {
    // The count takes in selected folders and drives too, while file indexes count files only:
    // with 2 folders and 3 files the draw is over 5 and indexes 0 to 2 are used.
    if (preview->options.random)
      order_ = DrawRandomOrder(static_cast<std::uint32_t>(selectedEntries), preview->seed);
  } else if (const auto* fromList = std::get_if<RenameFromListJob>(&options_)) {
    // Line i + 1 for file i: the lines are found once, not by scanning the
    // text again for every file.
    nameLines_ = SplitNamesLines(fromList->names);
  }
}

// Gives the index of the path's row, or rows.size() when it has none; callers must check for that
// before indexing.
std::size_t BatchStep::FindRow(std::uint32_t fileIndex, const std::string& path) {
  const RenamePreviewList& rows = *std::get<ApplyRenameJob>(options_).rows;
  // Right while the selection is the one previewed. If A, B and C were previewed and B is then
  // deselected, C arrives as file 1, rows[1] is B's, and the lookup by path finds row 2.
  if (fileIndex < rows.size() && rows[fileIndex].path == path) return fileIndex;
  // Built at the first mismatch and kept for the rest of the run. No lock guards it, so this job's
  // steps must run one at a time.
  if (rowsByPath_.empty()) {
    for (std::size_t i = 0; i < rows.size(); ++i) rowsByPath_.emplace(rows[i].path, i);
  }
  auto it = rowsByPath_.find(path);
  return it == rowsByPath_.end() ? rows.size() : it->second;
}

StepResult BatchStep::operator()(const std::string& path, std::uint32_t fileIndex,
                                 platform::WriteBatch* batch) {
  // A copy for each call: the batch and the observer belong to this file alone, and steps on other
  // threads have their own.
  tags::TagWriteContext to = writes_;
  to.batch = batch;
  if (undo_ == nullptr) return Run(path, fileIndex, to);
  // The tag writers tell the recorder what they change.
  UndoRecorder::StepObserver observer(*undo_, fileIndex);
  to.observer = &observer;
  const StepResult result = Run(path, fileIndex, to);
  // Only a rename that took place is passed on; a failed step or an unchanged path leaves the
  // recorder's path alone.
  if (result.outcome == StepOutcome::Changed && !result.newPath.empty() && result.newPath != path)
    undo_->Renamed(path, result.newPath);
  return result;
}

StepResult BatchStep::Run(const std::string& path, std::uint32_t fileIndex,
                          const tags::TagWriteContext& to) {
  if (const auto* preview = std::get_if<PreviewRenameJob>(&options_)) {
    // Row i belongs to file i: the row is made whatever the file is.
    StepResult result = Step(*preview, path, fileIndex, to);
    // Checked after the row is made, so a refused file 1 still takes row 1 and file 2 keeps row 2,
    // which FindRow's first check counts on.
    if (!platform::IsAudioFileName(path)) return Failed(Error::Of(Error::Code::NotAudioFile));
    return result;
  }
  if (!platform::IsAudioFileName(path)) return Failed(Error::Of(Error::Code::NotAudioFile));
  return std::visit([&](const auto& job) { return Step(job, path, fileIndex, to); }, options_);
}

StepResult BatchStep::Step(const CopyV1ToV2Job&, const std::string& path, std::uint32_t,
                           const tags::TagWriteContext& to) {
  return CopyTagV1ToV2(path, reading_, to);
}

StepResult BatchStep::Step(const CopyV2ToV1Job&, const std::string& path, std::uint32_t,
                           const tags::TagWriteContext& to) {
  return CopyTagV2ToV1(path, reading_, to);
}

StepResult BatchStep::Step(const WriteTagsJob& job, const std::string& path,
                           std::uint32_t fileIndex, const tags::TagWriteContext& to) {
  if (!job.numbering) return ApplyTagEdits(path, job.form, reading_, to);
  const std::vector<std::uint32_t>& numbers = job.numbering->numbers;
  // 0 stands for no number, also past the end of the list: with numbers 1, 0, 2, files 0 and 2 get
  // 1 and 2, while files 1 and 3 are written with the form as it is.
  const std::uint32_t number = fileIndex < numbers.size() ? numbers[fileIndex] : 0;
  if (number == 0) return ApplyTagEdits(path, job.form, reading_, to);
  return ApplyTagEdits(path, NumberedForm(job.form, *job.numbering, number), reading_, to);
}

StepResult BatchStep::Step(const PreviewRenameJob& job, const std::string& path,
                           std::uint32_t fileIndex, const tags::TagWriteContext&) {
  return AddPreviewRow(path, fileIndex, job.options.random ? &order_ : nullptr, job.options,
                       reading_, *job.rows);
}

StepResult BatchStep::Step(const ApplyRenameJob& job, const std::string& path,
                           std::uint32_t fileIndex, const tags::TagWriteContext& to) {
  // Each selected file takes the row that was made for it: a row of a file
  // that is no longer selected renames nothing, and a file the preview did
  // not list is left alone.
  const std::size_t row = FindRow(fileIndex, path);
  // Only the journal is handed on, not the observer; the undo record learns of the rename from
  // operator(), through the result's newPath.
  return row < job.rows->size()
             ? ApplyPreviewRow(static_cast<std::uint32_t>(row), *job.rows, job.rules, to.journal)
             : Failed(Error::Of(Error::Code::NoPreviewRow));
}

StepResult BatchStep::Step(const TagsFromNamesJob& job, const std::string& path, std::uint32_t,
                           const tags::TagWriteContext& to) {
  return TagsFromName(path, &to, job.options, reading_);
}

StepResult BatchStep::Step(const RenameFromListJob& job, const std::string& path,
                           std::uint32_t fileIndex, const tags::TagWriteContext& to) {
  return ApplyNameLine(path, fileIndex, nameLines_, job.rules, to.journal);
}

namespace {

// Passes a run's progress on; a file reported has its final outcome, and
// the undo record takes the file as the run left it first.
class SettlingProgress final : public BatchProgress {
 public:
  SettlingProgress(BatchProgress& next, UndoRecorder* undo) : next_(next), undo_(undo) {}
  void SetProgressRange(std::uint32_t upper) override { next_.SetProgressRange(upper); }
  void SetProgressPosition(std::uint32_t position) override {
    next_.SetProgressPosition(position);
  }
  void FileProcessed(const FileReport& report) override {
    // Runs on the loop's calling thread, while in a threaded run other files' steps may be using
    // the same recorder.
    if (undo_ != nullptr) undo_->Settled(report.fileIndex);
    next_.FileProcessed(report);
  }
  bool StopRequested() override { return next_.StopRequested(); }

 private:
  BatchProgress& next_;
  UndoRecorder* undo_;
};

}  // namespace

BatchRun RunBatchJob(const BatchJob& job, const FileList& files, BatchProgress& progress,
                     const TagReading& reading, const tags::TagWriteContext& writes) {
  BatchStep step(job.options, SelectedEntryCount(files), reading, writes);
  std::optional<UndoRecorder> undo;
  if (step.ChangesFiles()) {
    undo.emplace(step.Kind());
    step.RecordUndo(&*undo);
  }
  SettlingProgress settling(progress, undo ? &*undo : nullptr);
  // Captures the step by reference, so that all threads share its prepared order and lines; both
  // loops finish their calls before they return.
  auto each = [&step](const std::string& path, std::uint32_t fileIndex,
                      platform::WriteBatch* batch) { return step(path, fileIndex, batch); };
  // The threaded loop builds its write batches on the journal, so without one even independent
  // steps run in sequence. The sequential loop is given no batch here: each write is carried out
  // at once.
  BatchRun run =
      step.Independent() && writes.journal != nullptr
          ? RunIndependentSteps(step.Kind(), job.showProgress, files, each, settling,
                                *writes.journal)
          : RunOverSelection(step.Kind(), job.showProgress, files, each, settling);
  // Reached after a stopped run as well, so the files done before the stop are still offered to
  // the record.
  if (undo) run.undo = undo->Save(platform::UndoFolder());
  return run;
}

BatchRun RefreshRenamePreview(const FileList& files, const RenameOptions& options,
                              std::uint32_t seed, RenamePreviewList& rows,
                              BatchProgress& progress, const TagReading& reading) {
  // The rows of an earlier preview go first, so that rows match file indexes from 0 again; with
  // nothing selected the list stays empty.
  rows.clear();
  // A preview writes nothing.
  return RunBatchJob(MakeBatchJob(PreviewRenameJob{options, seed, &rows}), files, progress,
                     reading, tags::TagWriteContext{});
}

}  // namespace vorel::jobs

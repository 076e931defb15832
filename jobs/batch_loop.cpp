// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/batch_loop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "platform/journal.h"
#include "tags/tag_v2.h"

namespace vorel::jobs {

namespace {

// Indexes into `paths` that name the same file, by device and inode, in
// list order; a path that cannot be examined is a group of its own (its
// step fails).
std::vector<std::vector<std::size_t>> GroupBySameFile(const std::vector<std::string>& paths) {
  std::vector<std::vector<std::size_t>> groups;
  std::map<std::pair<dev_t, ino_t>, std::size_t> byId;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    struct stat st {};
    if (::stat(paths[i].c_str(), &st) == 0) {
      auto [it, added] = byId.emplace(std::make_pair(st.st_dev, st.st_ino), groups.size());
      if (!added) {
        groups[it->second].push_back(i);
        continue;
      }
    }
    groups.push_back({i});
  }
  return groups;
}

// A step holds a few copies of its file's ID3v2 tag (as read, as planned,
// the journal's before and after bytes). Steps wait until the tags of the
// steps in flight leave room for theirs, so a batch of large covers takes a
// few times this much, however many threads run; a tag larger than the
// whole budget runs alone.
constexpr std::uint64_t TagBytesInFlight = std::uint64_t{128} << 20;

// The size of the ID3v2 tag at the start of the file, from its header; 0
// when there is none or the file cannot be read (the step then says why).
std::uint64_t TagBytesOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 0;
  std::array<unsigned char, 10> header{};
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                  ::pread(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
  ::close(fd);
  return ok ? tags::TagV2TotalSize(header, static_cast<std::uint64_t>(st.st_size)) : 0;
}

// A thread of a run gets this many files at least, so that a small batch
// still shares its syncs.
constexpr std::size_t MinFilesPerThread = 4;

// How often the calling thread asks for a stop while no file is done.
constexpr std::chrono::milliseconds StopPoll{20};

std::size_t WorkerCount(std::size_t pieces) {
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  return std::min<std::size_t>({pieces, hardware, MaxStepThreads});
}

}  // namespace

std::vector<std::thread> StartWorkers(std::size_t pieces, const std::function<void()>& work) {
  const std::size_t count = WorkerCount(pieces);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < count; ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  return threads;
}

namespace {

// One run of RunIndependentSteps: the files, what the threads share, and
// the parts of the run.
class IndependentRun {
 public:
  IndependentRun(BatchJobKind kind, bool showProgress, std::vector<std::string> paths,
                 const FileStep& step, BatchProgress& progress, platform::Journal& journal)
      : kind_(kind),
        showProgress_(showProgress),
        paths_(std::move(paths)),
        groups_(GroupBySameFile(paths_)),
        step_(step),
        progress_(progress),
        journal_(journal),
        results_(paths_.size()),
        finished_(paths_.size(), 0),
        caller_(std::this_thread::get_id()) {
    const std::size_t threadsWanted = (groups_.size() + MinFilesPerThread - 1) / MinFilesPerThread;
    threadCount_ = std::max<std::size_t>(1, WorkerCount(threadsWanted));
    runLength_ =
        std::clamp<std::size_t>((groups_.size() + threadCount_ - 1) / threadCount_, 1, BatchFiles);
  }

  // Starts the threads (or, for want of them, runs the steps on this one).
  std::vector<std::thread> Start();
  // Reports the files in list order as they are done; the run's counts.
  void ReportInOrder(BatchRun& run);

 private:
  // A step done whose write may wait in the thread's batch.
  struct Held {
    std::size_t index;
    std::uint64_t tagBytes;
    StepResult result;
  };

  // Whether to start no further chunk. Only the calling thread asks the
  // caller (it does so when it runs the steps itself, for want of threads).
  bool Stopping() {
    if (!stop_ && std::this_thread::get_id() == caller_ && progress_.StopRequested()) stop_ = true;
    return stop_.load();
  }
  // One thread: chunks of consecutive groups until none is left or the run
  // stops.
  void Work();
  // The step of file `i` under `batch`, once the tags in flight leave room.
  void RunStep(std::size_t i, platform::WriteBatch& batch, std::vector<Held>& held);
  // The batch carried out and the held results handed over: a file's
  // result is handed over only once its write is durable or failed.
  void CarryOut(platform::WriteBatch& batch, std::vector<Held>& held);

  const BatchJobKind kind_;
  const bool showProgress_;
  const std::vector<std::string> paths_;
  const std::vector<std::vector<std::size_t>> groups_;
  const FileStep& step_;
  BatchProgress& progress_;
  platform::Journal& journal_;
  std::vector<StepResult> results_;  // under `mutex_`
  std::vector<char> finished_;       // under `mutex_`
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t tagBytesInFlight_ = 0;  // under `mutex_`
  std::condition_variable roomForTags_;
  std::size_t workersRunning_ = 0;  // under `mutex_`
  std::atomic<bool> stop_{false};
  const std::thread::id caller_;
  std::size_t threadCount_ = 1;
  std::size_t runLength_ = 1;
  std::atomic<std::size_t> nextGroup_{0};
};

void IndependentRun::CarryOut(platform::WriteBatch& batch, std::vector<Held>& held) {
  CommitBatch(batch, [&](std::uint32_t slot) -> StepResult* {
    for (Held& h : held) {
      if (h.index == slot) return &h.result;
    }
    return nullptr;
  });
  std::lock_guard<std::mutex> lock(mutex_);
  for (Held& h : held) {
    tagBytesInFlight_ -= h.tagBytes;
    results_[h.index] = std::move(h.result);
    finished_[h.index] = 1;
  }
  held.clear();
  roomForTags_.notify_all();
  changed_.notify_all();
}

void IndependentRun::RunStep(std::size_t i, platform::WriteBatch& batch, std::vector<Held>& held) {
  const std::uint64_t tagBytes = TagBytesOf(paths_[i]);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    auto room = [&] {
      return tagBytesInFlight_ == 0 || tagBytesInFlight_ + tagBytes <= TagBytesInFlight;
    };
    if (!room() && !held.empty()) {
      // Never wait while holding: what this thread holds goes first.
      lock.unlock();
      CarryOut(batch, held);
      lock.lock();
    }
    roomForTags_.wait(lock, room);
    tagBytesInFlight_ += tagBytes;
  }
  batch.SetSlot(static_cast<std::uint32_t>(i));
  StepResult result = step_(paths_[i], static_cast<std::uint32_t>(i), &batch);
  held.push_back({i, tagBytes, std::move(result)});
  if (batch.empty() || BatchFull(batch)) CarryOut(batch, held);
}

void IndependentRun::Work() {
  platform::WriteBatch batch(journal_);
  std::vector<Held> held;  // steps whose writes may wait in the batch
  while (!Stopping()) {
    const std::size_t first = nextGroup_.fetch_add(runLength_);
    if (first >= groups_.size()) break;
    const std::size_t last = std::min(groups_.size(), first + runLength_);
    for (std::size_t g = first; g < last; ++g) {
      for (std::size_t i : groups_[g]) {
        if (held.empty() && Stopping()) break;
        RunStep(i, batch, held);
      }
    }
    CarryOut(batch, held);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  --workersRunning_;
  changed_.notify_all();
}

std::vector<std::thread> IndependentRun::Start() {
  std::vector<std::thread> threads;
  if (paths_.empty() || Stopping()) return threads;
  workersRunning_ = threadCount_;
  threads = StartWorkers(threadCount_, [this] { Work(); });
  {
    std::lock_guard<std::mutex> lock(mutex_);
    workersRunning_ -= threadCount_ - threads.size();
  }
  if (threads.empty()) {
    workersRunning_ = 1;
    Work();
  }
  return threads;
}

void IndependentRun::ReportInOrder(BatchRun& run) {
  // Reports go out in list order, each as soon as its file and all before
  // it are done; a file no thread started (the run stopped) is skipped.
  std::uint32_t reported = 0;
  for (std::size_t i = 0; i < paths_.size(); ++i) {
    if (!stop_ && progress_.StopRequested()) stop_ = true;
    FileReport report;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      while (finished_[i] == 0 && workersRunning_ > 0) {
        changed_.wait_for(lock, StopPoll);
        if (!stop_) {
          lock.unlock();
          if (progress_.StopRequested()) stop_ = true;
          lock.lock();
        }
      }
      if (finished_[i] == 0) {
        run.stopped = true;
        continue;
      }
      report.result = std::move(results_[i]);
    }
    report.kind = kind_;
    report.fileIndex = static_cast<std::uint32_t>(i);
    report.path = paths_[i];
    progress_.FileProcessed(report);
    ++reported;
    if (showProgress_) progress_.SetProgressPosition(reported);
  }
  run.processedFiles = reported;
}

}  // namespace

BatchRun RunIndependentSteps(BatchJobKind kind, bool showProgress, const FileList& files,
                             const FileStep& step, BatchProgress& progress,
                             platform::Journal& journal) {
  BatchRun run;
  progress.SetProgressPosition(0);
  std::vector<std::string> paths;
  for (const FileListEntry& entry : files.entries) {
    if (entry.selected && entry.kind == KindFile) paths.push_back(EntryPath(files, entry));
  }
  const std::size_t count = paths.size();
  if (showProgress && count > 0) progress.SetProgressRange(static_cast<std::uint32_t>(count));
  run.selectedEntries = SelectedEntryCount(files);
  if (run.selectedEntries == 0) return run;

  IndependentRun independent(kind, showProgress, std::move(paths), step, progress, journal);
  std::vector<std::thread> threads = independent.Start();
  independent.ReportInOrder(run);
  for (std::thread& thread : threads) thread.join();

  progress.SetProgressPosition(0);
  run.endAction = EndActionOf(kind);
  return run;
}

}  // namespace vorel::jobs

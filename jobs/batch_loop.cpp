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

  const std::vector<std::vector<std::size_t>> groups = GroupBySameFile(paths);
  std::vector<StepResult> results(count);
  std::vector<char> finished(count, 0);
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t tagBytesInFlight = 0;  // under `mutex`
  std::condition_variable roomForTags;
  std::size_t workersRunning = 0;  // under `mutex`
  std::atomic<bool> stop{false};
  const std::thread::id caller = std::this_thread::get_id();

  const std::size_t threadsWanted = (groups.size() + MinFilesPerThread - 1) / MinFilesPerThread;
  const std::size_t threadCount = std::max<std::size_t>(1, WorkerCount(threadsWanted));
  const std::size_t runLength =
      std::clamp<std::size_t>((groups.size() + threadCount - 1) / threadCount, 1, BatchFiles);
  std::atomic<std::size_t> nextGroup{0};

  // Whether to start no further chunk. Only the calling thread asks the
  // caller (it does so when it runs the steps itself, for want of threads).
  auto stopping = [&] {
    if (!stop && std::this_thread::get_id() == caller && progress.StopRequested()) stop = true;
    return stop.load();
  };

  auto work = [&] {
    platform::WriteBatch batch(journal);
    struct Done {
      std::size_t index;
      std::uint64_t tagBytes;
      StepResult result;
    };
    std::vector<Done> held;  // steps whose writes may wait in the batch
    // A file's result is handed over only once its write is durable or failed.
    auto carryOut = [&] {
      CommitBatch(batch, [&](std::uint32_t slot) -> StepResult* {
        for (Done& d : held) {
          if (d.index == slot) return &d.result;
        }
        return nullptr;
      });
      std::lock_guard<std::mutex> lock(mutex);
      for (Done& d : held) {
        tagBytesInFlight -= d.tagBytes;
        results[d.index] = std::move(d.result);
        finished[d.index] = 1;
      }
      held.clear();
      roomForTags.notify_all();
      changed.notify_all();
    };
    while (!stopping()) {
      const std::size_t first = nextGroup.fetch_add(runLength);
      if (first >= groups.size()) break;
      const std::size_t last = std::min(groups.size(), first + runLength);
      for (std::size_t g = first; g < last; ++g) {
        for (std::size_t i : groups[g]) {
          if (held.empty() && stopping()) break;
          const std::uint64_t tagBytes = TagBytesOf(paths[i]);
          {
            std::unique_lock<std::mutex> lock(mutex);
            auto room = [&] {
              return tagBytesInFlight == 0 || tagBytesInFlight + tagBytes <= TagBytesInFlight;
            };
            if (!room() && !held.empty()) {
              // Never wait while holding: what this thread holds goes first.
              lock.unlock();
              carryOut();
              lock.lock();
            }
            roomForTags.wait(lock, room);
            tagBytesInFlight += tagBytes;
          }
          batch.SetSlot(static_cast<std::uint32_t>(i));
          StepResult result = step(paths[i], static_cast<std::uint32_t>(i), &batch);
          held.push_back({i, tagBytes, std::move(result)});
          if (batch.empty() || BatchFull(batch)) carryOut();
        }
      }
      carryOut();
    }
    std::lock_guard<std::mutex> lock(mutex);
    --workersRunning;
    changed.notify_all();
  };

  std::vector<std::thread> threads;
  if (count > 0 && !stopping()) {
    workersRunning = threadCount;
    threads = StartWorkers(threadCount, work);
    {
      std::lock_guard<std::mutex> lock(mutex);
      workersRunning -= threadCount - threads.size();
    }
    if (threads.empty()) {
      workersRunning = 1;
      work();
    }
  }

  // Reports go out in list order, each as soon as its file and all before
  // it are done; a file no thread started (the run stopped) is skipped.
  std::uint32_t reported = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!stop && progress.StopRequested()) stop = true;
    FileReport report;
    {
      std::unique_lock<std::mutex> lock(mutex);
      while (finished[i] == 0 && workersRunning > 0) {
        changed.wait_for(lock, StopPoll);
        if (!stop) {
          lock.unlock();
          if (progress.StopRequested()) stop = true;
          lock.lock();
        }
      }
      if (finished[i] == 0) {
        run.stopped = true;
        continue;
      }
      report.result = std::move(results[i]);
    }
    report.kind = kind;
    report.fileIndex = static_cast<std::uint32_t>(i);
    report.path = paths[i];
    progress.FileProcessed(report);
    ++reported;
    if (showProgress) progress.SetProgressPosition(reported);
  }
  for (std::thread& thread : threads) thread.join();
  run.processedFiles = reported;

  progress.SetProgressPosition(0);
  run.endAction = EndActionOf(kind);
  return run;
}

}  // namespace vorel::jobs

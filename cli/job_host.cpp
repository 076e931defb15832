// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/job_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "jobs/job_options.h"
#include "jobs/tag_cache.h"
#include "jobs/undo_record.h"
#include "platform/journal.h"
#include "platform/undo_store.h"
#include "tags/tag_v2.h"

namespace vorel::cli {

CliHost::CliHost(const std::vector<std::string>& paths, Reporter& reporter)
    : reporter_(reporter) {
  files.allFilesMode = true;
  files.entries.reserve(paths.size());
  for (const std::string& path : paths) {
    files.entries.push_back({path, jobs::KindFile, true});
  }
}

void CliHost::Run(const jobs::BatchJob& job) {
  progress_ = std::make_unique<ProgressBar>(files.entries.size(), reporter_);
  done_ = 0;
  const jobs::BatchRun run = jobs::RunBatchJob(job, files, *this);
  progress_->Finish();
  progress_.reset();
  ReportUndo(run.undo);
}

void CliHost::ReportUndo(const jobs::UndoSaved& undo) {
  // Not failures of the run (its files were written): warnings.
  std::fflush(stdout);
  for (const auto& [path, why] : undo.notRecorded) {
    std::fprintf(stderr, "%s: %s: cannot be undone: %s\n", ProgramName.data(),
                 DisplayPath(path).c_str(), why.Text().c_str());
  }
  if (!undo.why.empty()) {
    std::fprintf(stderr, "%s: this run cannot be undone: %s\n", ProgramName.data(),
                 undo.why.Text().c_str());
  } else if (undo.recorded) {
    Detail("undo record: run " + std::to_string(undo.number) + " (" +
           std::to_string(undo.files) + (undo.files == 1 ? " file)" : " files)"));
  }
}

namespace {

// At most this many files are rewritten at once.
constexpr unsigned MaxWorkers = 8;

// Entries that name the same file, by device and inode, in list order; a
// path that cannot be examined is a group of its own (its step fails).
std::vector<std::vector<std::size_t>> GroupBySameFile(const jobs::FileList& list) {
  std::vector<std::vector<std::size_t>> groups;
  std::map<std::pair<dev_t, ino_t>, std::size_t> byId;
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    struct stat st {};
    if (::stat(jobs::EntryPath(list, list.entries[i]).c_str(), &st) == 0) {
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

// A thread of a threaded run gets this many files at least.
constexpr std::size_t MinFilesPerThread = 4;

// Up to MaxWorkers threads, no more than the machine's cores or the pieces
// of work.
std::size_t WorkerCount(std::size_t pieces) {
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  return std::min<std::size_t>({pieces, hardware, MaxWorkers});
}

// WorkerCount(pieces) threads running `work`. Under a process limit a
// thread may not start: the caller goes on with the threads it got,
// possibly none.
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

}  // namespace

void CliHost::RunIndependent(const jobs::BatchJob& job) {
  const std::size_t count = files.entries.size();
  std::vector<std::string> paths;
  paths.reserve(count);
  for (const jobs::FileListEntry& entry : files.entries) {
    paths.push_back(jobs::EntryPath(files, entry));
  }
  const std::vector<std::vector<std::size_t>> groups = GroupBySameFile(files);
  // The steps of these kinds keep nothing from file to file, so the one
  // step serves every thread.
  jobs::BatchStep step(job.options, count);
  jobs::UndoRecorder undo(step.Kind());
  step.RecordUndo(&undo);

  std::vector<jobs::StepResult> results(count);
  std::vector<char> finished(count, 0);
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t tagBytesInFlight = 0;  // under `mutex`
  std::condition_variable roomForTags;

  // Each thread takes a run of consecutive groups at a time and carries out
  // their in-place writes together (one journal sync for the run, the files
  // written back at once), a chunk at most at a time. A few files per
  // thread at least, so that a small batch still shares its syncs.
  const std::size_t threadsWanted = (groups.size() + MinFilesPerThread - 1) / MinFilesPerThread;
  const std::size_t threadCount = std::max<std::size_t>(1, WorkerCount(threadsWanted));
  const std::size_t run =
      std::clamp<std::size_t>((groups.size() + threadCount - 1) / threadCount, 1, jobs::BatchFiles);
  std::atomic<std::size_t> nextGroup{0};

  auto work = [&] {
    platform::WriteBatch batch(platform::ProcessJournal());
    struct Done {
      std::size_t index;
      std::uint64_t tagBytes;
      jobs::StepResult result;
    };
    std::vector<Done> held;  // steps whose writes may wait in the batch
    // A file's result is shown only once its write is durable or failed.
    auto carryOut = [&] {
      jobs::CommitBatch(batch, [&](std::uint32_t slot) -> jobs::StepResult* {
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
    while (true) {
      const std::size_t first = nextGroup.fetch_add(run);
      if (first >= groups.size()) break;
      const std::size_t last = std::min(groups.size(), first + run);
      for (std::size_t g = first; g < last; ++g) {
        for (std::size_t i : groups[g]) {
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
          jobs::StepResult result;
          {
            platform::WriteBatchScope scope(batch);
            batch.SetSlot(static_cast<std::uint32_t>(i));
            result = step(paths[i], static_cast<std::uint32_t>(i));
          }
          held.push_back({i, tagBytes, std::move(result)});
          if (batch.empty() || jobs::BatchFull(batch)) carryOut();
        }
      }
      carryOut();
    }
  };

  std::vector<std::thread> threads = StartWorkers(threadCount, work);
  if (threads.empty()) work();

  // Reports go out in list order, each as soon as its file and all before
  // it are done.
  progress_ = std::make_unique<ProgressBar>(count, reporter_);
  done_ = 0;
  for (std::size_t i = 0; i < count; ++i) {
    jobs::FileReport report;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return finished[i] != 0; });
      report.result = std::move(results[i]);
    }
    report.kind = step.Kind();
    report.fileIndex = static_cast<std::uint32_t>(i);
    report.path = paths[i];
    undo.Settled(report.fileIndex);
    FileProcessed(report);
  }
  for (std::thread& thread : threads) thread.join();
  progress_->Finish();
  progress_.reset();
  ReportUndo(undo.Save(platform::UndoFolder()));
}

void CliHost::ReadAhead() {
  std::vector<std::string> paths;
  for (const jobs::FileListEntry& entry : files.entries) {
    if (entry.kind == jobs::KindFile) paths.push_back(jobs::EntryPath(files, entry));
  }
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next.fetch_add(1); i < paths.size(); i = next.fetch_add(1)) {
      // Both tags are read and kept whichever the run then takes.
      (void)jobs::SharedTagCache().LoadValues(paths[i], jobs::TagSource::V2AndV1);
    }
  };
  // Without a thread the run reads every file itself.
  for (std::thread& thread : StartWorkers(paths.size(), work)) thread.join();
}

void CliHost::Print(std::string_view line) {
  if (progress_) progress_->Hide();
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  if (progress_ && progress_->Active()) std::fflush(stdout);
}

void CliHost::FileProcessed(const jobs::FileReport& report) {
  if (progress_) progress_->Set(++done_);
  if (onFile) onFile(report);
}

namespace {

struct ModeName {
  std::string_view name;
  std::uint8_t value;
};

constexpr std::array<ModeName, 5> TranslitNames{{
    {"none", 0}, {"ru-lat", 1}, {"lat-ru", 2}, {"iso", 3}, {"repair", 4},
}};
constexpr std::array<ModeName, 5> CaseNames{{
    {"none", 0}, {"lower", 1}, {"upper", 2}, {"first", 3}, {"words", 4},
}};

template <std::size_t N>
bool FindMode(const std::array<ModeName, N>& table, std::string_view name, std::uint8_t& value) {
  for (const ModeName& mode : table) {
    if (mode.name == name) {
      value = mode.value;
      return true;
    }
  }
  return false;
}

}  // namespace

bool ParseTransform(const ParsedArgs& args, text::TextTransform& transform, std::string& error) {
  std::uint8_t translit = 0;
  std::uint8_t caseMode = 0;
  if (auto value = args.Value("translit"); value && !FindMode(TranslitNames, *value, translit)) {
    error = "unknown --translit mode '" + *value + "' (none, ru-lat, lat-ru, iso, repair)";
    return false;
  }
  if (auto value = args.Value("case"); value && !FindMode(CaseNames, *value, caseMode)) {
    error = "unknown --case mode '" + *value + "' (none, lower, upper, first, words)";
    return false;
  }
  transform = text::MakeTextTransform(translit, caseMode);
  return true;
}

bool ApplyV2TextOption(const ParsedArgs& args, std::string& error) {
  if (const auto version = args.Value("v2-version")) {
    if (*version == "keep") {
      tags::SetV2Version(tags::V2Version::Keep);
    } else if (*version == "2.3") {
      tags::SetV2Version(tags::V2Version::V23);
    } else if (*version == "2.4") {
      tags::SetV2Version(tags::V2Version::V24);
    } else {
      error = "unknown --v2-version '" + *version + "' (keep, 2.3, 2.4)";
      return false;
    }
  }
  const auto value = args.Value("v2-text");
  if (!value) return true;
  if (*value == "unicode") {
    tags::SetV2TextForm(tags::V2TextForm::Unicode);
  } else if (*value == "old-players") {
    tags::SetV2TextForm(tags::V2TextForm::OldPlayers);
  } else {
    error = "unknown --v2-text form '" + *value + "' (unicode, old-players)";
    return false;
  }
  return true;
}

bool ParseTagSource(std::string_view name, jobs::TagSource& source) {
  if (name == "v1") {
    source = jobs::TagSource::V1;
  } else if (name == "v2") {
    source = jobs::TagSource::V2;
  } else if (name == "v2v1") {
    source = jobs::TagSource::V2AndV1;
  } else {
    return false;
  }
  return true;
}

bool SplitAssignment(std::string_view arg, std::string& field, std::string& text) {
  const std::size_t eq = arg.find('=');
  if (eq == std::string_view::npos) return false;
  field = std::string(arg.substr(0, eq));
  text = std::string(arg.substr(eq + 1));
  return true;
}

int PrintHelp(std::string_view help) {
  std::fwrite(help.data(), 1, help.size(), stdout);
  return ExitSuccess;
}

}  // namespace vorel::cli

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The threaded form of the batch loop, which the window's worker and the
// command line both drive for steps that keep nothing from file to file:
// the steps run on a few threads, their in-place writes group-committed a
// chunk at a time (one journal sync for a chunk, the files' syncs
// overlapped), and the caller's thread reports each file in the
// selection's order once its data is durable.

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

#include "jobs/batch_job.h"

namespace vorel::platform {
class Journal;
}  // namespace vorel::platform

namespace vorel::jobs {

// At most this many threads run the steps of one run.
inline constexpr unsigned MaxStepThreads = 8;

// Up to MaxStepThreads threads running `work`, no more than the machine's
// cores or `pieces`. Under a process limit a thread may not start: the
// caller goes on with the threads it got, possibly none.
std::vector<std::thread> StartWorkers(std::size_t pieces, const std::function<void()>& work);

// The loop of RunOverSelection for steps that keep nothing from file to file
// and write only tags: `step` for each selected file entry, on up to
// MaxStepThreads threads; entries that name the same file (a hard link, a
// file selected twice) run one after the other in list order. Each thread
// takes a run of consecutive files and carries out their in-place writes
// under a write batch of `journal`, a chunk at a time (BatchFull).
//
// On the calling thread: the progress set to 0 (and its range to the file
// count when `showProgress`), each file reported once its write is durable
// or has failed, in list order, the progress advanced past it, and the
// progress back to 0 at the end. StopRequested is asked on the calling
// thread while it waits; once it says stop, no thread starts another
// chunk, the files already done are reported and the run is `stopped`.
[[nodiscard]] BatchRun RunIndependentSteps(BatchJobKind kind, bool showProgress,
                                           const FileList& files, const FileStep& step,
                                           BatchProgress& progress, platform::Journal& journal);

}  // namespace vorel::jobs

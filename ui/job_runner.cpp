// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/job_runner.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <algorithm>

namespace vorel::ui {

// One started job: its stop flag and progress, which its thread and the
// runner's share, and what only the runner's thread reads.
struct JobRunner::Run {
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> done{0};
  std::atomic<bool> progressPosted{false};
  // The runner's thread only.
  bool dropped = false;
  std::function<void()> onStop;
};

bool JobRunner::Context::StopRequested() const { return run_->stop.load(); }

void JobRunner::Context::Post(std::function<void()> call) {
  // Bound to the runner: a call still queued when the runner goes is
  // discarded with it.
  QMetaObject::invokeMethod(
      &runner_,
      [run = run_, call = std::move(call)] {
        if (!run->dropped) call();
      },
      Qt::QueuedConnection);
}

void JobRunner::Context::Progress(std::uint64_t done) {
  run_->done.store(done);
  if (run_->progressPosted.exchange(true)) return;
  JobRunner* runner = &runner_;
  Post([runner, run = run_.get()] {
    run->progressPosted.store(false);
    emit runner->progressed(run->done.load());
  });
}

JobRunner::JobRunner(QObject* parent) : QObject(parent) {}

JobRunner::~JobRunner() {
  // No signal from here: whoever listens may be half taken down already.
  if (current_.run) ending_.push_back(std::move(current_));
  for (Worker& worker : ending_) {
    worker.thread->disconnect(this);
    worker.run->dropped = true;
    RequestStop(*worker.run);
  }
  for (Worker& worker : ending_) worker.thread->wait();
}

bool JobRunner::Start(Job job, std::function<void()> onStop) {
  if (Busy()) return false;
  auto run = std::make_shared<Run>();
  run->onStop = std::move(onStop);
  // The thread holds the run's shared state, not its own Worker, so that
  // nothing it owns owns it back.
  std::unique_ptr<QThread> thread(QThread::create([this, run, job = std::move(job)] {
    Context context(*this, run);
    job(context);
  }));
  QThread* raw = thread.get();
  // Sent from the thread's end, so it comes behind everything it posted.
  connect(raw, &QThread::finished, this, [this, raw] { Ended(raw); });
  current_ = {std::move(run), std::move(thread)};
  raw->start();
  if (!raw->isRunning() && !raw->isFinished()) {
    current_ = {};
    return false;
  }
  emit busyChanged(true);
  return true;
}

void JobRunner::RequestStop(Run& run) {
  if (!run.stop.exchange(true) && run.onStop) run.onStop();
}

void JobRunner::Cancel() {
  if (current_.run) RequestStop(*current_.run);
}

void JobRunner::Drop() {
  if (!current_.run) return;
  current_.run->dropped = true;
  RequestStop(*current_.run);
  ending_.push_back(std::move(current_));
  current_ = {};
  emit busyChanged(false);
}

void JobRunner::Ended(QThread* thread) {
  thread->wait();
  if (current_.thread.get() == thread) {
    const Worker done = std::move(current_);
    current_ = {};
    // A listener may take the runner down on the first signal.
    const QPointer<JobRunner> self(this);
    emit busyChanged(false);
    if (self) emit finished();
    return;
  }
  auto it = std::find_if(ending_.begin(), ending_.end(),
                         [thread](const Worker& worker) { return worker.thread.get() == thread; });
  if (it != ending_.end()) ending_.erase(it);
}

}  // namespace vorel::ui

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One job at a time on a worker thread that the runner owns and joins. The
// job speaks to the runner's thread (the window thread) only by queued
// calls, so nothing but that thread touches a widget; nothing the job posts
// runs once it was dropped or the runner is gone.

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace vorel::ui {

class JobRunner : public QObject {
  Q_OBJECT

  struct Run;

 public:
  // What a running job has on its worker thread.
  class Context {
   public:
    // Cancel, Drop or the runner's end asked the job to stop: it ends as
    // soon as it can (before its next file).
    bool StopRequested() const;
    // `call` runs on the runner's thread, after everything the job posted
    // before it; not at all once the job was dropped or the runner is gone.
    void Post(std::function<void()> call);
    // How far the job is: progressed(done) on the runner's thread. While one
    // report is on its way a newer one only replaces its number, so a job of
    // many small steps does not flood the window thread with repaints.
    void Progress(std::uint64_t done);

   private:
    friend class JobRunner;
    Context(JobRunner& runner, std::shared_ptr<Run> run) : runner_(runner), run_(std::move(run)) {}
    JobRunner& runner_;
    std::shared_ptr<Run> run_;
  };
  using Job = std::function<void(Context&)>;

  explicit JobRunner(QObject* parent = nullptr);
  // Asks the running job, and the dropped ones still ending, to stop;
  // joins their threads. What they post after this never runs.
  ~JobRunner() override;

  // Starts `job` on a new worker thread. A second job while one runs is
  // refused (false): Cancel and wait for finished(), or Drop first. False as
  // well when no thread can be started; nothing runs then. `onStop`, when
  // given, runs on this thread as the job is asked to stop (also from the
  // destructor), for a job whose inner loop polls a flag of its own; it
  // should touch only what it shares with the job.
  bool Start(Job job, std::function<void()> onStop = {});
  // Asks the running job to stop; what it posts still arrives, and
  // finished() follows its end.
  void Cancel();
  // Asks the running job to stop and lets it go: nothing it posts from now
  // on arrives, no finished() comes, and the runner is free at once. Its
  // thread is joined when it ends, or when the runner goes.
  void Drop();
  bool Busy() const { return current_.run != nullptr; }

 signals:
  void busyChanged(bool busy);
  void progressed(quint64 done);
  // The running job has ended, after everything it posted (busyChanged(false)
  // came just before).
  void finished();

 private:
  struct Worker {
    std::shared_ptr<Run> run;
    std::unique_ptr<QThread> thread;
  };

  void Ended(QThread* thread);
  static void RequestStop(Run& run);

  Worker current_;
  // Dropped jobs whose threads have not ended yet.
  std::vector<Worker> ending_;
};

}  // namespace vorel::ui

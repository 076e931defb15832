// SPDX-License-Identifier: GPL-3.0-or-later
// The job runner of the window: a job on its worker thread, its reports on
// the window thread in the order it made them, cancel, drop, a second start
// while one runs, and the runner taken down during a run.

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/job_runner.h"

namespace vorel {
namespace {

using ui::JobRunner;

// What a test job shares with the test. The job takes one step per token
// of `go`, polling for a stop while it waits.
struct Probe {
  QSemaphore go;
  // Set by the runner's onStop, for a job that polls a flag of its own.
  std::atomic<bool> ownStop{false};
  std::atomic<bool> sawStop{false};
  std::atomic<bool> ended{false};
};

// Every call that reaches the window thread, in the order it came.
struct Record {
  std::vector<std::string> log;
  std::vector<bool> busy;
  std::vector<quint64> progress;

  void Add(const std::string& what) {
    log.push_back(QThread::currentThread() == QCoreApplication::instance()->thread() ? what
                                                                                     : what + " off the window thread");
  }
};

JobRunner::Job StepJob(std::shared_ptr<Probe> probe, Record* record, int steps, bool ownFlag) {
  return [probe, record, steps, ownFlag](JobRunner::Context& job) {
    auto stopped = [&] { return ownFlag ? probe->ownStop.load() : job.StopRequested(); };
    int done = 0;
    for (; done < steps; ++done) {
      while (!probe->go.tryAcquire(1, 2)) {
        if (stopped()) break;
      }
      if (stopped()) {
        probe->sawStop = true;
        break;
      }
      job.Progress(static_cast<std::uint64_t>(done + 1));
      job.Post([record, done] { record->Add("step " + std::to_string(done)); });
    }
    job.Post([record, done, steps] { record->Add(done == steps ? "result" : "result after " + std::to_string(done)); });
    probe->ended = true;
  };
}

class JobRunnerTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row starts a job of three steps, lets one step through, acts on
  // the runner, then lets the rest through.
  void aRunEndsAsItsRuleSays() {
    struct Case {
      std::unique_ptr<JobRunner> runner;
      std::shared_ptr<Probe> probe;
      Record record;
    };
    struct Row {
      const char* name;
      bool ownFlag;  // the job polls its own flag, which onStop sets
      std::function<void(Case&)> act;
      std::vector<std::string> log;
      std::vector<bool> busy;
      bool sawStop;
    };
    const std::vector<std::string> whole = {"step 0", "step 1", "step 2", "result", "finished"};
    const Row rows[] = {
        {"finishes", false, [](Case&) {}, whole, {true, false}, false},
        {"cancel: the job stops before its next step and still reports", false,
         [](Case& c) { c.runner->Cancel(); }, {"step 0", "result after 1", "finished"}, {true, false}, true},
        {"cancel reaches a job that polls its own flag", true, [](Case& c) { c.runner->Cancel(); },
         {"step 0", "result after 1", "finished"}, {true, false}, true},
        {"drop: free at once, nothing of the job arrives after", false,
         [](Case& c) {
           c.runner->Drop();
           QVERIFY(!c.runner->Busy());
         },
         {"step 0"}, {true, false}, true},
        {"a second start while one runs is refused", false,
         [](Case& c) {
           QVERIFY(!c.runner->Start([&c](JobRunner::Context& job) {
             job.Post([&c] { c.record.Add("second"); });
           }));
           QVERIFY(c.runner->Busy());
         },
         whole, {true, false}, false},
        {"destroyed during a run: the job is stopped and joined, nothing arrives after", false,
         [](Case& c) {
           c.runner.reset();
           QVERIFY(c.probe->ended);
         },
         {"step 0"}, {true}, true},
        {"destroyed during a run of a job that polls its own flag", true,
         [](Case& c) {
           c.runner.reset();
           QVERIFY(c.probe->ended);
         },
         {"step 0"}, {true}, true},
    };
    for (const Row& row : rows) {
      Case c;
      c.runner = std::make_unique<JobRunner>();
      c.probe = std::make_shared<Probe>();
      connect(c.runner.get(), &JobRunner::busyChanged, this, [&c](bool busy) { c.record.busy.push_back(busy); });
      connect(c.runner.get(), &JobRunner::finished, this, [&c] { c.record.Add("finished"); });
      const std::shared_ptr<Probe> probe = c.probe;
      QVERIFY2(c.runner->Start(StepJob(probe, &c.record, 3, row.ownFlag), [probe] { probe->ownStop = true; }),
               row.name);
      QVERIFY2(c.runner->Busy(), row.name);
      c.probe->go.release(1);
      QTRY_VERIFY2(!c.record.log.empty(), row.name);
      row.act(c);
      if (QTest::currentTestFailed()) return;
      c.probe->go.release(2);
      QTRY_VERIFY2(c.probe->ended, row.name);
      // Whatever the job posted has had time to arrive.
      QTRY_VERIFY2(!c.runner || !c.runner->Busy(), row.name);
      QTest::qWait(20);
      QCOMPARE(c.record.log, row.log);
      QCOMPARE(c.record.busy, row.busy);
      QVERIFY2(c.probe->sawStop == row.sawStop, row.name);
      QVERIFY2(!c.runner || !c.runner->Busy(), row.name);
    }
  }

  // Many small reports arrive in order, the last one before the job's
  // result, and the window thread is never behind by more than one.
  void progressArrivesInOrderAndEndsAtTheLastReport() {
    constexpr std::uint64_t Steps = 100000;
    JobRunner runner;
    Record record;
    bool resultSeen = false;
    bool orderKept = true;
    connect(&runner, &JobRunner::progressed, this, [&](quint64 done) {
      if (resultSeen || (!record.progress.empty() && done <= record.progress.back())) orderKept = false;
      record.progress.push_back(done);
    });
    QVERIFY(runner.Start([&resultSeen](JobRunner::Context& job) {
      for (std::uint64_t i = 1; i <= Steps; ++i) job.Progress(i);
      job.Post([&resultSeen] { resultSeen = true; });
    }));
    QTRY_VERIFY(resultSeen);
    QVERIFY(orderKept);
    QVERIFY(!record.progress.empty());
    QCOMPARE(record.progress.back(), quint64{Steps});
    QTRY_VERIFY(!runner.Busy());
  }

  // A dropped job's thread is still ending while the next job runs; both
  // are joined, and only the new job's reports arrive.
  void aJobStartsAtOnceAfterADrop() {
    JobRunner runner;
    Record record;
    auto first = std::make_shared<Probe>();
    QVERIFY(runner.Start(StepJob(first, &record, 3, false)));
    runner.Drop();
    auto second = std::make_shared<Probe>();
    QVERIFY(runner.Start(StepJob(second, &record, 1, false)));
    second->go.release(1);
    QTRY_VERIFY(!runner.Busy());
    QTRY_VERIFY(first->ended);
    QTest::qWait(20);
    QCOMPARE(record.log, (std::vector<std::string>{"step 0", "result"}));
  }
};

}  // namespace
}  // namespace vorel

QTEST_MAIN(vorel::JobRunnerTest)
#include "job_runner_test.moc"

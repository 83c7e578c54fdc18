/*
 * Runs one piece of work at a time on its own thread and posts its reports, then its ending, to
 * the window's thread. The tasks share a flag with the worker object and do nothing once its
 * destructor has cleared it. That flag is a plain bool, so the object must be destroyed on the
 * thread that runs the tasks.
 */
#include "app/run_worker.h"

#include <exception>
#include <utility>

namespace eitool::app {

namespace {

// Lives on the worker thread, inside one run; posts each call, with copies of
// its texts, to the observer that lives on the window's thread.
class PostingObserver : public RunObserver {
 public:
  PostingObserver(UiThread& ui, RunObserver& target, std::shared_ptr<bool> alive)
      : ui_(ui), target_(target), alive_(std::move(alive)) {}

  void JournalCleared() override {
    Send([&target = target_] { target.JournalCleared(); });
  }
  void StatusChanged(std::string_view text) override {
    Send([&target = target_, text = std::string(text)] { target.StatusChanged(text); });
  }
  void ProgressChanged(int position) override {
    Send([&target = target_, position] { target.ProgressChanged(position); });
  }
  void TotalChanged(int position) override {
    Send([&target = target_, position] { target.TotalChanged(position); });
  }
  void JournalLineAdded(std::string_view line) override {
    Send([&target = target_, line = std::string(line)] { target.JournalLineAdded(line); });
  }
  void FileStarted() override {
    Send([&target = target_] { target.FileStarted(); });
  }
  void FileFinished() override {
    Send([&target = target_] { target.FileFinished(); });
  }

 private:
  template <typename Task>
  void Send(Task task) {
    // The task holds its own share of the flag and a reference to the final observer, not to this
    // object, which is gone once the run returns.
    ui_.Post([alive = alive_, task = std::move(task)] {
      if (*alive) task();
    });
  }

  UiThread& ui_;
  RunObserver& target_;
  std::shared_ptr<bool> alive_;
};

}  // namespace

RunWorker::RunWorker(Runner runner, std::atomic<bool>& stop, UiThread& ui)
    : runner_(std::move(runner)), stop_(stop), ui_(ui) {}

// Clearing the flag first silences reports still queued or posted during the join. The join waits
// until the work notices the stop request or ends by itself.
RunWorker::~RunWorker() {
  *alive_ = false;
  if (worker_.joinable()) {
    stop_.store(true);
    worker_.join();
  }
}

void RunWorker::Start(RunRequest request, RunObserver& observer, EndHandler on_end) {
  StartWork([this,
             request = std::move(request)](RunReporter& reporter) { runner_(reporter, request); },
            observer, std::move(on_end));
}

void RunWorker::StartWork(Work work, RunObserver& observer, EndHandler on_end) {
  // The previous thread must have been joined by now: assigning over a joinable std::thread
  // terminates the program.
  worker_ = std::thread([this, work = std::move(work), &observer, on_end = std::move(on_end)] {
    Run(work, observer, on_end);
  });
}

void RunWorker::Run(const Work& work, RunObserver& observer, const EndHandler& on_end) {
  PostingObserver posting(ui_, observer, alive_);
  RunReporter reporter(posting, &stop_);
  Ending ending;
  try {
    // An exception that left the thread's function would end the program, so each kind becomes an
    // ending instead.
    work(reporter);
  } catch (const ReplacementRefused& refused) {
    ending = {refused.what(), true};
  } catch (const std::exception& failure) {
    ending.error = failure.what();
  } catch (...) {
    ending.error = "The run ended with an unknown error.";
  }
  // Read after the handlers, so errors and warnings counted before a failure are still reported.
  ending.check_errors = reporter.CheckErrors();
  ending.check_warnings = reporter.CheckWarnings();
  // The last report: by the time it runs on the window's thread, this thread
  // has nothing left to do but return, so joining it is immediate.
  ui_.Post([this, alive = alive_, on_end, ending] {
    // The flag is tested before `this` is touched. Joining before `on_end` lets that handler start
    // the next run.
    if (!*alive) return;
    if (worker_.joinable()) worker_.join();
    on_end(ending);
  });
}

}  // namespace eitool::app

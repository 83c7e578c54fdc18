#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/ui_thread.h"
#include "core/run/observer.h"
#include "core/run/processing_run.h"
#include "core/run/run_reporter.h"

namespace eitool::app {

/// Runs the engine on one worker thread. Every observer call of the run is
/// posted to the window's thread, in the order the run made it, and the end
/// of the run after all of them.
class RunWorker {
 public:
  /// What the thread runs: the engine itself, or a stand-in in tests.
  using Runner = std::function<RunEnd(RunReporter&, const RunRequest&)>;
  /// How a run ended, as the window's thread learns it.
  struct Ending {
    std::optional<std::string> error;  ///< nothing, or the error's own message
    /// The error is an extraction's refusal to replace files that differ
    /// from what it writes: the user may allow it.
    bool replacement_refused = false;
    /// What a check found: the errors and warnings its journal lists.
    int check_errors = 0;
    int check_warnings = 0;
  };
  /// Called on the window's thread once the run has ended.
  using EndHandler = std::function<void(const Ending& ending)>;

  /// `stop` is the stop request handed to every run's RunReporter; `ui` is
  /// where the reports go.
  RunWorker(Runner runner, std::atomic<bool>& stop, UiThread& ui);
  /// Asks a run still in progress to stop and waits for it.
  ~RunWorker();

  RunWorker(const RunWorker&) = delete;
  RunWorker& operator=(const RunWorker&) = delete;

  /// Other work of the window that must not hold its thread: it reports as a
  /// run does, and ends by returning or by throwing its error.
  using Work = std::function<void(RunReporter&)>;

  /// Starts a run; only one may be in progress. `observer` receives the
  /// run's reports on the window's thread and must outlive the run.
  void Start(RunRequest request, RunObserver& observer, EndHandler on_end);
  /// Starts `work` as Start starts a run, with the same reports and ending.
  void StartWork(Work work, RunObserver& observer, EndHandler on_end);

 private:
  void Run(const Work& work, RunObserver& observer, const EndHandler& on_end);

  Runner runner_;
  std::atomic<bool>& stop_;
  UiThread& ui_;
  // Read and cleared on the window's thread only: reports still queued when
  // the worker is gone find it false and do nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::thread worker_;
};

}  // namespace eitool::app

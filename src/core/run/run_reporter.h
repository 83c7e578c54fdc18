#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "core/platform/reporter.h"
#include "core/run/observer.h"

namespace eitool {

/// How one run reports: the status line, both bars, the journal, the stop
/// request and, in a check, the problems it counts. A run owns one and passes
/// it by reference; nothing of it is global. Handlers see it only as their
/// Reporter.
class RunReporter : public Reporter {
 public:
  /// `stop` is the front end's stop request, read at the stopping points
  /// (it may be set from another thread or a signal handler); may be null.
  explicit RunReporter(RunObserver& observer, std::atomic<bool>* stop = nullptr)
      : observer_(observer), stop_(stop) {}

  /// Starts a run: an earlier stop request and earlier counts are forgotten.
  /// In a check (`check_only`) problems become journal lines naming where
  /// they lie, and lines that say what was written are not added.
  void StartRun(bool check_only);
  bool CheckOnly() const { return check_only_; }

  /// Where the problems reported next lie: the log, its line (from 1) and
  /// the game file concerned; a line of 0 names the log alone.
  void SetProblemPlace(std::string log, std::size_t line, std::string game_file);
  /// Reports the error that ended the work in hand at the problem place.
  void ReportCheckError(std::string_view text);
  int CheckErrors() const { return check_errors_; }
  int CheckWarnings() const { return check_warnings_; }

  void SetStatus(std::string_view text) override;
  void SetProgress(int position) override;
  void StepProgressTo(int position) override;
  /// In a check, lines that say what was written are not added: nothing was.
  void AddJournalLine(std::string_view line) override;
  void AddWarning(std::string_view text) override;
  void AddError(std::string_view text) override;
  void AddCount(std::string_view line) override { observer_.JournalLineAdded(line); }
  /// A journal line added in a check as well (the stop line, the summary).
  void AddJournalLineEvenInCheck(std::string_view line) { observer_.JournalLineAdded(line); }
  /// Throws FileAbandoned once a stop request has come.
  void StopPoint() override;
  /// Advances the per-file bar by one; it stays at 100 once there.
  void AdvanceProgress();
  /// Moves the whole-run bar.
  void SetTotal(int position);

  RunObserver& Observer() { return observer_; }

  bool StopRequested() const { return stop_ != nullptr && stop_->load(); }
  /// Records that a stop request ended the run early.
  void MarkStopped() { stopped_ = true; }
  bool Stopped() const { return stopped_; }

 private:
  void AddProblem(std::string_view kind, std::string_view text);

  RunObserver& observer_;
  std::atomic<bool>* stop_;
  bool check_only_ = false;
  int progress_ = 0;
  bool stopped_ = false;
  std::string problem_place_;
  std::string game_file_;
  int check_errors_ = 0;
  int check_warnings_ = 0;
};

}  // namespace eitool

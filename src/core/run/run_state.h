#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "core/formats/format_table.h"
#include "core/platform/file_stream.h"
#include "core/platform/lines.h"
#include "core/platform/reporter.h"
#include "core/run/observer.h"

namespace eitool {

/// Everything one run shares between the run and the replay. A run owns one
/// and passes it by reference; nothing of it is global. Handlers see it only
/// as their Reporter.
class RunState : public Reporter {
 public:
  /// `stop` is the front end's stop request, read at the stopping points
  /// (it may be set from another thread or a signal handler); may be null.
  explicit RunState(RunObserver& observer, std::atomic<bool>* stop = nullptr)
      : observer_(observer), stop_(stop) {}

  std::string WorkDir;      ///< the working folder; every output goes there
  Lines ResultLog;          ///< the project log collected by an extraction run
  /// The result.log an extraction found in WorkDir: its sections for other
  /// sources go into the new one.
  Lines EarlierResultLog;
  Lines LogLines;           ///< the project log being replayed
  std::string LogFile;      ///< its path (resolved against WorkDir)
  std::string SourceFile;   ///< the path of the last "#Source:" line (made absolute)
  FileStream SourceStream;  ///< open on SourceFile while its section is rebuilt
  const FormatRow* LogFormat = nullptr;  ///< the format in force; none before a known "#Format:"
  std::string LogFormatName;             ///< the name the last "#Format:" line gave, known or not
  int RebuiltFiles = 0;  ///< sources an insertion run has rebuilt so far
  /// True in a check: the replay writes nothing and goes on past every
  /// problem, which it reports as a journal line naming where it lies.
  bool Checking = false;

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
  void AddResult(std::string_view line) override;
  void AddWarning(std::string_view text) override;
  void AddError(std::string_view text) override;
  void AddCount(std::string_view line) override { observer_.ResultAdded(line); }
  /// A journal line added in a check as well (the stop line, the summary).
  void AddJournalLine(std::string_view line) { observer_.ResultAdded(line); }
  /// Throws FileAbandoned once a stop request has come.
  void StopPoint() override;
  /// Advances the per-file bar by one; it stays at 100 once there.
  void AdvanceProgress();
  /// Moves the whole-run bar.
  void SetTotal(int position);

  RunObserver& Observer() { return observer_; }

  bool StopRequested() const { return stop_ != nullptr && stop_->load(); }
  /// Forgets any earlier stop request; a run calls it when it starts.
  void ClearStopRequest() {
    if (stop_ != nullptr) stop_->store(false);
    stopped_ = false;
  }
  /// Records that a stop request ended the run early.
  void MarkStopped() { stopped_ = true; }
  bool Stopped() const { return stopped_; }

 private:
  RunObserver& observer_;
  std::atomic<bool>* stop_;
  void AddProblem(std::string_view kind, std::string_view text);

  int progress_ = 0;
  bool stopped_ = false;
  std::string problem_place_;
  std::string game_file_;
  int check_errors_ = 0;
  int check_warnings_ = 0;
};

}  // namespace eitool

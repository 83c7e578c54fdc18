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
  Lines LogLines;           ///< the project log being replayed
  std::string SourceFile;   ///< the path of the last "#Source:" line (made absolute)
  FileStream SourceStream;  ///< open on SourceFile while its section is rebuilt
  const FormatRow* LogFormat = nullptr;  ///< the format in force; none before a known "#Format:"

  void SetStatus(std::string_view text) override;
  void SetProgress(int position) override;
  void StepProgressTo(int position) override;
  void AddResult(std::string_view line) override;
  /// Throws FileAbandoned once a stop request has come.
  void StopPoint() override;
  /// Advances the per-file bar by one; it stays at 100 once there.
  void AdvanceProgress();
  /// Moves the whole-run bar.
  void SetTotal(int position);
  /// A stopping point: where a single-threaded front end lets pending
  /// events run and where a stop request is looked at.
  void ProcessMessages() { observer_.ProcessMessages(); }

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
  int progress_ = 0;
  bool stopped_ = false;
};

}  // namespace eitool

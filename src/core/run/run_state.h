#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform/file_stream.h"
#include "core/platform/lines.h"
#include "core/run/observer.h"
#include "core/run/run_modes.h"

namespace eitool {

/// Everything one run shares between the run, the replay and the handlers.
/// A run owns one and passes it by reference; nothing of it is global.
class RunState {
 public:
  /// `stop` is the front end's stop request, read between files and sections
  /// (it may be set from another thread or a signal handler); may be null.
  explicit RunState(RunObserver& observer, std::atomic<bool>* stop = nullptr)
      : observer_(observer), stop_(stop) {}

  std::string WorkDir;      ///< the working folder; every output goes there
  Lines ResultLog;          ///< the project log collected by an extraction run
  Lines LogLines;           ///< the project log being replayed
  std::string SourceFile;   ///< the path of the last "#Source:" line (made absolute)
  FileStream SourceStream;  ///< open on SourceFile while its section is rebuilt
  std::uint8_t LogFormat = pmNone;
  std::uint8_t TagMissing = 0;

  /// Sets the status line.
  void SetStatus(std::string_view text);
  /// Sets the status line to "Processing " + file name part of `path` + "...".
  void ShowProcessing(std::string_view path);
  /// Moves the per-file bar.
  void SetProgress(int position);
  /// Moves the per-file bar only when it shows another value, then lets
  /// pending messages run (the extractors' per-item step).
  void StepProgressTo(int position);
  /// Advances the per-file bar by one; it stays at 100 once there.
  void AdvanceProgress();
  /// Moves the whole-run bar.
  void SetTotal(int position);
  /// Appends a journal line.
  void AddResult(std::string_view line);
  /// Appends a journal line that starts with "Warning: ".
  void AddWarning(std::string_view text);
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

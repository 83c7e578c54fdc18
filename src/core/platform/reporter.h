#pragma once

#include <string>
#include <string_view>

#include "core/platform/paths.h"

namespace eitool {

/// Thrown at a stopping point when the user asked to stop: the file in hand
/// is abandoned. Its unfinished outputs are discarded, so every output is
/// left wholly old or wholly new. Not an Error: nothing went wrong.
struct FileAbandoned {};

/// How a handler reports on the file in hand: the status line, the per-file
/// bar, journal lines and the points where a long job may be told to stop.
/// The run implements it; handlers see nothing else of the run.
class Reporter {
 public:
  virtual ~Reporter() = default;

  /// Sets the status line.
  virtual void SetStatus(std::string_view text) = 0;
  /// Moves the per-file bar (0 to 100).
  virtual void SetProgress(int position) = 0;
  /// Moves the per-file bar only when it shows another value, and then lets
  /// pending events run and reaches a stopping point: the per-item step of
  /// every long loop.
  virtual void StepProgressTo(int position) = 0;
  /// Appends a journal line.
  virtual void AddJournalLine(std::string_view line) = 0;
  /// A point between two pieces of work (images, chunks of a copy) where a
  /// long job gives way to a stop request by throwing FileAbandoned. Reports
  /// nothing; a reporter that cannot be stopped does nothing.
  virtual void StopPoint() {}

  /// Sets the status line to "Processing " + file name part of `path` + "...".
  void ShowProcessing(std::string_view path) {
    SetStatus("Processing " + std::string(FileNamePart(path)) + "...");
  }
  /// Something the translator should look at; the work goes on. A journal
  /// line that starts with "Warning: ".
  virtual void AddWarning(std::string_view text) {
    AddJournalLine("Warning: " + std::string(text));
  }
  /// A line that says what was found, such as how much of a text is
  /// translated; shown in a check as well, where nothing is written.
  virtual void AddCount(std::string_view line) { AddJournalLine(line); }
  /// One of several reasons why the work in hand is refused, reported before
  /// the Error that ends it, so that all of them are seen at once.
  virtual void AddError(std::string_view text) { AddJournalLine(text); }
};

/// A reporter that shows nothing, for work whose report nobody reads (an
/// extraction's compare pass, a rebuild in memory). Given the reporter of
/// the work around it, it passes that one's stopping points on, so that a
/// stop request still ends the work.
class NullReporter : public Reporter {
 public:
  NullReporter() = default;
  explicit NullReporter(Reporter& stops_with) : stops_with_(&stops_with) {}
  // Not copied: a NullReporter handed in as the reporter around would be.
  NullReporter(const NullReporter&) = delete;
  NullReporter& operator=(const NullReporter&) = delete;

  void SetStatus(std::string_view) override {}
  void SetProgress(int) override {}
  void StepProgressTo(int) override { StopPoint(); }
  void AddJournalLine(std::string_view) override {}
  void StopPoint() override {
    if (stops_with_ != nullptr) stops_with_->StopPoint();
  }

 private:
  Reporter* stops_with_ = nullptr;
};

}  // namespace eitool

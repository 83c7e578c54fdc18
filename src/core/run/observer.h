#pragma once

#include <string_view>

namespace eitool {

/// How a run reports to its front end, one call per channel. Every method
/// has a do-nothing default so an observer overrides only what it shows.
class RunObserver {
 public:
  virtual ~RunObserver() = default;

  /// The journal was emptied because a run starts.
  virtual void JournalCleared() {}
  /// The status line (`CurrentMessage`) now reads `text`.
  virtual void StatusChanged(std::string_view text) { (void)text; }
  /// The per-file bar (`Progress`, range 0 to 100) moved to `position`.
  virtual void ProgressChanged(int position) { (void)position; }
  /// The whole-run bar (`Total`, range 0 to 100) moved to `position`.
  virtual void TotalChanged(int position) { (void)position; }
  /// A line was appended to the journal (`Results`).
  virtual void JournalLineAdded(std::string_view line) { (void)line; }
  /// A file is handed to its handler: Stop becomes usable, Save results not.
  virtual void FileStarted() {}
  /// The handler returned: Stop is no longer usable.
  virtual void FileFinished() {}
  /// The run finished its files: the `Extracted` label is emptied.
  virtual void ExtractedCleared() {}
};

}  // namespace eitool

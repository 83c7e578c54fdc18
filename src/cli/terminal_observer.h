#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "core/run/observer.h"

namespace eitool::cli {

/// Journal lines go to stdout, one per line and nothing else; a progress
/// line is drawn on stderr only when stderr is a terminal.
///
/// A journal that could not be written (a full device, a reader that went
/// away) does not stop the run: its files and result.log are still written,
/// and the failure is remembered so that main() reports it afterwards and
/// ends with an error, since the journal is what scripts read. The progress
/// line is only a courtesy: failures to draw it are ignored.
class TerminalObserver : public RunObserver {
 public:
  /// `flush_lines`: flush the journal after every line (for a person
  /// watching); into a pipe or file the lines are buffered.
  TerminalObserver(std::FILE* journal, std::FILE* progress, bool show_progress, bool flush_lines);
  ~TerminalObserver() override;

  void StatusChanged(std::string_view text) override;
  void ProgressChanged(int position) override;
  void TotalChanged(int position) override;
  void JournalLineAdded(std::string_view line) override;

  /// Clears the progress line and flushes the journal, so that a failure to
  /// write its last lines is known. Call before asking JournalFailed().
  void Finish();
  /// True once a journal write or flush failed.
  bool JournalFailed() const { return journal_error_ != 0; }
  /// The system's reason for the first journal failure ("No space left on
  /// device", "Broken pipe"); empty when none failed.
  std::string JournalError() const;

 private:
  void Redraw();
  void ClearProgressLine();
  void NoteJournalResult(bool succeeded);

  std::FILE* journal_;
  std::FILE* progress_;
  bool show_progress_;
  bool flush_lines_;
  bool drawn_ = false;
  std::string status_;
  int file_position_ = 0;
  int total_position_ = 0;
  int journal_error_ = 0;  // the errno of the first failure
};

}  // namespace eitool::cli

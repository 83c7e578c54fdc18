#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "core/run/observer.h"

namespace eitool::cli {

/// Journal lines go to stdout, one per line and nothing else; a progress
/// line is drawn on stderr only when stderr is a terminal.
class TerminalObserver : public RunObserver {
 public:
  /// `flush_lines`: flush the journal after every line (for a person
  /// watching); into a pipe or file the lines are buffered.
  TerminalObserver(std::FILE* journal, std::FILE* progress, bool show_progress, bool flush_lines);
  ~TerminalObserver() override;

  void StatusChanged(std::string_view text) override;
  void ProgressChanged(int position) override;
  void TotalChanged(int position) override;
  void ResultAdded(std::string_view line) override;

 private:
  void Redraw();
  void ClearProgressLine();

  std::FILE* journal_;
  std::FILE* progress_;
  bool show_progress_;
  bool flush_lines_;
  bool drawn_ = false;
  std::string status_;
  int file_position_ = 0;
  int total_position_ = 0;
};

}  // namespace eitool::cli

#include "cli/terminal_observer.h"

namespace eitool::cli {

TerminalObserver::TerminalObserver(std::FILE* journal, std::FILE* progress, bool show_progress,
                                   bool flush_lines)
    : journal_(journal), progress_(progress), show_progress_(show_progress), flush_lines_(flush_lines) {}

TerminalObserver::~TerminalObserver() {
  ClearProgressLine();
  std::fflush(journal_);
}

void TerminalObserver::StatusChanged(std::string_view text) {
  status_ = text;
  Redraw();
}

void TerminalObserver::ProgressChanged(int position) {
  file_position_ = position;
  Redraw();
}

void TerminalObserver::TotalChanged(int position) {
  total_position_ = position;
  Redraw();
}

void TerminalObserver::ResultAdded(std::string_view line) {
  ClearProgressLine();
  std::fwrite(line.data(), 1, line.size(), journal_);
  std::fputc('\n', journal_);
  if (flush_lines_) std::fflush(journal_);
  Redraw();
}

void TerminalObserver::Redraw() {
  if (!show_progress_ || status_.empty()) return;
  std::fprintf(progress_, "\r\033[K[run %3d%% | file %3d%%] %s", total_position_, file_position_,
               status_.c_str());
  std::fflush(progress_);
  drawn_ = true;
}

void TerminalObserver::ClearProgressLine() {
  if (!drawn_) return;
  std::fputs("\r\033[K", progress_);
  std::fflush(progress_);
  drawn_ = false;
}

}  // namespace eitool::cli

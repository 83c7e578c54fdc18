#include "cli/terminal_observer.h"

#include <cerrno>
#include <system_error>

#include "core/platform/error.h"

namespace eitool::cli {

TerminalObserver::TerminalObserver(std::FILE* journal, std::FILE* progress, bool show_progress,
                                   bool flush_lines)
    : journal_(journal),
      progress_(progress),
      show_progress_(show_progress),
      flush_lines_(flush_lines) {}

TerminalObserver::~TerminalObserver() { Finish(); }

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

void TerminalObserver::JournalLineAdded(std::string_view line) {
  ClearProgressLine();
  // Once the journal failed, later lines could only fail too or, worse,
  // follow a gap: it is left as it is.
  if (!JournalFailed()) {
    errno = 0;
    NoteJournalResult(std::fwrite(line.data(), 1, line.size(), journal_) == line.size() &&
                      std::fputc('\n', journal_) != EOF);
  }
  if (flush_lines_ && !JournalFailed()) {
    errno = 0;
    NoteJournalResult(std::fflush(journal_) == 0);
  }
  // A journal that cannot be written ends the run like any other failure:
  // the output in hand is discarded, nothing is reported as done.
  if (JournalFailed()) throw Error("cannot write the journal: " + JournalError());
  Redraw();
}

void TerminalObserver::Finish() {
  ClearProgressLine();
  if (!JournalFailed()) {
    errno = 0;
    NoteJournalResult(std::fflush(journal_) == 0 && !std::ferror(journal_));
  }
}

std::string TerminalObserver::JournalError() const {
  if (!JournalFailed()) return {};
  return std::generic_category().message(journal_error_);
}

void TerminalObserver::NoteJournalResult(bool succeeded) {
  if (succeeded || JournalFailed()) return;
  journal_error_ = errno != 0 ? errno : EIO;  // a stream may fail without saying why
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

/*
 * Forwards one run's status, progress and journal lines to its observer, and turns a stop request
 * into a FileAbandoned exception at stopping points. Outside a check, warnings and errors go to
 * the base Reporter; in a check they are counted and written as journal lines headed by the last
 * place set. StartRun comes first, because it chooses between the two and zeroes the counts.
 */
#include "core/run/run_reporter.h"

namespace eitool {

void RunReporter::StartRun(bool check_only) {
  if (stop_ != nullptr) stop_->store(false);
  stopped_ = false;
  check_only_ = check_only;
  check_errors_ = 0;
  check_warnings_ = 0;
}

void RunReporter::SetStatus(std::string_view text) { observer_.StatusChanged(text); }

void RunReporter::SetProgress(int position) {
  progress_ = position;
  observer_.ProgressChanged(position);
}

void RunReporter::StepProgressTo(int position) {
  // A repeated position returns before StopPoint, so a pending stop is noticed here only when the
  // bar moves.
  if (position == progress_) return;
  SetProgress(position);
  StopPoint();
}

void RunReporter::StopPoint() {
  if (StopRequested()) throw FileAbandoned{};
}

void RunReporter::AdvanceProgress() {
  if (progress_ < 100) SetProgress(progress_ + 1);
}

void RunReporter::SetTotal(int position) { observer_.TotalChanged(position); }

void RunReporter::AddJournalLine(std::string_view line) {
  if (!check_only_) observer_.JournalLineAdded(line);
}

void RunReporter::AddWarning(std::string_view text) {
  if (!check_only_) {
    Reporter::AddWarning(text);
    return;
  }
  ++check_warnings_;
  AddProblem("warning", text);
}

void RunReporter::AddError(std::string_view text) {
  if (!check_only_) {
    Reporter::AddError(text);
    return;
  }
  ReportCheckError(text);
}

void RunReporter::ReportCheckError(std::string_view text) {
  ++check_errors_;
  AddProblem("error", text);
}

void RunReporter::SetProblemPlace(std::string log, std::size_t line, std::string game_file) {
  problem_place_ = std::move(log);
  if (line > 0) problem_place_ += ":" + std::to_string(line);
  problem_place_ += ": ";
  game_file_ = std::move(game_file);
}

// "LOG:LINE: error: GAME: text", the game file left out when the text
// already begins with its name.
void RunReporter::AddProblem(std::string_view kind, std::string_view text) {
  std::string line = problem_place_ + std::string(kind) + ": ";
  if (!game_file_.empty() && !text.starts_with(game_file_)) line += game_file_ + ": ";
  observer_.JournalLineAdded(line + std::string(text));
}

}  // namespace eitool

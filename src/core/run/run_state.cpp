/*
 * Relays a run's status, progress and result lines to its observer, and unwinds the work in hand
 * by exception once a stop is requested. The public Checking flag is read at each call: while set,
 * result lines are dropped and problems are counted and listed under the place last set.
 */
#include "core/run/run_state.h"

namespace eitool {

void RunState::SetStatus(std::string_view text) { observer_.StatusChanged(text); }

void RunState::SetProgress(int position) {
  progress_ = position;
  observer_.ProgressChanged(position);
}

void RunState::StepProgressTo(int position) {
  if (position == progress_) return;
  SetProgress(position);
  StopPoint();
}

void RunState::StopPoint() {
  if (StopRequested()) throw FileAbandoned{};
}

void RunState::AdvanceProgress() {
  // Unlike StepProgressTo, this has no stopping point, so it never throws FileAbandoned itself.
  if (progress_ < 100) SetProgress(progress_ + 1);
}

void RunState::SetTotal(int position) { observer_.TotalChanged(position); }

void RunState::AddResult(std::string_view line) {
  if (!Checking) observer_.ResultAdded(line);
}

void RunState::AddWarning(std::string_view text) {
  if (!Checking) {
    Reporter::AddWarning(text);
    return;
  }
  ++check_warnings_;
  AddProblem("warning", text);
}

void RunState::AddError(std::string_view text) {
  if (!Checking) {
    Reporter::AddError(text);
    return;
  }
  ReportCheckError(text);
}

void RunState::ReportCheckError(std::string_view text) {
  // Counted without testing Checking, so a direct call outside a check also adds to the total.
  ++check_errors_;
  AddProblem("error", text);
}

void RunState::SetProblemPlace(std::string log, std::size_t line, std::string game_file) {
  problem_place_ = std::move(log);
  if (line > 0) problem_place_ += ":" + std::to_string(line);
  problem_place_ += ": ";
  game_file_ = std::move(game_file);
}

// "LOG:LINE: error: GAME: text", the game file left out when the text
// already begins with its name.
void RunState::AddProblem(std::string_view kind, std::string_view text) {
  std::string line = problem_place_ + std::string(kind) + ": ";
  // An empty game file adds no prefix.
  if (!game_file_.empty() && !text.starts_with(game_file_)) line += game_file_ + ": ";
  observer_.ResultAdded(line + std::string(text));
}

}  // namespace eitool

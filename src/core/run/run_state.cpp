#include "core/run/run_state.h"

#include <string>

#include "core/platform/paths.h"

namespace eitool {

void RunState::SetStatus(std::string_view text) { observer_.StatusChanged(text); }

void RunState::ShowProcessing(std::string_view path) {
  SetStatus("Processing " + std::string(FileNamePart(path)) + "...");
}

void RunState::SetProgress(int position) {
  progress_ = position;
  observer_.ProgressChanged(position);
}

void RunState::StepProgressTo(int position) {
  if (position == progress_) return;
  SetProgress(position);
  ProcessMessages();
}

void RunState::AdvanceProgress() {
  if (progress_ < 100) SetProgress(progress_ + 1);
}

void RunState::SetTotal(int position) { observer_.TotalChanged(position); }

void RunState::AddResult(std::string_view line) { observer_.ResultAdded(line); }

void RunState::AddWarning(std::string_view text) { AddResult("Warning: " + std::string(text)); }

}  // namespace eitool

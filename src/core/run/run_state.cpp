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
  ProcessMessages();
  StopPoint();
}

void RunState::StopPoint() {
  if (StopRequested()) throw FileAbandoned{};
}

void RunState::AdvanceProgress() {
  if (progress_ < 100) SetProgress(progress_ + 1);
}

void RunState::SetTotal(int position) { observer_.TotalChanged(position); }

void RunState::AddResult(std::string_view line) { observer_.ResultAdded(line); }

}  // namespace eitool

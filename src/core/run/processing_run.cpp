#include "core/run/processing_run.h"

#include "core/platform/paths.h"
#include "core/run/project_log.h"

namespace eitool {

namespace {

bool IsReplay(RunMode mode) { return mode == RunMode::pmLogRun || mode == RunMode::pmListRun; }

int TotalAfterFile(std::size_t index, std::size_t count) {
  return static_cast<int>(index * 100 / count);
}

std::string_view FormatNameOf(const RunRequest& request) {
  return IsReplay(request.Mode) || request.Format == nullptr ? std::string_view()
                                                              : request.Format->LogName;
}

}  // namespace

void ProcessFile(RunState& state, const RunRequest& request, const std::string& path) {
  state.Observer().FileStarted();
  if (IsReplay(request.Mode)) {
    ProcessLog(state, path);
  } else if (request.Format != nullptr) {
    ExtractContext context{state, state.WorkDir, request.Options, state.ResultLog};
    request.Format->Extract(context, path);
  }
  state.Observer().FileFinished();
}

RunEnd RunProcess(RunState& state, const RunRequest& request) {
  state.ClearStopRequest();
  state.Observer().ResultsCleared();
  state.ResultLog.clear();
  state.WorkDir = request.WorkDir;
  state.SetTotal(0);

  const std::size_t count = request.Files.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& path = request.Files[i];
    state.ResultLog.push_back("#Format: " + std::string(FormatNameOf(request)));
    state.ResultLog.push_back("#Source: " + path);
    ProcessFile(state, request, path);
    state.SetTotal(TotalAfterFile(i, count));
    state.ProcessMessages();
    if (state.Stopped()) break;
    if (state.StopRequested() && i + 1 < count) {
      state.MarkStopped();
      break;
    }
  }

  state.SetStatus("");
  state.Observer().ExtractedCleared();
  state.SetProgress(0);
  state.SetTotal(0);
  if (!state.ResultLog.empty() && !IsReplay(request.Mode)) {
    SaveLines(JoinPath(state.WorkDir, "result.log"), state.ResultLog);
  }
  if (state.Stopped()) state.AddResult(kStoppedLine);
  return state.Stopped() ? RunEnd::kStopped : RunEnd::kCompleted;
}

}  // namespace eitool

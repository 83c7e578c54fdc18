#include "core/run/processing_run.h"

#include "core/formats/font.h"
#include "core/formats/package.h"
#include "core/formats/text_table.h"
#include "core/platform/paths.h"
#include "core/run/project_log.h"

namespace eitool {

namespace {

bool WritesResultLog(std::uint8_t mode) { return mode != pmLogRun && mode != pmListRun; }

int TotalAfterFile(std::size_t index, std::size_t count) {
  return static_cast<int>(index * 100 / count);
}

}  // namespace

void ProcessFile(RunState& state, std::uint8_t mode, const std::string& path) {
  state.Observer().FileStarted();
  switch (mode) {
    case pmPackage:
      ExtractPackage(state, path);
      break;
    case pmText:
      ExtractText(state, path);
      break;
    case pmFont:
      ExtractFont(state, path);
      break;
    case pmLogRun:
    case pmListRun:
      ProcessLog(state, path);
      break;
    default:
      break;
  }
  state.Observer().FileFinished();
}

RunEnd RunProcess(RunState& state, const RunRequest& request) {
  const std::uint8_t mode = ModeOf(request.Entry);
  state.ClearStopRequest();
  state.Observer().ResultsCleared();
  state.ResultLog.clear();
  state.WorkDir = request.WorkDir;
  state.SetTotal(0);

  const std::size_t count = request.Files.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& path = request.Files[i];
    state.ResultLog.push_back("#Format: " + std::string(FormatNameOf(request.Entry)));
    state.ResultLog.push_back("#Source: " + path);
    ProcessFile(state, mode, path);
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
  if (!state.ResultLog.empty() && WritesResultLog(mode)) {
    SaveLines(JoinPath(state.WorkDir, "result.log"), state.ResultLog);
  }
  if (state.Stopped()) state.AddResult(kStoppedLine);
  return state.Stopped() ? RunEnd::kStopped : RunEnd::kCompleted;
}

}  // namespace eitool

#include "core/run/processing_run.h"

#include <filesystem>
#include <optional>

#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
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

std::string ResultLogPath(const RunState& state) { return JoinPath(state.WorkDir, "result.log"); }

// Writes result.log. When it cannot be written, an earlier log is taken
// away: it would pair its sources with the files this run has just written.
void SaveResultLog(RunState& state) {
  try {
    SaveLines(ResultLogPath(state), state.ResultLog);
  } catch (const Error&) {
    if (const std::optional<std::string> earlier = FindExistingIgnoringCase(ResultLogPath(state))) {
      std::error_code ignored;
      std::filesystem::remove(*earlier, ignored);
    }
    throw;
  }
}

// The section of a file that ended early stays in the log only when it
// lists files that file wrote.
void DropEmptyLastSection(Lines& log) {
  const std::size_t size = log.size();
  if (size >= 2 && log[size - 2].starts_with("#Format: ") && log[size - 1].starts_with("#Source: ")) {
    log.resize(size - 2);
  }
}

// After a failure, result.log must describe exactly the files this run has
// put on disk, or an earlier run's log would pair its sources with our files.
// A run that wrote nothing leaves an earlier log as it is: it still holds.
void SaveLogOfFinishedFiles(RunState& state, std::size_t files_started) {
  if (state.ResultLog.size() <= 2 * files_started) return;
  DropEmptyLastSection(state.ResultLog);
  try {
    SaveResultLog(state);
  } catch (const Error&) {
    // The failure already being reported says why (a full disk, most likely).
  }
}

// Stops inside one file: its unfinished output was discarded on the way out.
void AbandonFile(RunState& state, const RunRequest& request, const std::string& path) {
  state.SourceStream.Close();
  if (!IsReplay(request.Mode)) DropEmptyLastSection(state.ResultLog);
  state.Observer().FileFinished();
  const std::string name(FileNamePart(IsReplay(request.Mode) ? state.SourceFile : path));
  state.AddJournalLine("Stopped during " + name +
                       ": its output was not written, and an earlier file of that name is as it was.");
  state.MarkStopped();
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

namespace {

// Hands every listed file to the dispatcher until the list ends or a stop
// request ends the run.
void ProcessFiles(RunState& state, const RunRequest& request) {
  const std::size_t count = request.Files.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& path = request.Files[i];
    state.ResultLog.push_back("#Format: " + std::string(FormatNameOf(request)));
    state.ResultLog.push_back("#Source: " + path);
    try {
      ProcessFile(state, request, path);
    } catch (const FileAbandoned&) {
      AbandonFile(state, request, path);
      return;
    } catch (...) {
      // The source is closed before anyone reports the error.
      state.SourceStream.Close();
      if (!IsReplay(request.Mode)) SaveLogOfFinishedFiles(state, i + 1);
      throw;
    }
    state.SetTotal(TotalAfterFile(i, count));
    state.ProcessMessages();
    if (state.Stopped()) return;
    if (state.StopRequested() && i + 1 < count) {
      state.MarkStopped();
      return;
    }
  }
}

}  // namespace

std::string CheckSummary(int errors, int warnings) {
  const auto count = [](int n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
  };
  return "Check finished: " + count(errors, "error") + ", " + count(warnings, "warning") + ".";
}

RunEnd RunProcess(RunState& state, const RunRequest& request) {
  if (request.CheckOnly && !IsReplay(request.Mode)) {
    throw Error("Only project logs can be checked, not game files to extract");
  }
  state.Checking = request.CheckOnly;
  state.ClearStopRequest();
  state.Observer().ResultsCleared();
  state.ResultLog.clear();
  state.WorkDir = request.WorkDir;
  state.SetTotal(0);

  ProcessFiles(state, request);

  state.SetStatus("");
  state.Observer().ExtractedCleared();
  state.SetProgress(0);
  state.SetTotal(0);
  if (!state.ResultLog.empty() && !IsReplay(request.Mode)) {
    SaveResultLog(state);
  }
  if (state.Stopped()) state.AddJournalLine(kStoppedLine);
  if (request.CheckOnly) {
    state.AddJournalLine(CheckSummary(state.CheckErrors(), state.CheckWarnings()));
  }
  return state.Stopped() ? RunEnd::kStopped : RunEnd::kCompleted;
}

}  // namespace eitool

#include "core/run/processing_run.h"

#include <filesystem>
#include <optional>
#include <utility>

#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
#include "core/platform/file_system.h"
#include "core/platform/lines.h"
#include "core/platform/native_path.h"
#include "core/platform/paths.h"
#include "core/run/extract_outputs.h"
#include "core/run/log_merge.h"
#include "core/run/project_log.h"
#include "core/run/text_measure.h"

namespace eitool {

namespace {

int TotalAfterFile(std::size_t index, std::size_t count) {
  return static_cast<int>(index * 100 / count);
}

std::string_view FormatNameOf(const RunRequest& request) {
  return request.mode.IsReplay() ? std::string_view() : request.mode.Format()->LogName;
}

std::string ResultLogPath(const RunState& state) { return JoinPath(state.WorkDir, "result.log"); }

// The sections of the earlier result.log for sources this run did not
// extract, then this run's sections.
Lines MergedResultLog(const RunState& state, std::vector<LogSection>& kept) {
  kept = KeptSections(state.EarlierResultLog, SourcesOf(state.ResultLog));
  Lines merged = LinesOf(kept);
  merged.insert(merged.end(), state.ResultLog.begin(), state.ResultLog.end());
  return merged;
}

// "result.log keeps what an earlier extraction logged for 2 other files: A.MTD, B.MTD."
std::string KeptSectionsLine(const std::vector<LogSection>& kept) {
  std::string line = "result.log keeps what an earlier extraction logged for " +
                     std::to_string(kept.size()) + " other file" + (kept.size() == 1 ? "" : "s") +
                     ": ";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    line += (i > 0 ? ", " : "") + std::string(FileNamePart(kept[i].source));
  }
  return line + ".";
}

// What becomes of the earlier result.log when the new one cannot be written.
// Its sections for sources this run extracted again would pair those
// sources with the files this run has just written, so they go; those of
// the other sources still hold and stay. The earlier log is left as it is
// when it holds nothing else, cut down to them when it does (a smaller
// file may still fit where the whole one did not), and taken away when
// even that fails or nothing of it holds: no log is better than one that
// misleads. True when it keeps something.
bool KeepWhatStillHolds(const RunState& state, RunOutputs& outputs,
                        const std::vector<LogSection>& kept) {
  const std::optional<std::string> earlier = FindExistingIgnoringCase(ResultLogPath(state));
  if (!earlier) return false;
  const Lines holding = LinesOf(kept);
  if (!kept.empty() && holding == state.EarlierResultLog) return true;
  if (!kept.empty()) {
    try {
      outputs.WriteWholeFile(*earlier, JoinLines(holding));
      return true;
    } catch (const Error&) {
      // Taken away below.
    }
  }
  std::error_code ignored;
  std::filesystem::remove(ToNativePath(*earlier), ignored);
  return false;
}

// Writes result.log; see KeepWhatStillHolds for what a failure leaves.
void SaveResultLog(RunState& state, RunOutputs& outputs) {
  std::vector<LogSection> kept;
  const Lines merged = MergedResultLog(state, kept);
  try {
    outputs.WriteWholeFile(ResultLogPath(state), JoinLines(merged));
  } catch (const Error&) {
    if (KeepWhatStillHolds(state, outputs, kept)) {
      state.AddJournalLine("result.log was not written; it still holds what an earlier extraction "
                           "logged for " + std::to_string(kept.size()) + " other file" +
                           (kept.size() == 1 ? "" : "s") + ", and nothing of this run.");
    }
    throw;
  }
  if (!kept.empty()) state.AddJournalLine(KeptSectionsLine(kept));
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
void SaveLogOfFinishedFiles(RunState& state, RunOutputs& outputs, std::size_t files_started) {
  if (state.ResultLog.size() <= 2 * files_started) return;
  DropEmptyLastSection(state.ResultLog);
  try {
    SaveResultLog(state, outputs);
  } catch (const Error&) {
    // The failure already being reported says why (a full disk, most likely).
  }
}

// Stops inside one file: its unfinished output was discarded on the way out.
void AbandonFile(RunState& state, const RunRequest& request, const std::string& path) {
  state.SourceStream.Close();
  if (!request.mode.IsReplay()) DropEmptyLastSection(state.ResultLog);
  state.Observer().FileFinished();
  const std::string name(FileNamePart(request.mode.IsReplay() ? state.SourceFile : path));
  state.AddJournalLine("Stopped during " + name +
                       ": its output was not written, and an earlier file of that name is as it was.");
  state.MarkStopped();
}

}  // namespace

void ProcessFile(RunState& state, const RunRequest& request, const std::string& path,
                 ExtractOutputs& outputs) {
  state.Observer().FileStarted();
  if (request.mode.IsReplay()) {
    ProcessLog(state, path);
  } else {
    ExtractContext context{state, state.WorkDir, request.options, state.ResultLog, outputs};
    request.mode.Format()->Extract(context, path);
  }
  state.Observer().FileFinished();
}

namespace {

// The message of an insertion that failed in log `failed`: the error's own
// text first (scripts match it), then what became of the rest. A handler's
// "Nothing was written" speaks of its own file only once others were.
std::string InsertionFailure(std::string message, const RunState& state, const RunRequest& request,
                             std::size_t failed) {
  constexpr std::string_view kNothing = "Nothing was written";
  if (state.RebuiltFiles > 0 && message.ends_with(kNothing)) {
    message.resize(message.size() - kNothing.size());
    message += "Nothing of it was written";
  }
  if (state.RebuiltFiles > 0) {
    message += "; the " + std::to_string(state.RebuiltFiles) + " file" +
               (state.RebuiltFiles == 1 ? "" : "s") + " rebuilt before it stay";
  }
  for (std::size_t k = failed + 1; k < request.files.size(); ++k) {
    message += (k == failed + 1 ? "; not processed: " : ", ") +
               std::string(FileNamePart(request.files[k]));
  }
  return message;
}

// Hands every listed file to the dispatcher until the list ends or a stop
// request ends the run.
void ProcessFiles(RunState& state, const RunRequest& request, RunOutputs& outputs) {
  const std::size_t count = request.files.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& path = request.files[i];
    state.ResultLog.push_back("#Format: " + std::string(FormatNameOf(request)));
    state.ResultLog.push_back("#Source: " + path);
    try {
      ProcessFile(state, request, path, outputs);
    } catch (const FileAbandoned&) {
      AbandonFile(state, request, path);
      return;
    } catch (const Error& error) {
      state.SourceStream.Close();
      if (!request.mode.IsReplay()) {
        SaveLogOfFinishedFiles(state, outputs, i + 1);
        throw;
      }
      if (state.Checking) throw;
      throw Error(InsertionFailure(error.what(), state, request, i));
    } catch (...) {
      // The source is closed before anyone reports the error.
      state.SourceStream.Close();
      if (!request.mode.IsReplay()) SaveLogOfFinishedFiles(state, outputs, i + 1);
      throw;
    }
    state.SetTotal(TotalAfterFile(i, count));
    if (state.Stopped()) return;
    if (state.StopRequested() && i + 1 < count) {
      state.MarkStopped();
      return;
    }
  }
}

// The reporter of an extraction's compare pass: it shows nothing (the write
// pass reports), but a stop request still ends it.
class QuietReporter : public Reporter {
 public:
  explicit QuietReporter(RunState& state) : state_(state) {}
  void SetStatus(std::string_view) override {}
  void SetProgress(int) override {}
  void StepProgressTo(int) override { StopPoint(); }
  void AddResult(std::string_view) override {}
  void StopPoint() override { state_.StopPoint(); }

 private:
  RunState& state_;
};

// The earlier result.log of the working folder, if there is one; one that
// cannot be read ends the run before anything is written.
Lines EarlierResultLog(const RunState& state) {
  const std::optional<std::string> earlier = FindExistingIgnoringCase(ResultLogPath(state));
  return earlier ? LoadLines(*earlier, kLogLimit) : Lines();
}

// No output of this run may take a file of a section the new log keeps.
void ReserveKeptOutputs(const RunState& state, const RunRequest& request, RunOutputs& outputs) {
  for (const LogSection& section : KeptSections(state.EarlierResultLog, request.files)) {
    for (const std::string& output : OutputsOf(section)) {
      outputs.Reserve(ResolveAgainst(state.WorkDir, output));
    }
  }
}

// The first pass of an extraction: every listed file is extracted without
// writing, its outputs compared with the files already there. A file that
// fails here fails again in the write pass, at its place in the run.
void CompareWithExistingFiles(RunState& state, const RunRequest& request, RunOutputs& outputs) {
  QuietReporter quiet(state);
  outputs.StartPass(RunOutputs::Pass::kCompare, quiet);
  Lines written;
  for (const std::string& path : request.files) {
    ExtractContext context{quiet, state.WorkDir, request.options, written, outputs};
    try {
      request.mode.Format()->Extract(context, path);
    } catch (const Error&) {
      // Reported by the write pass.
    }
  }
}

// Prepares an extraction; false when a stop request came before anything
// was written.
bool PrepareExtraction(RunState& state, const RunRequest& request, RunOutputs& outputs) {
  state.EarlierResultLog = EarlierResultLog(state);
  ReserveKeptOutputs(state, request, outputs);
  if (!request.overwrite) {
    try {
      CompareWithExistingFiles(state, request, outputs);
    } catch (const FileAbandoned&) {
      state.MarkStopped();
      return false;
    }
    if (!outputs.Differing().empty()) throw ReplacementRefused(state.WorkDir, outputs.Differing());
  }
  outputs.StartPass(RunOutputs::Pass::kWrite, state);
  outputs.GuardReplacements(!request.overwrite);
  return true;
}

// A working folder that is a file can take no output: the insertion fails
// on it, so a check reports it as its error.
bool WorkDirIsUsable(RunState& state) {
  const std::optional<std::string> existing = FindExistingIgnoringCase(state.WorkDir);
  if (!existing || system::IsFolder(*existing)) return true;
  const std::string message = "Cannot create folder " + state.WorkDir + ": a file has that name";
  if (!state.Checking) throw Error(message);
  state.SetProblemPlace(state.WorkDir, 0, {});
  state.ReportCheckError(message);
  return false;
}

// How many differing files a message lists by name.
constexpr std::size_t kListedFiles = 20;

std::string ReplacementMessage(const std::string& work_dir, const std::vector<std::string>& files) {
  std::string message = "Nothing was extracted: " + std::to_string(files.size()) +
                        (files.size() == 1 ? " file" : " files") + " in " + work_dir +
                        (files.size() == 1 ? " differs" : " differ") +
                        " from what this extraction would write, and may hold your edits:";
  for (std::size_t i = 0; i < files.size() && i < kListedFiles; ++i) message += "\n  " + files[i];
  if (files.size() > kListedFiles) {
    message += "\n  and " + std::to_string(files.size() - kListedFiles) + " more";
  }
  return message +
         "\nExtract into another working folder, or allow the extraction to replace them.";
}

}  // namespace

ReplacementRefused::ReplacementRefused(const std::string& work_dir, std::vector<std::string> files)
    : Error(ReplacementMessage(work_dir, files)), files_(std::move(files)) {}

std::string CheckSummary(int errors, int warnings, bool stopped) {
  const auto count = [](int n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
  };
  if (stopped) {
    return "Check stopped before its end: " + count(errors, "error") + ", " +
           count(warnings, "warning") + " in what it looked at.";
  }
  return "Check finished: " + count(errors, "error") + ", " + count(warnings, "warning") + ".";
}

RunEnd RunProcess(RunState& state, const RunRequest& request) {
  if (request.check_only && !request.mode.IsReplay()) {
    throw Error("Only project logs can be checked, not game files to extract");
  }
  state.Checking = request.check_only;
  state.RebuiltFiles = 0;
  state.ClearStopRequest();
  state.Observer().ResultsCleared();
  state.ResultLog.clear();
  state.WorkDir = request.work_dir;
  state.SetTotal(0);

  RunOutputs outputs(state.WorkDir);
  outputs.StartPass(RunOutputs::Pass::kWrite, state);
  state.EarlierResultLog.clear();
  if (request.mode.IsReplay()) {
    if (WorkDirIsUsable(state)) ProcessFiles(state, request, outputs);
  } else if (PrepareExtraction(state, request, outputs)) {
    ProcessFiles(state, request, outputs);
  }

  state.SetStatus("");
  state.Observer().ExtractedCleared();
  state.SetProgress(0);
  state.SetTotal(0);
  if (!state.ResultLog.empty() && !request.mode.IsReplay()) {
    SaveResultLog(state, outputs);
  }
  if (state.Stopped()) state.AddJournalLine(kStoppedLine);
  if (request.check_only && request.measure_texts && !state.Stopped()) {
    ReportMeasurements(state, MeasureProject(state.WorkDir, request.files, false));
  }
  if (request.check_only) {
    state.AddJournalLine(CheckSummary(state.CheckErrors(), state.CheckWarnings(), state.Stopped()));
  }
  return state.Stopped() ? RunEnd::kStopped : RunEnd::kCompleted;
}

}  // namespace eitool

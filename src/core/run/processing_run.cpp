#include "core/run/processing_run.h"

#include <filesystem>
#include <optional>
#include <unordered_set>
#include <utility>

#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
#include "core/platform/file_system.h"
#include "core/platform/lines.h"
#include "core/platform/native_path.h"
#include "core/platform/paths.h"
#include "core/platform/text_format.h"
#include "core/project/log_files.h"
#include "core/project/project_log.h"
#include "core/run/measure_report.h"
#include "core/run/replay.h"
#include "core/run/run_outputs.h"

namespace eitool {

namespace {

int TotalAfterFile(std::size_t index, std::size_t count) {
  return static_cast<int>(index * 100 / count);
}

// "result.log keeps what an earlier extraction logged for 2 other files: A.MTD, B.MTD."
std::string CarriedOverLine(const std::vector<LogSection>& carried) {
  std::string line = "result.log keeps what an earlier extraction logged for " +
                     Counted(carried.size(), "other file") + ": ";
  for (std::size_t i = 0; i < carried.size(); ++i) {
    line += (i > 0 ? ", " : "") + std::string(FileNamePart(carried[i].source));
  }
  return line + ".";
}

// The extraction of the listed files. It alone keeps the project log of what
// it wrote, and the earlier result.log of the working folder whose sections
// for other sources go into the new one.
class Extraction {
 public:
  Extraction(RunReporter& reporter, const RunRequest& request, RunOutputs& outputs)
      : reporter_(reporter), request_(request), outputs_(outputs) {}

  // Prepares the write pass; false when a stop request came before anything
  // was written.
  bool Prepare();
  // Extracts one listed file, its two head lines first in the log.
  void ExtractFile(const std::string& path);
  // The file in hand was stopped: its section stays in the log only when it
  // lists files that file wrote.
  void AbandonFile() { DropEmptyLastSection(result_log_); }
  // After a failure, result.log must describe exactly the files this run has
  // put on disk, or an earlier run's log would pair its sources with our
  // files. A run that wrote nothing leaves an earlier log as it is.
  void SaveLogOfFinishedFiles(std::size_t files_started);
  // Writes result.log when this run logged anything.
  void Finish() {
    if (!result_log_.empty()) SaveResultLog();
  }

 private:
  std::string ResultLogPath() const { return JoinPath(request_.work_dir, "result.log"); }
  Lines LoadEarlierResultLog() const;
  std::string EarlierFile(std::string_view listed) const;
  void MakePortable(std::vector<LogSection>& carried) const;
  Lines PortableLog() const;
  void ReserveCarriedOverOutputs(RunOutputs& outputs) const;
  Lines CompareWithExistingFiles(RunOutputs& outputs, const ExtractOptions& options);
  std::vector<std::string> WorkLeavingTheProject(const Lines& listed);
  std::string MergedResultLog(std::vector<LogSection>& carried) const;
  bool KeepWhatStillHolds(const std::vector<LogSection>& carried);
  void SaveResultLog();

  RunReporter& reporter_;
  const RunRequest& request_;
  RunOutputs& outputs_;
  Lines result_log_;                       // the project log of this run
  Lines earlier_result_log_;               // the result.log found in the working folder
  std::optional<LogFiles> earlier_files_;  // where the files it lists are
};

// The earlier result.log of the working folder, if there is one; one that
// cannot be read ends the run before anything is written.
Lines Extraction::LoadEarlierResultLog() const {
  const std::optional<std::string> earlier = FindExistingIgnoringCase(ResultLogPath());
  return earlier ? LoadLines(*earlier, kLogLimit) : Lines();
}

// The file an output line of the earlier result.log names.
std::string Extraction::EarlierFile(std::string_view listed) const {
  return earlier_files_ ? earlier_files_->Resolve(listed)
                        : ResolveAgainst(request_.work_dir, listed);
}

// The carried-over sections name their files as the new log does: those inside the
// working folder relative to it, so that a copied project reads its own.
void Extraction::MakePortable(std::vector<LogSection>& carried) const {
  for (LogSection& section : carried) {
    for (std::string& line : section.lines) {
      if (TagOf(line) != LogTag::kNone || FirstWord(line).empty()) continue;
      line = LogFiles::Listed(request_.work_dir, EarlierFile(line));
    }
  }
}

// This run's log with the files inside the working folder named relative to it.
Lines Extraction::PortableLog() const {
  Lines log = result_log_;
  for (std::string& line : log) {
    if (TagOf(line) == LogTag::kNone) line = LogFiles::Listed(request_.work_dir, line);
  }
  return log;
}

// No output of this run may take a file of a section the new log keeps.
void Extraction::ReserveCarriedOverOutputs(RunOutputs& outputs) const {
  for (const LogSection& section : SectionsToCarryOver(earlier_result_log_, request_.files)) {
    for (const std::string& output : OutputsOf(section)) {
      outputs.Reserve(EarlierFile(output));
    }
  }
}

// The first pass of an extraction in the form `options` says: every listed
// file is extracted without writing, its outputs compared with the files
// already there. Returns the log it would write. A file that fails here
// fails again in the write pass, at its place in the run.
Lines Extraction::CompareWithExistingFiles(RunOutputs& outputs, const ExtractOptions& options) {
  NullReporter quiet(reporter_);  // the write pass reports
  outputs.StartPass(RunOutputs::Pass::kCompare, quiet);
  const FormatRow& format = *request_.mode.Format();
  Lines written;
  for (const std::string& path : request_.files) {
    AppendSection(written, format.LogName, path);
    ExtractContext context{quiet, request_.work_dir, options, written, outputs};
    try {
      format.Extract(context, path);
    } catch (const Error&) {
      // Reported by the write pass.
    }
  }
  return written;
}

// Every form an extraction of `format` can take but `options`: its plain
// form, then its variants.
std::vector<ExtractOptions> OtherForms(const FormatRow& format, const ExtractOptions& options) {
  std::vector<ExtractOptions> forms;
  if (options.Variant != nullptr) forms.push_back({});
  for (const ExtractVariant& variant : format.Variants) {
    if (&variant != options.Variant) forms.push_back({.Variant = &variant});
  }
  return forms;
}

// The folded paths of the files a log's sections list.
std::unordered_set<std::string> ListedFiles(const Lines& log, const std::string& work_dir) {
  std::unordered_set<std::string> listed;
  for (const LogSection& section : SectionsOf(log)) {
    for (const std::string& output : OutputsOf(section)) {
      listed.insert(FoldedName(ResolveAgainst(work_dir, output)));
    }
  }
  return listed;
}

// The files the earlier result.log lists for sources extracted again that
// the new log (`listed`, the compare pass's) would no longer list: an
// extraction in another form, or a line the translator edited. Each file
// that is there is the translator's work unless it is exactly what an
// extraction in some form writes at that path: then it is the earlier
// extraction's own and may leave the log quietly. A path no form writes is
// a line the translator edited, and its file is work.
std::vector<std::string> Extraction::WorkLeavingTheProject(const Lines& listed) {
  const std::unordered_set<std::string> listed_now = ListedFiles(listed, request_.work_dir);
  std::vector<std::string> leaving;
  for (const LogSection& section : SectionsOf(earlier_result_log_)) {
    if (!HoldsSource(request_.files, section.source)) continue;
    for (const std::string& output : OutputsOf(section)) {
      std::string path = EarlierFile(output);
      if (!listed_now.contains(FoldedName(path)) && FindExistingIgnoringCase(path)) {
        leaving.push_back(std::move(path));
      }
    }
  }
  if (leaving.empty()) return {};

  std::vector<bool> as_extracted(leaving.size(), false);
  for (const ExtractOptions& form : OtherForms(*request_.mode.Format(), request_.options)) {
    RunOutputs other(request_.work_dir);
    ReserveCarriedOverOutputs(other);
    const std::unordered_set<std::string> listed_then =
        ListedFiles(CompareWithExistingFiles(other, form), request_.work_dir);
    for (std::size_t i = 0; i < leaving.size(); ++i) {
      if (listed_then.contains(FoldedName(leaving[i])) && other.FoundIdentical(leaving[i])) {
        as_extracted[i] = true;
      }
    }
  }
  std::vector<std::string> work;
  for (std::size_t i = 0; i < leaving.size(); ++i) {
    if (!as_extracted[i]) work.push_back(outputs_.Shown(leaving[i]));
  }
  return work;
}

// True when the working folder is missing or holds nothing, so no output
// can meet an earlier file: the first pass would only repeat the work. One
// that cannot be listed is not known to be empty.
bool HoldsNothing(const std::string& folder) {
  const std::filesystem::path path = ToNativePath(folder.empty() ? std::string(".") : folder);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return true;
  if (error || status.type() != std::filesystem::file_type::directory) return false;
  const bool empty = std::filesystem::is_empty(path, error);
  return !error && empty;
}

bool Extraction::Prepare() {
  earlier_result_log_ = LoadEarlierResultLog();
  const std::vector<std::string_view> earlier(earlier_result_log_.begin(),
                                              earlier_result_log_.end());
  earlier_files_.emplace(ResultLogPath(), earlier, request_.work_dir);
  ReserveCarriedOverOutputs(outputs_);
  // Files another run adds meanwhile are still refused by the write pass's guard.
  if (!request_.overwrite && !HoldsNothing(request_.work_dir)) {
    std::vector<std::string> leaving;
    try {
      leaving = WorkLeavingTheProject(CompareWithExistingFiles(outputs_, request_.options));
    } catch (const FileAbandoned&) {
      reporter_.MarkStopped();
      return false;
    }
    if (!outputs_.Differing().empty() || !leaving.empty()) {
      throw ReplacementRefused(request_.work_dir, outputs_.Differing(), std::move(leaving));
    }
  }
  outputs_.StartPass(RunOutputs::Pass::kWrite, reporter_);
  outputs_.GuardReplacements(!request_.overwrite);
  return true;
}

void Extraction::ExtractFile(const std::string& path) {
  const FormatRow& format = *request_.mode.Format();
  AppendSection(result_log_, format.LogName, path);
  ExtractContext context{reporter_, request_.work_dir, request_.options, result_log_, outputs_};
  format.Extract(context, path);
}

// The text of the sections of the earlier result.log for sources this run
// did not extract, then this run's sections.
std::string Extraction::MergedResultLog(std::vector<LogSection>& carried) const {
  carried = SectionsToCarryOver(earlier_result_log_, SourcesOf(result_log_));
  MakePortable(carried);
  std::string merged = JoinLines(LinesOf(carried));
  merged += JoinLines(PortableLog());
  return merged;
}

// What becomes of the earlier result.log when the new one cannot be written.
// Its sections for sources this run extracted again would pair those
// sources with the files this run has just written, so they go; those of
// the other sources still hold and stay. The earlier log is left as it is
// when it holds nothing else, cut down to them when it does (a smaller
// file may still fit where the whole one did not), and taken away when
// even that fails or nothing of it holds: no log is better than one that
// misleads. True when it keeps something.
bool Extraction::KeepWhatStillHolds(const std::vector<LogSection>& carried) {
  const std::optional<std::string> earlier = FindExistingIgnoringCase(ResultLogPath());
  if (!earlier) return false;
  const Lines holding = LinesOf(carried);
  if (!carried.empty() && holding == earlier_result_log_) return true;
  if (!carried.empty()) {
    try {
      outputs_.WriteOwnFile(*earlier, JoinLines(holding));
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
void Extraction::SaveResultLog() {
  std::vector<LogSection> carried;
  const std::string merged = MergedResultLog(carried);
  try {
    outputs_.WriteOwnFile(ResultLogPath(), merged);
  } catch (const Error&) {
    if (KeepWhatStillHolds(carried)) {
      reporter_.AddJournalLineEvenInCheck(
          "result.log was not written; it still holds what an earlier "
          "extraction logged for " +
          Counted(carried.size(), "other file") + ", and nothing of this run.");
    }
    throw;
  }
  if (!carried.empty()) reporter_.AddJournalLineEvenInCheck(CarriedOverLine(carried));
}

void Extraction::SaveLogOfFinishedFiles(std::size_t files_started) {
  if (result_log_.size() <= 2 * files_started) return;
  DropEmptyLastSection(result_log_);
  try {
    SaveResultLog();
  } catch (const Error&) {
    // The failure already being reported says why (a full disk, most likely).
  }
}

// One run over the listed files: an extraction, or the replay of the
// project logs they are (or list).
class ProcessingRun {
 public:
  ProcessingRun(RunReporter& reporter, const RunRequest& request)
      : reporter_(reporter), request_(request), outputs_(request.work_dir) {
    if (!request.mode.IsReplay()) extraction_.emplace(reporter, request, outputs_);
  }

  RunEnd Run();

 private:
  bool WorkDirIsUsable();
  void ProcessFiles();
  void ProcessFile(const std::string& path);
  void AbandonFile(const std::string& path);
  std::string InsertionFailure(std::string message, std::size_t failed) const;
  bool MeasuresTexts() const { return request_.check_only && request_.measure_texts; }

  RunReporter& reporter_;
  const RunRequest& request_;
  RunOutputs outputs_;
  std::optional<Extraction> extraction_;  // none in a replay
  ReplayTally tally_;
  InsertedData inserted_;  // what a check's inserters hand over for measuring
};

// The per-file dispatcher: extracts `path` with the request's format, or
// replays it as a project log.
void ProcessingRun::ProcessFile(const std::string& path) {
  reporter_.Observer().FileStarted();
  if (extraction_) {
    extraction_->ExtractFile(path);
  } else {
    ProcessLog(reporter_, request_.work_dir, path, tally_, MeasuresTexts() ? &inserted_ : nullptr);
  }
  reporter_.Observer().FileFinished();
}

// Stops inside one file: its unfinished output was discarded on the way out.
void ProcessingRun::AbandonFile(const std::string& path) {
  if (extraction_) extraction_->AbandonFile();
  reporter_.Observer().FileFinished();
  const std::string name(FileNamePart(extraction_ ? path : tally_.source_in_hand));
  reporter_.AddJournalLineEvenInCheck(
      "Stopped during " + name +
      ": its output was not written, and an earlier file of that name is as "
      "it was.");
  reporter_.MarkStopped();
}

// The message of an insertion that failed in log `failed`: the error's own
// text first (scripts match it), then what became of the rest. A handler's
// "Nothing was written" speaks of its own file only once others were.
std::string ProcessingRun::InsertionFailure(std::string message, std::size_t failed) const {
  constexpr std::string_view kNothing = "Nothing was written";
  const int rebuilt = tally_.rebuilt_files;
  if (rebuilt > 0 && message.ends_with(kNothing)) {
    message.resize(message.size() - kNothing.size());
    message += "Nothing of it was written";
  }
  if (rebuilt > 0) {
    message += "; the " + Counted(rebuilt, "file") + " rebuilt before it stay";
  }
  // Each log by its path: a project's logs are mostly all called result.log.
  for (std::size_t k = failed + 1; k < request_.files.size(); ++k) {
    message += (k == failed + 1 ? "; not processed: " : ", ") + request_.files[k];
  }
  return message;
}

// Hands every listed file to the dispatcher until the list ends or a stop
// request ends the run. A replay's source is closed (its replay ended)
// before anyone reports an error.
void ProcessingRun::ProcessFiles() {
  const std::size_t count = request_.files.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& path = request_.files[i];
    try {
      ProcessFile(path);
    } catch (const FileAbandoned&) {
      AbandonFile(path);
      return;
    } catch (const Error& error) {
      if (extraction_) {
        extraction_->SaveLogOfFinishedFiles(i + 1);
        throw;
      }
      if (reporter_.CheckOnly()) throw;
      throw Error(InsertionFailure(error.what(), i));
    } catch (...) {
      if (extraction_) extraction_->SaveLogOfFinishedFiles(i + 1);
      throw;
    }
    reporter_.SetTotal(TotalAfterFile(i, count));
    if (reporter_.Stopped()) return;
    if (reporter_.StopRequested() && i + 1 < count) {
      reporter_.MarkStopped();
      return;
    }
  }
}

// A working folder that is a file can take no output: the insertion fails
// on it, so a check reports it as its error.
bool ProcessingRun::WorkDirIsUsable() {
  const std::optional<std::string> existing = FindExistingIgnoringCase(request_.work_dir);
  if (!existing || system::IsFolder(*existing)) return true;
  const std::string message =
      "Cannot create folder " + request_.work_dir + ": a file has that name";
  if (!reporter_.CheckOnly()) throw Error(message);
  reporter_.SetProblemPlace(request_.work_dir, 0, {});
  reporter_.ReportCheckError(message);
  return false;
}

RunEnd ProcessingRun::Run() {
  reporter_.StartRun(request_.check_only);
  reporter_.Observer().JournalCleared();
  reporter_.SetTotal(0);

  outputs_.StartPass(RunOutputs::Pass::kWrite, reporter_);
  if (!extraction_) {
    // What the check refuses of the texts' measures the insertion refuses
    // too, before it writes anything.
    if (!request_.check_only && request_.measure_texts) {
      MeasureBeforeInsertion(reporter_, request_.work_dir, request_.files);
    }
    if (WorkDirIsUsable()) {
      RefuseOutputsWrittenTwice(reporter_, request_.work_dir, request_.files);
      ProcessFiles();
    }
  } else if (extraction_->Prepare()) {
    ProcessFiles();
  }

  reporter_.SetStatus("");
  reporter_.Observer().ExtractedCleared();
  reporter_.SetProgress(0);
  reporter_.SetTotal(0);
  if (extraction_) extraction_->Finish();
  if (reporter_.Stopped()) reporter_.AddJournalLineEvenInCheck(kStoppedLine);
  if (MeasuresTexts() && !reporter_.Stopped()) {
    ReportMeasurements(reporter_, MeasureInserted(std::move(inserted_), false));
  }
  if (request_.check_only) {
    reporter_.AddJournalLineEvenInCheck(
        CheckSummary(reporter_.CheckErrors(), reporter_.CheckWarnings(), reporter_.Stopped()));
  }
  return reporter_.Stopped() ? RunEnd::kStopped : RunEnd::kCompleted;
}

// How many differing files a message lists by name.
constexpr std::size_t kListedFiles = 20;

void AppendListed(std::string& message, const std::vector<std::string>& files) {
  for (std::size_t i = 0; i < files.size() && i < kListedFiles; ++i) message += "\n  " + files[i];
  if (files.size() > kListedFiles) {
    message += "\n  and " + std::to_string(files.size() - kListedFiles) + " more";
  }
}

std::string ReplacementMessage(const std::string& work_dir, const std::vector<std::string>& files,
                               const std::vector<std::string>& leaving) {
  std::string message = "Nothing was extracted: ";
  if (!files.empty()) {
    message += Counted(files.size(), "file") + " in " + work_dir + " " +
               OneOrMany(files.size(), "differs", "differ") +
               " from what this extraction would write, and may hold your edits:";
    AppendListed(message, files);
  }
  if (!leaving.empty()) {
    message += std::string(files.empty() ? "" : "\nAnd ") + Counted(leaving.size(), "file") +
               " that result.log lists for a file extracted again would leave the project "
               "(this extraction lists other files for it), and " +
               OneOrMany(leaving.size(), "is", "are") +
               " not as an extraction writes them, so may hold your edits:";
    AppendListed(message, leaving);
  }
  return message +
         "\nExtract into another working folder, or allow the extraction to replace them.";
}

}  // namespace

ReplacementRefused::ReplacementRefused(const std::string& work_dir, std::vector<std::string> files,
                                       std::vector<std::string> leaving)
    : Error(ReplacementMessage(work_dir, files, leaving)),
      files_(std::move(files)),
      leaving_(std::move(leaving)) {}

std::string CheckSummary(int errors, int warnings, bool stopped) {
  if (stopped) {
    return "Check stopped before its end: " + Counted(errors, "error") + ", " +
           Counted(warnings, "warning") + " in what it looked at.";
  }
  return "Check finished: " + Counted(errors, "error") + ", " + Counted(warnings, "warning") + ".";
}

RunEnd RunProcess(RunReporter& reporter, const RunRequest& request) {
  if (request.check_only && !request.mode.IsReplay()) {
    throw Error("Only project logs can be checked, not game files to extract");
  }
  return ProcessingRun(reporter, request).Run();
}

}  // namespace eitool

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/formats/format_table.h"
#include "core/platform/error.h"
#include "core/run/run_mode.h"
#include "core/run/run_reporter.h"

namespace eitool {

/// What the front end hands to a run once the working folder is chosen.
struct RunRequest {
  std::vector<std::string> files;        ///< the list's paths in list order
  RunMode mode = RunMode::ReplayLogs();  ///< an extraction of a format, or a replay
  ExtractOptions options;                ///< how an extraction writes its files
  std::string work_dir;                  ///< the chosen working folder
  /// A check of a replay: everything is read and built as for the
  /// insertion, nothing is written, and every problem is reported.
  bool check_only = false;
  /// An extraction may replace existing files that differ from what it
  /// writes (the translator's edits among them). Off, it finds every such
  /// file before writing anything and stops with ReplacementRefused.
  bool overwrite = false;
  /// A check also measures every translated line in the game's font.
  bool measure_texts = true;
};

/// The error that stops an extraction before it writes anything, because
/// files it would replace differ from what it would write, or because files
/// result.log lists for a file extracted again would leave the project
/// although they are not as an extraction wrote them.
class ReplacementRefused : public Error {
 public:
  ReplacementRefused(const std::string& work_dir, std::vector<std::string> files,
                     std::vector<std::string> leaving = {});
  /// The differing files, relative to the working folder when inside it.
  const std::vector<std::string>& Files() const { return files_; }
  /// The files that would leave the project, named the same way.
  const std::vector<std::string>& Leaving() const { return leaving_; }

 private:
  std::vector<std::string> files_;
  std::vector<std::string> leaving_;
};

/// How a run that raised no error ended.
enum class RunEnd { kCompleted, kStopped };

/// The journal line added when a stop request ended a run early.
inline constexpr std::string_view kStoppedLine = "Stopped at the user's request.";

/// The processing run from the chosen working folder on: every listed file
/// is extracted with the request's format (each with its two head lines in
/// the new project log) or replayed as a project log, the whole-run bar is
/// kept, and after an extraction `result.log` is written. Errors propagate
/// as `Error` and end the run where they arise.
RunEnd RunProcess(RunReporter& reporter, const RunRequest& request);

/// The line that ends a check: "Check finished: 2 errors, 1 warning.", or
/// for a check that a stop request ended early, a line that says so.
std::string CheckSummary(int errors, int warnings, bool stopped = false);

}  // namespace eitool

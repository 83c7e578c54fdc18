#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats/format_table.h"
#include "core/project/project_log.h"
#include "core/run/run_reporter.h"

// The insertion run that replays a project log.
namespace eitool {

/// Hands `lines` from `index` on to the inserter of `format`: a whole
/// section (up to the next tag line) or exactly one line, as the format's
/// row says. `context` gives the inserter everything else; its Lines and
/// OutputPath (the working folder + the source's file name) are set here.
/// Returns the index of the next line to examine.
std::size_t RunInserter(const FormatRow& format, std::span<const std::string_view> lines,
                        std::size_t index, InsertContext context);

/// What the replays of one run tell the run: how many sources they have
/// rebuilt, and the source in hand (for the line a stop request leaves).
struct ReplayTally {
  int rebuilt_files = 0;
  std::string source_in_hand;
};

/// Replays one project log (the path is resolved against `work_dir`): each
/// "#Source:" line hands the lines after it to the inserter of the format in
/// force, which writes the rebuilt file into `work_dir`. The log is read as
/// it is and never rewritten. In a check, `inserted` (when given) receives
/// what the inserters read and built, for measuring the texts afterwards.
void ProcessLog(RunReporter& reporter, const std::string& work_dir, const std::string& path,
                ReplayTally& tally, InsertedData* inserted = nullptr);

/// Refuses, before anything is written, a replay of `logs` (resolved against
/// `work_dir`) that would rebuild two "#Source:" lines into one output: two
/// game files of one name, or one file named twice. A check reports each
/// such pair as its error; an insertion fails on the first. Logs that cannot
/// be read are left to the replay to report.
void RefuseOutputsWrittenTwice(RunReporter& reporter, const std::string& work_dir,
                               const std::vector<std::string>& logs);

}  // namespace eitool

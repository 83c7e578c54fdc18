#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats/format_table.h"
#include "core/platform/lines.h"
#include "core/run/run_reporter.h"

// The project log: its tags and the insertion run that replays it.
namespace eitool {

enum class LogTag { kNone, kFormat, kSource, kTarget };

/// The first word of a line: leading white space skipped, up to the next white space.
std::string_view FirstWord(std::string_view line);

/// The tag a line carries: its first word compared exactly with "#Format:",
/// "#Source:" and "#Target", in that order.
LogTag TagOf(std::string_view line);

/// The line with its tag cut off: the first (tag length + 1) characters
/// removed, counted from the line's first character whatever it is.
std::string CutTag(std::string_view line, LogTag tag);

/// The end of the section that starts at `first`: the index of the first
/// line from there on that carries a tag, or the number of lines.
std::size_t SectionEnd(std::span<const std::string_view> lines, std::size_t first);

/// Hands `lines` from `index` on to the inserter of `format`: a whole
/// section (up to the next tag line) or exactly one line, as the format's
/// row says. `context` gives the inserter everything else; its Lines and
/// OutputPath (the working folder + the source's file name) are set here.
/// Returns the index of the next line to examine.
std::size_t RunInserter(const FormatRow& format, std::span<const std::string_view> lines,
                        std::size_t index, InsertContext context);

/// Loads a project log or list file as lines; a UTF-8 byte-order mark at
/// its start (Windows Notepad writes one) is no part of its first line.
Lines LoadProjectLines(const std::string& path, const SizeLimit& limit);
/// Loads a project list file: one project log per line. A relative path is
/// taken from the list file's own folder, so that a project folder moved or
/// copied with its list keeps working; an absolute one stays as it is, and
/// so does an empty line.
Lines LoadListFile(const std::string& path);
/// The same as views into `text`, which receives the file's contents: a log
/// lists thousands of images, and a view of each line is enough to replay it.
std::vector<std::string_view> LoadProjectLineViews(const std::string& path, const SizeLimit& limit,
                                                   std::string& text);

/// True for a line whose first word looks like a tag but is none: "#Source"
/// without its colon, "#Format:PAK" without the blank, "#source:".
bool LooksLikeTag(std::string_view line);

/// What the replays of one run tell the run: how many sources they have
/// rebuilt, and the source in hand (for the line a stop request leaves).
struct ReplayTally {
  int rebuilt_files = 0;
  std::string source_in_hand;
};

/// Replays one project log (the path is resolved against `work_dir`): each
/// "#Source:" line hands the lines after it to the inserter of the format in
/// force, which writes the rebuilt file into `work_dir`. The log is read as
/// it is and never rewritten. In a check, `kept` (when given) receives what
/// the inserters read and built, for measuring the texts afterwards.
void ProcessLog(RunReporter& reporter, const std::string& work_dir, const std::string& path,
                ReplayTally& tally, KeptForMeasuring* kept = nullptr);

/// Refuses, before anything is written, a replay of `logs` (resolved against
/// `work_dir`) that would rebuild two "#Source:" lines into one output: two
/// game files of one name, or one file named twice. A check reports each
/// such pair as its error; an insertion fails on the first. Logs that cannot
/// be read are left to the replay to report.
void RefuseOutputsWrittenTwice(RunReporter& reporter, const std::string& work_dir,
                               const std::vector<std::string>& logs);

}  // namespace eitool

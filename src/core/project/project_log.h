#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/lines.h"
#include "core/platform/size_limits.h"

// The project log (result.log), the one place that knows its grammar: the
// tags, the sections they open, reading a log (or a list of logs), writing
// a section's head lines, and carrying an earlier log's sections over into
// a new one.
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

/// True for a line whose first word looks like a tag but is none: "#Source"
/// without its colon, "#Format:PAK" without the blank, "#source:".
bool LooksLikeTag(std::string_view line);

/// The end of the section that starts at `first`: the index of the first
/// line from there on that carries a tag, or the number of lines.
std::size_t SectionEnd(std::span<const std::string_view> lines, std::size_t first);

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

/// Appends the two head lines of a source's section: "#Format: " + the
/// format's log name, then "#Source: " + the source's path.
void AppendSection(Lines& log, std::string_view format, std::string_view source);

/// Removes the last section when it is nothing but its two head lines (the
/// section of a source that ended before it listed any file).
void DropEmptyLastSection(Lines& log);

/// One source's part of a project log: its "#Format:" line (the one in
/// force, when there is one), its "#Source:" line and the lines after it.
struct LogSection {
  std::string format_line;
  std::string source;  ///< the path after "#Source: ", blanks around it left out
  Lines lines;         ///< from the "#Source:" line on, up to the next tag line of a section
  std::size_t first_line = 0;  ///< the index of its "#Source:" line in the log
};

/// The sections of a log, in order. Lines before the first "#Source:" line
/// belong to no section and are left out.
std::vector<LogSection> SectionsOf(const Lines& log);

/// The format name of the "#Format:" line in force for `section` (empty
/// when there is none): its first word after the tag.
std::string FormatNameOf(const LogSection& section);

/// The path after the tag of the section's "#Source:" line, as written:
/// what the replay opens.
std::string SourceAsWritten(const LogSection& section);

/// The sources of `log`'s sections.
std::vector<std::string> SourcesOf(const Lines& log);

/// True when `sources` holds `source` (letter case aside).
bool HoldsSource(const std::vector<std::string>& sources, std::string_view source);

/// The output lines of a section: those that carry no tag.
std::vector<std::string> OutputsOf(const LogSection& section);

/// The sections of `earlier` whose source is not among `sources`: what a
/// new log carries over of an earlier one.
std::vector<LogSection> SectionsToCarryOver(const Lines& earlier,
                                            const std::vector<std::string>& sources);

/// The sections back as log lines, each opened by its "#Format:" line.
Lines LinesOf(const std::vector<LogSection>& sections);

}  // namespace eitool

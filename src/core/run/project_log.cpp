#include "core/run/project_log.h"

#include <array>
#include <cctype>
#include <span>

#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
#include "core/platform/paths.h"

namespace eitool {

namespace {

struct TagText {
  LogTag tag;
  std::string_view text;
};

constexpr std::array<TagText, 3> kTags = {{
    {LogTag::kFormat, "#Format:"},
    {LogTag::kSource, "#Source:"},
    {LogTag::kTarget, "#Target"},
}};

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view TextOf(LogTag tag) {
  for (const TagText& entry : kTags) {
    if (entry.tag == tag) return entry.text;
  }
  return {};
}

}  // namespace

std::string_view FirstWord(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && IsSpace(line[start])) ++start;
  std::size_t end = start;
  while (end < line.size() && !IsSpace(line[end])) ++end;
  return line.substr(start, end - start);
}

LogTag TagOf(std::string_view line) {
  const std::string_view word = FirstWord(line);
  for (const TagText& entry : kTags) {
    if (word == entry.text) return entry.tag;
  }
  return LogTag::kNone;
}

std::string CutTag(std::string_view line, LogTag tag) {
  const std::size_t cut = TextOf(tag).size() + 1;
  return cut < line.size() ? std::string(line.substr(cut)) : std::string();
}

Lines LoadProjectLines(const std::string& path, const SizeLimit& limit) {
  Lines lines = LoadLines(path, limit);
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (!lines.empty() && lines.front().starts_with(kByteOrderMark)) {
    lines.front().erase(0, kByteOrderMark.size());
  }
  return lines;
}

bool LooksLikeTag(std::string_view line) {
  const std::string_view first = FirstWord(line);
  if (!first.starts_with('#')) return false;  // most lines are paths: spare them the rest
  if (TagOf(line) != LogTag::kNone) return false;
  std::string word;
  for (const char c : first) word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word.starts_with("#format") || word.starts_with("#source") || word.starts_with("#target");
}

std::size_t SectionEnd(const Lines& lines, std::size_t first) {
  std::size_t end = first;
  while (end < lines.size() && TagOf(lines[end]) == LogTag::kNone) ++end;
  return end;
}

namespace {

// The index after the lines an inserter of `format` takes from `index` on.
std::size_t EndOfSection(const Lines& lines, const FormatRow& format, std::size_t index) {
  if (index >= lines.size()) return index;
  return format.Takes == InserterTakes::kSection ? SectionEnd(lines, index) : index + 1;
}

}  // namespace

std::size_t RunInserter(RunState& state, const FormatRow& format, std::size_t index) {
  const Lines& lines = state.LogLines;
  // A package source on the log's last line has nothing to rebuild from;
  // the one line a text or font needs must be there.
  if (index >= lines.size()) {
    if (format.Takes == InserterTakes::kSection) return index;
    throw ListIndexOutOfBounds(static_cast<long long>(index));
  }
  const std::size_t end = EndOfSection(lines, format, index);
  InsertContext context{state,
                        state.WorkDir,
                        state.SourceFile,
                        state.SourceStream,
                        std::span<const std::string>(lines).subspan(index, end - index),
                        JoinPath(state.WorkDir, FileNamePart(state.SourceFile)),
                        !state.Checking,
                        state.LogFile};
  format.Insert(context);
  return end;
}

namespace {

void OpenSource(RunState& state, const std::string& path) {
  state.SourceStream.Close();
  state.SourceFile = ResolveAgainst(state.WorkDir, path);
  // The rebuilt file takes the source's name, and a path ending in "/..",
  // "/." or "/" has none (each system would resolve it its own way).
  const std::string_view name = FileNamePart(state.SourceFile);
  if (name.empty() || name == "." || name == "..") {
    throw Error("Cannot open file " + state.SourceFile +
                ": the \"#Source:\" path names a folder, not a file");
  }
  if (FindExistingIgnoringCase(state.SourceFile)) {
    // Read-only, and still held against every other open while it is read.
    state.SourceStream = FileStream::Open(state.SourceFile, Access::kReadExclusive);
  }
}

// A "#Source:" line that no known format comes before is passed over; the
// translator is told, since it is mostly a misspelt "#Format:" line.
void WarnNoFormat(RunState& state, std::string_view path) {
  const std::string game(FileNamePart(path));
  if (state.LogFormatName.empty()) {
    state.AddWarning(game + " is not rebuilt: no \"#Format:\" line with a known format name comes "
                     "before its \"#Source:\" line");
    return;
  }
  std::string known;
  for (const FormatRow& row : Formats()) known += (known.empty() ? "" : ", ") + std::string(row.LogName);
  state.AddWarning(game + " is not rebuilt: its format \"" + state.LogFormatName +
                   "\" is none of " + known);
}

// Opens the source of a "#Source:" line and hands its section to the
// inserter of the format in force; returns the index of the next line to
// examine. A check reports what goes wrong and goes on after the section.
std::size_t DispatchSource(RunState& state, const std::string& path, std::size_t i,
                           bool& rebuilds) {
  const std::size_t next =
      state.LogFormat == nullptr ? i + 1 : EndOfSection(state.LogLines, *state.LogFormat, i + 1);
  if (state.LogFormat != nullptr) rebuilds = true;
  try {
    OpenSource(state, path);
    state.ShowProcessing(path);
    if (state.LogFormat == nullptr) {
      WarnNoFormat(state, path);
      return i + 1;
    }
    const std::size_t after = RunInserter(state, *state.LogFormat, i + 1);
    ++state.RebuiltFiles;
    return after;
  } catch (const Error& error) {
    if (!state.Checking) throw;
    state.SourceStream.Close();
    state.ReportCheckError(error.what());
    return next;
  }
}

// Examines line i of the log `log`; returns the index of the next line to
// examine. `rebuilds` becomes true once a source is handed to an inserter.
std::size_t ExamineLine(RunState& state, const std::string& log, std::size_t i, bool& rebuilds) {
  const std::string& line = state.LogLines[i];
  const LogTag tag = TagOf(line);
  if (tag == LogTag::kNone) return i + 1;

  std::string rest = CutTag(line, tag);
  state.LogLines[i] = rest;
  switch (tag) {
    case LogTag::kFormat:
      state.LogFormatName = FirstWord(rest);
      state.LogFormat = FormatByLogName(state.LogFormatName);
      return i + 1;
    case LogTag::kSource:
      state.SetProblemPlace(log, i + 1, std::string(FileNamePart(rest)));
      return DispatchSource(state, rest, i, rebuilds);
    default:
      return i + 1;
  }
}

// A line that was meant as a tag and is none is read as a file path or not
// at all; the translator is told where it is before anything is rebuilt.
void WarnOfFalseTags(RunState& state, const std::string& log) {
  for (std::size_t i = 0; i < state.LogLines.size(); ++i) {
    const std::string& line = state.LogLines[i];
    if (!LooksLikeTag(line)) continue;
    state.SetProblemPlace(log, i + 1, {});
    const std::string where =
        state.Checking ? "" : std::string(FileNamePart(log)) + ", line " + std::to_string(i + 1) + ": ";
    state.AddWarning(where + "\"" + std::string(FirstWord(line)) +
                     "\" looks like a tag but is none (a tag is \"#Format:\", \"#Source:\" or "
                     "\"#Target\", then a blank); the line is not read as one");
  }
}

// A log that hands nothing to any inserter writes nothing: a wrong file, or
// one whose "#Format:" lines are all misspelt.
void RefuseLogThatRebuildsNothing(RunState& state, const std::string& log) {
  std::string known;
  for (const FormatRow& row : Formats()) known += (known.empty() ? "" : ", ") + std::string(row.LogName);
  const std::string message = log + " rebuilds nothing: no \"#Source:\" line follows a \"#Format:\" "
                              "line of a known format (" + known + ")";
  if (!state.Checking) throw Error(message);
  state.SetProblemPlace(log, 0, {});
  state.ReportCheckError(message);
}

int TotalForLine(std::size_t i, std::size_t count) {
  // A log of one line has nothing to divide by: it is done once that line is.
  if (count <= 1) return 100;
  return static_cast<int>(static_cast<long long>(i) * 100 / static_cast<long long>(count - 1));
}

}  // namespace

void ProcessLog(RunState& state, const std::string& path) {
  const std::string resolved = ResolveAgainst(state.WorkDir, path);
  state.LogFile = resolved;
  state.LogLines.clear();
  state.SetProblemPlace(path, 0, {});
  try {
    state.LogLines = LoadProjectLines(resolved, kLogLimit);
  } catch (const Error& error) {
    if (!state.Checking) throw;
    state.ReportCheckError(error.what());
    return;
  }
  state.ShowProcessing(path);
  state.SetTotal(0);
  state.LogFormat = nullptr;
  state.LogFormatName.clear();
  WarnOfFalseTags(state, path);

  bool rebuilds = false;
  std::size_t i = 0;
  while (i < state.LogLines.size()) {
    state.ShowProcessing(path);
    state.SetTotal(TotalForLine(i, state.LogLines.size()));
    std::size_t next = ExamineLine(state, path, i, rebuilds);
    state.SourceStream.Close();
    state.AdvanceProgress();
    if (state.StopRequested() && next < state.LogLines.size()) {
      state.MarkStopped();
      return;
    }
    i = next;
  }
  if (!rebuilds) RefuseLogThatRebuildsNothing(state, path);
}

}  // namespace eitool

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
                        !state.Checking};
  format.Insert(context);
  return end;
}

namespace {

void OpenSource(RunState& state, const std::string& path) {
  state.SourceStream.Close();
  state.SourceFile = ResolveAgainst(state.WorkDir, path);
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
std::size_t DispatchSource(RunState& state, const std::string& path, std::size_t i) {
  const std::size_t next =
      state.LogFormat == nullptr ? i + 1 : EndOfSection(state.LogLines, *state.LogFormat, i + 1);
  try {
    OpenSource(state, path);
    state.ShowProcessing(path);
    if (state.LogFormat == nullptr) {
      WarnNoFormat(state, path);
      return i + 1;
    }
    return RunInserter(state, *state.LogFormat, i + 1);
  } catch (const Error& error) {
    if (!state.Checking) throw;
    state.SourceStream.Close();
    state.ReportCheckError(error.what());
    return next;
  }
}

// Examines line i of the log `log`; returns the index of the next line to examine.
std::size_t ExamineLine(RunState& state, const std::string& log, std::size_t i) {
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
      return DispatchSource(state, rest, i);
    default:
      return i + 1;
  }
}

int TotalForLine(std::size_t i, std::size_t count) {
  // A log of one line has nothing to divide by: it is done once that line is.
  if (count <= 1) return 100;
  return static_cast<int>(static_cast<long long>(i) * 100 / static_cast<long long>(count - 1));
}

}  // namespace

void ProcessLog(RunState& state, const std::string& path) {
  const std::string resolved = ResolveAgainst(state.WorkDir, path);
  state.LogLines.clear();
  state.SetProblemPlace(path, 0, {});
  try {
    state.LogLines = LoadLines(resolved, kLogLimit);
  } catch (const Error& error) {
    if (!state.Checking) throw;
    state.ReportCheckError(error.what());
    return;
  }
  state.ShowProcessing(path);
  state.SetTotal(0);
  state.LogFormat = nullptr;
  state.LogFormatName.clear();

  std::size_t i = 0;
  while (i < state.LogLines.size()) {
    state.ShowProcessing(path);
    state.SetTotal(TotalForLine(i, state.LogLines.size()));
    std::size_t next = ExamineLine(state, path, i);
    state.SourceStream.Close();
    state.AdvanceProgress();
    state.ProcessMessages();
    if (state.StopRequested() && next < state.LogLines.size()) {
      state.MarkStopped();
      return;
    }
    i = next;
  }
}

}  // namespace eitool

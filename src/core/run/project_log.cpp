#include "core/run/project_log.h"

#include <array>
#include <cctype>

#include "core/formats/font.h"
#include "core/formats/package.h"
#include "core/formats/text_table.h"
#include "core/platform/case_lookup.h"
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

std::uint8_t FormatModeOfName(std::string_view name) {
  // The table's last two names are empty; a name read from a line never is.
  if (name.empty()) return pmNone;
  for (std::size_t entry = 0; entry < FormatNames.size(); ++entry) {
    if (FormatNames[entry] == name) return FormatModes[entry];
  }
  return pmNone;
}

namespace {

// Calls the inserter of the format in force and returns the index of the
// first line it did not consume; that line is examined next.
std::size_t DispatchInserter(RunState& state, std::size_t next) {
  const std::string output = JoinPath(state.WorkDir, FileNamePart(state.SourceFile));
  switch (state.LogFormat) {
    case pmPackage:
      return InsertPackage(state, output, next);
    case pmText:
      return InsertText(state, output, next);
    case pmFont:
      return InsertFont(state, output, next);
    default:
      return next;
  }
}

void OpenSource(RunState& state, const std::string& path) {
  state.SourceStream.Close();
  state.SourceFile = ResolveAgainst(state.WorkDir, path);
  if (FindExistingIgnoringCase(state.SourceFile)) {
    state.SourceStream = FileStream::Open(state.SourceFile, Access::kReadWriteExclusive);
  }
}

// Examines one line; returns the index of the next line to examine.
std::size_t ExamineLine(RunState& state, std::size_t i) {
  const std::string& line = state.LogLines[i];
  const LogTag tag = TagOf(line);
  state.TagMissing = tag == LogTag::kNone ? 1 : 0;
  if (tag == LogTag::kNone) return i + 1;

  std::string rest = CutTag(line, tag);
  state.LogLines[i] = rest;
  switch (tag) {
    case LogTag::kFormat:
      state.LogFormat = FormatModeOfName(FirstWord(rest));
      return i + 1;
    case LogTag::kSource:
      OpenSource(state, rest);
      state.ShowProcessing(rest);
      return state.LogFormat == pmNone ? i + 1 : DispatchInserter(state, i + 1);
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
  state.LogLines = LoadLines(resolved);
  state.ShowProcessing(path);
  state.SetTotal(0);
  state.LogFormat = pmNone;

  std::size_t i = 0;
  while (i < state.LogLines.size()) {
    state.ShowProcessing(path);
    state.SetTotal(TotalForLine(i, state.LogLines.size()));
    std::size_t next = ExamineLine(state, i);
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

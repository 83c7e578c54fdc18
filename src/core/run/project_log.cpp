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

std::size_t RunInserter(RunState& state, const FormatRow& format, std::size_t index) {
  const Lines& lines = state.LogLines;
  std::size_t end = index;
  if (format.Takes == InserterTakes::kSection) {
    // A source on the log's last line has nothing to rebuild from.
    if (index >= lines.size()) return index;
    end = SectionEnd(lines, index);
  } else {
    if (index >= lines.size()) throw ListIndexOutOfBounds(static_cast<long long>(index));
    end = index + 1;
  }
  InsertContext context{state,
                        state.WorkDir,
                        state.SourceFile,
                        state.SourceStream,
                        std::span<const std::string>(lines).subspan(index, end - index),
                        JoinPath(state.WorkDir, FileNamePart(state.SourceFile))};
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

// Examines one line; returns the index of the next line to examine.
std::size_t ExamineLine(RunState& state, std::size_t i) {
  const std::string& line = state.LogLines[i];
  const LogTag tag = TagOf(line);
  if (tag == LogTag::kNone) return i + 1;

  std::string rest = CutTag(line, tag);
  state.LogLines[i] = rest;
  switch (tag) {
    case LogTag::kFormat:
      state.LogFormat = FormatByLogName(FirstWord(rest));
      return i + 1;
    case LogTag::kSource:
      OpenSource(state, rest);
      state.ShowProcessing(rest);
      return state.LogFormat == nullptr ? i + 1 : RunInserter(state, *state.LogFormat, i + 1);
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
  state.LogFormat = nullptr;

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

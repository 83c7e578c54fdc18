/*
 * Turns a log file into lines, lines into sections by source, and sections back into lines. TagOf
 * decides what a line is, and the section readers rest on that answer. Carrying over runs from
 * SectionsOf through HoldsSource to LinesOf, so a section has to hold its own format line and its
 * source line. AppendSection and DropEmptyLastSection share one exact written form, the tag and a
 * single blank, which is stricter than what TagOf accepts.
 */
#include "core/project/project_log.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/platform/case_lookup.h"
#include "core/platform/file_stream.h"
#include "core/platform/paths.h"
#include "core/platform/text_format.h"

namespace eitool {

namespace {

struct TagText {
  LogTag tag;
  std::string_view text;
};

// "#Target" has no colon here, so "#Target:" is not equal to it and reads as no tag. kNone has no
// row, which makes TextOf return an empty text for it.
constexpr std::array<TagText, 3> kTags = {{
    {LogTag::kFormat, "#Format:"},
    {LogTag::kSource, "#Source:"},
    {LogTag::kTarget, "#Target"},
}};

// The cast matters for bytes above 0x7F, as in UTF-8 paths: where char is signed they are
// negative, and std::isspace is undefined for such values.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Whether the line's first word starts with '#', as every tag does: the
// thousands of paths of a log are spared the search for their word's end.
bool StartsWithHash(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && IsSpace(line[start])) ++start;
  return start < line.size() && line[start] == '#';
}

std::string_view TextOf(LogTag tag) {
  for (const TagText& entry : kTags) {
    if (entry.tag == tag) return entry.text;
  }
  return {};
}

// A head line as a section's head is written: the tag, one blank, the rest.
std::string HeadLine(LogTag tag, std::string_view rest) {
  return std::string(TextOf(tag)) + " " + std::string(rest);
}

// Whether `line` is a head line of `tag` as AppendSection writes it.
bool IsWrittenHeadLine(std::string_view line, LogTag tag) {
  const std::string_view text = TextOf(tag);
  // An indented head line, or one with a tab after the tag, fails here although TagOf knows it.
  // "#Format: " with nothing after the blank passes: 9 characters against the tag's 8.
  return line.size() > text.size() && line.starts_with(text) && line[text.size()] == ' ';
}

}  // namespace

// The result points into `line`, also when it is empty, so a caller can compare data() with the
// line's own to learn whether blanks were skipped. It lives no longer than the text behind `line`.
std::string_view FirstWord(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && IsSpace(line[start])) ++start;
  std::size_t end = start;
  while (end < line.size() && !IsSpace(line[end])) ++end;
  return line.substr(start, end - start);
}

LogTag TagOf(std::string_view line) {
  if (!StartsWithHash(line)) return LogTag::kNone;
  const std::string_view word = FirstWord(line);
  for (const TagText& entry : kTags) {
    if (word == entry.text) return entry.tag;
  }
  return LogTag::kNone;
}

std::string CutTag(std::string_view line, LogTag tag) {
  // "#Source: a.pak" is cut at 8 + 1 = 9, leaving "a.pak". A bare "#Source:" has 8 characters, and
  // substr(9) would throw, so it gives an empty string instead.
  const std::size_t cut = TextOf(tag).size() + 1;
  return cut < line.size() ? std::string(line.substr(cut)) : std::string();
}

bool LooksLikeTag(std::string_view line) {
  if (!StartsWithHash(line)) return false;  // most lines are paths: spare them the rest
  const std::string_view first = FirstWord(line);
  // Real tags must leave before the prefix test below, which "#format:" in lower case would pass
  // as well.
  if (TagOf(line) != LogTag::kNone) return false;
  std::string word;
  for (const char c : first) word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word.starts_with("#format") || word.starts_with("#source") || word.starts_with("#target");
}

// The line at `first` is tested too: start on the line after the head line, since a tag at `first`
// gives an empty section.
std::size_t SectionEnd(std::span<const std::string_view> lines, std::size_t first) {
  std::size_t end = first;
  while (end < lines.size() && TagOf(lines[end]) == LogTag::kNone) ++end;
  return end;
}

// The views point into `text`, so the caller must keep that string alive and unchanged while it
// uses them.
std::vector<std::string_view> LoadProjectLineViews(const std::string& path, const SizeLimit& limit,
                                                   std::string& text) {
  text = ReadWholeFile(path, limit);
  std::vector<std::string_view> lines = SplitLineViews(text);
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (!lines.empty() && lines.front().starts_with(kByteOrderMark)) {
    // Left in place, the three bytes would stand before the '#', and a "#Format:" on the first
    // line would read as a path. `text` itself keeps them.
    lines.front().remove_prefix(kByteOrderMark.size());
  }
  return lines;
}

Lines LoadProjectLines(const std::string& path, const SizeLimit& limit) {
  std::string text;
  const std::vector<std::string_view> views = LoadProjectLineViews(path, limit, text);
  // The lines are copied out because `text`, which the views point into, ends with this call.
  return Lines(views.begin(), views.end());
}

Lines LoadListFile(const std::string& path) {
  Lines lines = LoadProjectLines(path, kListLimit);
  const std::string_view folder = FolderPart(path);
  for (std::string& line : lines) {
    if (!line.empty()) line = ResolveAgainst(folder, line);
  }
  return lines;
}

// The format goes first: SectionsOf gives a source the last "#Format:" line it met before it.
void AppendSection(Lines& log, std::string_view format, std::string_view source) {
  log.push_back(HeadLine(LogTag::kFormat, format));
  log.push_back(HeadLine(LogTag::kSource, source));
}

void DropEmptyLastSection(Lines& log) {
  const std::size_t size = log.size();
  // When the log's last line is a source head, that source listed nothing. One output line after
  // it is enough to keep both heads. The size test comes first because `size - 2` would wrap
  // around on a shorter log.
  if (size >= 2 && IsWrittenHeadLine(log[size - 2], LogTag::kFormat) &&
      IsWrittenHeadLine(log[size - 1], LogTag::kSource)) {
    log.resize(size - 2);
  }
}

std::vector<LogSection> SectionsOf(const Lines& log) {
  std::vector<LogSection> sections;
  std::string format_line;
  bool in_section = false;
  for (std::size_t i = 0; i < log.size(); ++i) {
    const std::string& line = log[i];
    switch (TagOf(line)) {
      case LogTag::kFormat:
        // The format stays in force until the next one: after one "#Format:" line, two "#Source:"
        // lines both receive it. It also closes the open section, so lines between it and the next
        // source are dropped.
        format_line = line;
        in_section = false;
        break;
      case LogTag::kSource:
        sections.push_back(
            {format_line, std::string(Trimmed(CutTag(line, LogTag::kSource))), {line}, i});
        in_section = true;
        break;
      default:
        // "#Target" lines and blank lines arrive here too and stay in the section, so LinesOf can
        // write them back.
        if (in_section) sections.back().lines.push_back(line);
        break;
    }
  }
  return sections;
}

std::string FormatNameOf(const LogSection& section) {
  // FirstWord returns a view into the temporary string of CutTag, so it is copied within the same
  // expression.
  return std::string(FirstWord(CutTag(section.format_line, LogTag::kFormat)));
}

// Needs a section with at least its source line, as SectionsOf builds it. Unlike `source`, the
// result keeps the blanks around the path.
std::string SourceAsWritten(const LogSection& section) {
  return CutTag(section.lines.front(), LogTag::kSource);
}

// The sources alone, without copying the sections' lines: an extraction's
// log lists thousands of images.
std::vector<std::string> SourcesOf(const Lines& log) {
  std::vector<std::string> sources;
  for (const std::string& line : log) {
    if (TagOf(line) == LogTag::kSource) {
      sources.emplace_back(Trimmed(CutTag(line, LogTag::kSource)));
    }
  }
  return sources;
}

bool HoldsSource(const std::vector<std::string>& sources, std::string_view source) {
  // A "#Source:" path as the run compares it: blanks around it do not count.
  const std::string_view trimmed = Trimmed(source);
  return std::any_of(sources.begin(), sources.end(), [&](const std::string& held) {
    return SameNameIgnoringCase(Trimmed(held), trimmed);
  });
}

std::vector<std::string> OutputsOf(const LogSection& section) {
  std::vector<std::string> outputs;
  for (const std::string& line : section.lines) {
    // The tag test also leaves out the section's own first line, its "#Source:".
    if (TagOf(line) == LogTag::kNone && !FirstWord(line).empty()) outputs.push_back(line);
  }
  return outputs;
}

std::vector<LogSection> SectionsToCarryOver(const Lines& earlier,
                                            const std::vector<std::string>& sources) {
  std::vector<LogSection> carried;
  for (LogSection& section : SectionsOf(earlier)) {
    if (!HoldsSource(sources, section.source)) carried.push_back(std::move(section));
  }
  return carried;
}

Lines LinesOf(const std::vector<LogSection>& sections) {
  Lines lines;
  for (const LogSection& section : sections) {
    // Sections that shared one format line each get their own copy: format, source, source comes
    // back as format, source, format, source.
    if (!section.format_line.empty()) lines.push_back(section.format_line);
    lines.insert(lines.end(), section.lines.begin(), section.lines.end());
  }
  return lines;
}

}  // namespace eitool

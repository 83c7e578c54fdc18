#include "core/platform/lines.h"

#include <algorithm>

#include "core/platform/file_stream.h"
#include "core/platform/output_file.h"

namespace eitool {

namespace {

// The position of the next `c` in `text` from `from` on, or its size.
std::size_t NextOf(std::string_view text, char c, std::size_t from) {
  const std::size_t at = text.find(c, from);
  return at == std::string_view::npos ? text.size() : at;
}

}  // namespace

std::vector<std::string_view> SplitLineViews(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::vector<std::string_view> lines;
  // One count first: texts run to hundreds of thousands of lines.
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  // Each kind of break is searched for a stretch at a time, not byte by byte.
  std::size_t next_cr = NextOf(text, '\r', 0);
  std::size_t next_lf = NextOf(text, '\n', 0);
  std::size_t start = 0;
  while (start < text.size()) {
    if (next_cr < start) next_cr = NextOf(text, '\r', start);
    if (next_lf < start) next_lf = NextOf(text, '\n', start);
    const std::size_t end = std::min(next_cr, next_lf);
    lines.push_back(text.substr(start, end - start));
    if (end == text.size()) break;
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

Lines SplitLines(std::string_view text) {
  const std::vector<std::string_view> views = SplitLineViews(text);
  return Lines(views.begin(), views.end());
}

std::string JoinLines(const Lines& lines) {
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

Lines LoadLines(const std::string& path) { return SplitLines(ReadWholeFile(path)); }

Lines LoadLines(const std::string& path, const SizeLimit& limit) {
  return SplitLines(ReadWholeFile(path, limit));
}

void SaveLines(const std::string& path, const Lines& lines) {
  const std::string text = JoinLines(lines);
  OutputFile output = OutputFile::Create(path);
  output.Stream().Write(text.data(), text.size());
  output.Commit();
}

}  // namespace eitool

#include "core/platform/lines.h"

#include <algorithm>

#include "core/platform/file_stream.h"
#include "core/platform/output_file.h"

namespace eitool {

std::vector<std::string_view> SplitLineViews(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::vector<std::string_view> lines;
  // One count first: texts run to hundreds of thousands of lines.
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    start = i;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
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

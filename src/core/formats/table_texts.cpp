#include "core/formats/table_texts.h"

#include <algorithm>
#include <cstdint>

#include "core/formats/text_table.h"
#include "core/platform/byte_reader.h"
#include "core/platform/file_stream.h"
#include "core/platform/lines.h"
#include "core/platform/paths.h"
#include "core/platform/size_limits.h"

namespace eitool {

// The block rules of the insertion: an end line closes the open block (an
// end line outside one gives an entry too), a line inside an open block is
// part of its text, a line holding "[000" opens a block.
std::vector<EditedEntry> ReadTranslations(const std::string& path) {
  const std::string bytes = ReadWholeFile(path, kEditedTextLimit);
  const std::vector<std::string_view> lines = SplitLineViews(bytes);
  std::vector<EditedEntry> entries;
  EditedEntry entry;
  bool open = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line == kEntryEndLine) {
      if (!open) entry.Line = i + 1;
      open = false;
      entries.push_back(std::move(entry));
      entry = EditedEntry{};
    }
    if (open) entry.Text += line;
    if (!open && line.find("[000") != std::string::npos) {
      open = true;
      entry.Line = i + 1;
    }
  }
  return entries;
}

std::vector<std::string> ReadTableStrings(const std::string& table_path) {
  const std::string offsets = ReadWholeFile(table_path, kOffsetTableLimit);
  const std::string block = ReadWholeFile(ChangeExtension(table_path, ".bin"), kStringBlockLimit);
  // Each position's string length, once: entries may share or overlap
  // strings, and measuring each from its start could cost the block's size
  // once per entry.
  std::vector<std::uint32_t> lengths(block.size() + 1, 0);
  for (std::size_t p = block.size(); p > 0; --p) {
    if (block[p - 1] != '\0') lengths[p - 1] = lengths[p] + 1;
  }
  const ByteReader reader(offsets);
  std::vector<std::string> strings;
  strings.reserve(offsets.size() / 2);
  for (std::size_t k = 0; k < offsets.size() / 2; ++k) {
    const std::size_t start = std::min<std::size_t>(reader.U16At(2 * k), block.size());
    strings.push_back(block.substr(start, lengths[start]));
  }
  return strings;
}

}  // namespace eitool

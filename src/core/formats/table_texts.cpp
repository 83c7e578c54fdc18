#include "core/formats/table_texts.h"

#include <algorithm>
#include <cstdint>

#include "core/formats/text_table.h"
#include "core/platform/byte_reader.h"
#include "core/platform/file_stream.h"
#include "core/platform/paths.h"
#include "core/platform/size_limits.h"

namespace eitool {

std::vector<EditedEntry> ReadTranslations(const std::string& path, const std::vector<std::string>& source) {
  SourceTable table;
  // Without the game's table (it could not be read) nothing is known of it.
  if (source.empty()) return ReadEditedText(path, table).entries;
  table.entries = source.size();
  std::vector<std::string> texts;
  texts.reserve(source.size());
  for (const std::string& stored : source) {
    std::string text(stored.size(), '\0');
    for (std::size_t i = 0; i < stored.size(); ++i) {
      text[i] = static_cast<char>(DecodeStoredByte(static_cast<std::uint8_t>(stored[i])));
    }
    texts.push_back(std::move(text));
  }
  table.texts = std::move(texts);
  return ReadEditedText(path, table).entries;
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

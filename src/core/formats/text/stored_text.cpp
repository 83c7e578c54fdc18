/*
 * Maps text bytes to stored bytes through a table built at compile time, and back by a plain
 * addition. The two directions are not inverses for letters: encoding folds case and moves letters
 * onto codes that other text bytes also use, so 0xE0 is stored as 0x44 and decodes to 0x63, a
 * Latin "c".
 */
#include "core/formats/text/stored_text.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace eitool {

namespace {

constexpr std::uint8_t kShift = 31;
constexpr std::uint8_t kLetterShift = 93;

// In Windows-1251, 0xC0 to 0xDF are the capitals and 0xE0 to 0xFF their small letters, 0x20
// higher.
constexpr bool IsLetter(std::uint8_t byte) { return byte >= 0xC0; }

constexpr std::uint8_t FoldToCapital(std::uint8_t letter) {
  return letter >= 0xE0 ? static_cast<std::uint8_t>(letter - 0x20) : letter;
}

constexpr std::array<std::uint8_t, 256> MakeEncodeTable() {
  std::array<std::uint8_t, 256> table{};
  // An int counter, because an 8-bit one would wrap to 0 before reaching 256.
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    if (IsLetter(byte)) byte = static_cast<std::uint8_t>(FoldToCapital(byte) - kLetterShift);
    // Letters get both shifts: 0xC0 - 93 - 31 = 0x44. Bytes below 31 wrap, so 0x00 becomes 0xE1.
    table[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(byte - kShift);
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kEncodeTable = MakeEncodeTable();

}  // namespace

std::uint8_t DecodeStoredByte(std::uint8_t stored) {
  return static_cast<std::uint8_t>(stored + kShift);
}

std::uint8_t EncodeTextByte(std::uint8_t text) { return kEncodeTable[text]; }

std::string_view EntryTextOrBlank(std::string_view text) { return text.empty() ? " " : text; }

void AppendStoredBytes(std::string& stored, std::string_view text) {
  text = EntryTextOrBlank(text);
  const std::size_t start = stored.size();
  stored.resize(start + text.size());
  // Taken after the resize, which may move the buffer and invalidate earlier iterators. For the
  // same reason `text` must not view `stored` itself.
  const auto to = stored.begin() + static_cast<std::ptrdiff_t>(start);
  std::transform(text.begin(), text.end(), to, [](char c) {
    return static_cast<char>(EncodeTextByte(static_cast<std::uint8_t>(c)));
  });
}

std::string StoredBytesOf(std::string_view text) {
  std::string stored;
  AppendStoredBytes(stored, text);
  return stored;
}

std::string TextBytesOf(std::string_view stored) {
  std::string text(stored.size(), '\0');
  std::transform(stored.begin(), stored.end(), text.begin(), [](char c) {
    return static_cast<char>(DecodeStoredByte(static_cast<std::uint8_t>(c)));
  });
  return text;
}

}  // namespace eitool

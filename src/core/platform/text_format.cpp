/*
 * Writes numbers as hexadecimal, as counts with their word or with digits in groups of three, and
 * trims blanks. Hex and AppendHexBytes go through AppendHex, so padding follows one rule.
 */
#include "core/platform/text_format.h"

#include <algorithm>

namespace eitool {

void AppendHex(std::string& out, std::uint64_t value, int digits, HexCase letters) {
  // Zero still takes one digit, and the loop stops at 16 because shifting a 64-bit value by 64 is
  // undefined.
  int needed = 1;
  while (needed < 16 && (value >> (4 * needed)) != 0) ++needed;
  for (int shift = 4 * (std::max(digits, needed) - 1); shift >= 0; shift -= 4) {
    out += HexDigit(value >> shift, letters);
  }
}

std::string Hex(std::uint64_t value, int digits, HexCase letters) {
  std::string hex;
  AppendHex(hex, value, digits, letters);
  return hex;
}

void AppendHexBytes(std::string& out, std::string_view bytes, HexCase letters) {
  for (const char c : bytes) AppendHex(out, static_cast<unsigned char>(c), 2, letters);
}

std::string Plural(std::uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string Counted(std::uint64_t count, std::string_view word) {
  return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

std::string WithThousands(std::uint64_t value) {
  std::string digits = std::to_string(value);
  // Going from the right keeps the positions still to come valid: 1234567 gets a comma at 4, then
  // at 1, giving 1,234,567.
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace eitool

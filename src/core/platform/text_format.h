#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How the tool writes numbers and counts into its files and messages, and
// how it trims what it reads: each rule once.
namespace eitool {

/// The value of a hexadecimal digit of either letter case; -1 for any other
/// character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// The letters of hexadecimal digits: each file and message keeps its own.
enum class HexCase { kUpper, kLower };

/// The hexadecimal digit of the low 4 bits of `value`.
constexpr char HexDigit(std::uint64_t value, HexCase letters = HexCase::kUpper) {
  constexpr std::string_view kUpper = "0123456789ABCDEF";
  constexpr std::string_view kLower = "0123456789abcdef";
  return (letters == HexCase::kUpper ? kUpper : kLower)[value & 0xF];
}

/// Appends `value` in hexadecimal with at least `digits` digits, leading
/// zeros added as needed, as printf's "%0*X" does: (0x1A, 4) gives "001A",
/// (0x1F600, 4) gives "1F600".
void AppendHex(std::string& out, std::uint64_t value, int digits,
               HexCase letters = HexCase::kUpper);

/// The same as a string of its own.
std::string Hex(std::uint64_t value, int digits, HexCase letters = HexCase::kUpper);

/// Appends every byte of `bytes` as two hexadecimal digits.
void AppendHexBytes(std::string& out, std::string_view bytes, HexCase letters = HexCase::kUpper);

/// `one` for a count of 1, else `many`: the word that goes with a count.
constexpr const char* OneOrMany(std::uint64_t count, const char* one, const char* many) {
  return count == 1 ? one : many;
}

/// A count and its word in the right number: "1 entry", "2 entries".
std::string Plural(std::uint64_t count, std::string_view one, std::string_view many);

/// A count and its word, "s" added to it for any count but 1: "1 error", "2 errors".
std::string Counted(std::uint64_t count, std::string_view word);

/// A count as the journal writes it: "1,024".
std::string WithThousands(std::uint64_t value);

/// `text` without the spaces and tabs at either end.
std::string_view Trimmed(std::string_view text);

}  // namespace eitool

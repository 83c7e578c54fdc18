/*
 * Maps Windows-1251 bytes to Unicode and back through one shared table plus an offset for the 0xC0
 * to 0xFF letters, so a changed table entry alters both directions.
 */
#include "core/platform/codepage.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/platform/utf8.h"

namespace eitool {

namespace {

// Code points of the bytes 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F.
constexpr std::array<std::uint16_t, 64> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

}  // namespace

std::string Cp1251ToUtf8(std::string_view text) {
  // Most names are ASCII: that part is copied as it stands.
  const auto first_high = std::find_if(text.begin(), text.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up are negative and would never pass this test without
    // the cast.
    return static_cast<unsigned char>(c) >= 0x80;
  });
  std::string out(text.begin(), first_high);
  if (first_high == text.end()) return out;
  out.reserve(text.size() + text.size() / 2);
  // Here out holds just the ASCII prefix, so its size is the index of the first high byte; the
  // range is fixed before the loop appends.
  for (const char c : text.substr(out.size())) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else if (byte < 0xC0) {
      AppendUtf8(out, kUpperHalf[byte - 0x80u]);
    } else {
      // For example, 0xE0 gives 0x0410 + 0x20 = U+0430.
      AppendUtf8(out, 0x0410u + (byte - 0xC0u));
    }
  }
  return out;
}

std::optional<std::uint8_t> Cp1251ByteOf(char32_t code_point) {
  if (code_point < 0x80) return static_cast<std::uint8_t>(code_point);
  if (code_point >= 0x0410 && code_point <= 0x044F) {
    return static_cast<std::uint8_t>(0xC0 + (code_point - 0x0410));
  }
  // The table holds U+FFFD at index 24, so the search below would otherwise return 0x98.
  if (code_point == kReplacementCharacter) return std::nullopt;  // 0x98 is undefined
  // The index gives the byte: U+0451 is found at 56, hence 0xB8.
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
    if (kUpperHalf[i] == code_point) return static_cast<std::uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

}  // namespace eitool

/*
 * Converts integers by shifts, whatever the host's byte order or alignment; no length is checked,
 * so callers must supply all 2 or 4 bytes.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// Little-endian integers as every game file stores them.
namespace eitool {

inline std::uint32_t ReadU32LE(const unsigned char* bytes) {
  // Widened before shifting: in a promoted int, a top byte from 0x80 up would reach the sign bit.
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline void WriteU32LE(unsigned char* bytes, std::uint32_t value) {
  bytes[0] = static_cast<unsigned char>(value);
  bytes[1] = static_cast<unsigned char>(value >> 8);
  bytes[2] = static_cast<unsigned char>(value >> 16);
  bytes[3] = static_cast<unsigned char>(value >> 24);
}

inline std::uint16_t ReadU16LE(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

inline void WriteU16LE(unsigned char* bytes, std::uint16_t value) {
  // The cast keeps the low eight bits: 0x1234 is stored as 34 12.
  bytes[0] = static_cast<unsigned char>(value);
  bytes[1] = static_cast<unsigned char>(value >> 8);
}

}  // namespace eitool

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform/bytes.h"
#include "core/platform/error.h"

namespace eitool {

/// Reads little-endian integers and fixed-size fields out of bytes held in
/// memory, every read checked against the end. Reading past the end fails
/// with "Stream read error", as a file read would. Keeps a position for
/// sequential reads; the `...At` forms read at an offset without moving it.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

  std::size_t Size() const { return bytes_.size(); }
  std::size_t Position() const { return position_; }
  std::size_t Remaining() const { return bytes_.size() - position_; }
  /// True when `count` bytes lie inside the data from `offset` on.
  bool Holds(std::uint64_t offset, std::uint64_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }

  /// Moves the position; past the end fails.
  void Seek(std::uint64_t position) {
    if (position > bytes_.size()) throw StreamReadError();
    position_ = static_cast<std::size_t>(position);
  }

  /// The `count` bytes at `offset`; fails unless all of them are there.
  std::string_view BytesAt(std::uint64_t offset, std::uint64_t count) const {
    if (!Holds(offset, count)) throw StreamReadError();
    return bytes_.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
  }
  std::uint8_t U8At(std::uint64_t offset) const { return Raw(offset, 1)[0]; }
  std::uint16_t U16At(std::uint64_t offset) const { return ReadU16LE(Raw(offset, 2)); }
  std::uint32_t U32At(std::uint64_t offset) const { return ReadU32LE(Raw(offset, 4)); }
  /// A fixed-size name field: its bytes up to the first 0, or all of them.
  std::string NameAt(std::uint64_t offset, std::size_t field_size) const {
    const std::string_view field = BytesAt(offset, field_size);
    return std::string(field.substr(0, field.find('\0')));
  }

  std::string_view Bytes(std::size_t count) { return Advance(BytesAt(position_, count)); }
  std::uint8_t U8() { return static_cast<std::uint8_t>(Advance(BytesAt(position_, 1))[0]); }
  std::uint16_t U16() { return ReadU16LE(Raw(Take(2), 2)); }
  std::uint32_t U32() { return ReadU32LE(Raw(Take(4), 4)); }

 private:
  const unsigned char* Raw(std::uint64_t offset, std::uint64_t count) const {
    return reinterpret_cast<const unsigned char*>(BytesAt(offset, count).data());
  }
  std::string_view Advance(std::string_view taken) {
    position_ += taken.size();
    return taken;
  }
  // Checks `count` bytes at the position, moves past them and returns where they began.
  std::size_t Take(std::size_t count) {
    (void)BytesAt(position_, count);
    const std::size_t start = position_;
    position_ += count;
    return start;
  }

  std::string_view bytes_;
  std::size_t position_ = 0;
};

}  // namespace eitool

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How a text table stores its text: every byte moved down by 31 (modulo
// 256), the Cyrillic letters of Windows-1251 first folded to their capital
// and moved down by 93 more, into the game's character range. The export,
// the insertion and the measuring of lines all go by these functions.
namespace eitool {

/// The text byte a stored byte shows as: stored + 31, modulo 256.
std::uint8_t DecodeStoredByte(std::uint8_t stored);

/// The stored byte of a text byte: letters fold to their capital and move
/// down by 93, then every byte moves down by 31 (modulo 256).
std::uint8_t EncodeTextByte(std::uint8_t text);

/// The text an entry is stored with: an empty one is stored as one blank.
std::string_view EntryTextOrBlank(std::string_view text);

/// Appends to `stored` the stored bytes the insertion makes of an entry's
/// text bytes, an empty one stored as one blank.
void AppendStoredBytes(std::string& stored, std::string_view text);

/// The same as a string of its own.
std::string StoredBytesOf(std::string_view text);

/// The text bytes of stored ones, as the export shows them.
std::string TextBytesOf(std::string_view stored);

}  // namespace eitool

#pragma once

#include <cstdint>
#include <string_view>

// The largest file of each kind the tool reads whole. A file is measured
// before any of it is read, so a damaged or hostile one (a sparse file of
// gigabytes) costs neither the memory nor the time of reading it. Each limit
// lies far above what a real file of its kind holds.
namespace eitool {

/// The largest size a kind of file can have, and the kind's name for messages.
struct SizeLimit {
  std::uint64_t Bytes = 0;
  std::string_view Kind;
};

inline constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

/// A project log lists one path a line: a few thousand lines in a real project.
inline constexpr SizeLimit kLogLimit{64 * kMiB, "project log"};
/// A list file names one log a line.
inline constexpr SizeLimit kListLimit{64 * kMiB, "list file"};
/// An offset table of 16-bit offsets: millions of entries would be absurd.
inline constexpr SizeLimit kOffsetTableLimit{16 * kMiB, "offset table"};
/// A string block is addressed by 16-bit offsets: 64 KiB and a last string.
inline constexpr SizeLimit kStringBlockLimit{16 * kMiB, "string block"};
/// An edited text: at most the largest export (256 MiB) and its translation.
inline constexpr SizeLimit kEditedTextLimit{512 * kMiB, "text file"};
/// A font metrics file: a 16-byte header and 8 bytes a glyph.
inline constexpr SizeLimit kFontMetricsLimit{1 * kMiB, "font metrics file"};
/// What a BMP file may hold past the pixels its header asks for (an ICC
/// profile of a version 5 header, or a writer's leftovers).
inline constexpr std::uint64_t kBmpSlackBytes = 16 * kMiB;

}  // namespace eitool

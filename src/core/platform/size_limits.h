#pragma once

#include <cstdint>
#include <string_view>

// Every size limit of the tool in one place. The largest file of each kind
// the tool reads whole: a file is measured before any of it is read, so a
// damaged or hostile one (a sparse file of gigabytes) costs neither the
// memory nor the time of reading it. Then the largest images and outputs.
// Each limit lies far above what a real file of its kind holds.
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
/// A character table: a line per code, a few hundred lines in a real one.
inline constexpr SizeLimit kCharacterTableLimit{1 * kMiB, "character table"};
/// A font metrics file: a 16-byte header and 8 bytes a glyph.
inline constexpr SizeLimit kFontMetricsLimit{1 * kMiB, "font metrics file"};
/// A measuring settings file is a few lines by hand.
inline constexpr SizeLimit kSettingsLimit{1 * kMiB, "settings file"};
/// What a BMP file may hold past the pixels its header asks for (an ICC
/// profile of a version 5 header, or a writer's leftovers).
inline constexpr std::uint64_t kBmpSlackBytes = 16 * kMiB;

/// The largest number of pixels a bitmap may hold (1 GiB at 32 bits per pixel):
/// a guard against absurd sizes from damaged files.
inline constexpr std::int64_t kMaxBitmapPixels = std::int64_t{1} << 28;

/// The largest width or height a bitmap may have. The pixel cap alone lets a
/// bitmap one pixel wide be 2^28 rows tall, each row padded to 4 bytes: a
/// gigabyte of rows that a few bytes of RLE data can ask for. 2^24 a side
/// keeps that to 64 MiB, yet is far beyond real images: the tallest this tool
/// writes, glyph sheets of one band per glyph, reach it only past some
/// 400,000 glyphs.
inline constexpr int kMaxBitmapSide = 1 << 24;

/// Package image data up to this size is looked at as a TIM image (a TIM
/// holds at most the console's 1 MiB frame buffer); larger data is copied as
/// it stands.
inline constexpr std::uint32_t kLargestConvertedImage = std::uint32_t{16} << 20;

/// The largest text file an export writes (256 MiB). A game's table gives a
/// few megabytes at most; entries that share or overlap long strings could
/// otherwise ask for gigabytes from a few kilobytes.
inline constexpr std::uint64_t kLargestTextExport = std::uint64_t{256} << 20;

/// The largest atlas a preview draws, in pixels: far past any game's (4096 x
/// 4096), and an atlas's picture inside the page costs many times its pixels.
inline constexpr std::int64_t kLargestPreviewAtlas = std::int64_t{1} << 24;

/// The longest entry the line wrapping takes: far beyond a box of a few
/// lines. Its search for the best breaks is bounded in steps and in the
/// table of partial results it keeps (one cell a break and line count), so
/// that a hostile text or font costs at most a moment.
inline constexpr std::uint64_t kLargestWrappedText = 16 * 1024;
inline constexpr std::uint64_t kMostWrapSteps = std::uint64_t{1} << 26;
inline constexpr std::uint64_t kMostWrapCells = std::uint64_t{1} << 20;

}  // namespace eitool

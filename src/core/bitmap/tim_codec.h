#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// PlayStation TIM images: reading and writing them (the editable bitmap a
// translator paints on in their place is core/bitmap/tim_bitmap.h).
namespace eitool {

/// A TIM image as its file holds it. The file, little-endian throughout:
///   u32 0x10; u32 flags: bits 0-2 the pixel mode (0: 4-bit, 1: 8-bit,
///   2: 16-bit, 3: 24-bit), bit 3 set when a colour table (CLUT) follows;
///   the CLUT block: u32 length (12 + entries * 2), u16 x, y in the frame
///   buffer, u16 width (entries a palette), u16 height (palettes), the entries;
///   the image block: u32 length (12 + pixel bytes), u16 x, y, u16 width in
///   16-bit words, u16 height, the rows (a 4-bit row holds the left pixel in
///   the low nibble; a 24-bit pixel is red, green, blue).
/// A 16-bit colour holds red in bits 0-4, green in 5-9, blue in 10-14 and the
/// semi-transparency bit (STP) in bit 15. The console draws 0x0000 as
/// transparent; 0x8000 is opaque black.
/// The first four bytes of every TIM file, as a little-endian number.
inline constexpr std::uint32_t kTimMagic = 0x10;

struct TimImage {
  int bits = 4;  ///< 4 or 8 (paletted), 16 or 24 (direct colour)
  /// Bits 8-31 of the flag word, kept as the file had them. The usual loaders
  /// test only the mode and CLUT bits, and real files carry leftovers of
  /// their converter up there.
  std::uint32_t upper_flags = 0;
  bool has_clut = false;
  std::uint16_t clut_x = 0;
  std::uint16_t clut_y = 0;
  std::uint16_t clut_width = 0;     ///< entries in each palette
  std::uint16_t clut_height = 0;    ///< palettes
  std::vector<std::uint16_t> clut;  ///< palette 0 first, clut_width entries each
  std::uint16_t image_x = 0;
  std::uint16_t image_y = 0;
  std::uint16_t width_words = 0;  ///< row width in 16-bit words
  std::uint16_t height = 0;
  std::string pixels;  ///< the rows as stored, width_words * 2 bytes each

  /// Pixels a row: words * 4, * 2, * 1 or * 2 / 3 (a 24-bit row may end in a
  /// padding byte or two).
  int PixelWidth() const;
  /// Palettes the CLUT holds; TimToBitmap shows only the first.
  int PaletteCount() const { return has_clut ? clut_height : 0; }
};

/// Reads a TIM file. A file that is not well-formed fails with an Error
/// "TIM image <name> is not valid: <problem>" ("TIM image is not valid: ..."
/// without a name): a wrong magic, an unknown mode or flag, block lengths
/// that disagree with their contents or the file, a block past the end,
/// bytes after the image, a zero size, a paletted mode without a CLUT.
/// Every size is checked against the file before memory is taken. A CLUT
/// beside a 16- or 24-bit image is kept as it stands; nothing uses it.
TimImage DecodeTim(std::string_view bytes, std::string_view name = {});

/// True when DecodeTim would read the bytes without an error.
bool IsWellFormedTim(std::string_view bytes);

/// Writes a TIM file; decoding a well-formed file and encoding the result
/// gives its bytes back. An image whose fields disagree (CLUT or pixel sizes,
/// mode) fails with an Error.
std::string EncodeTim(const TimImage& image);

/// Plain-words warnings about a TIM that is to replace another: one each for
/// a different pixel mode, image size, palette count, palette size, or place
/// of the image or of the CLUT in the frame buffer; only one when the
/// replacement is not a well-formed TIM. None when the original is not
/// well-formed either: then nothing is known of what the game expects.
std::vector<std::string> TimReplacementWarnings(std::string_view entry_name,
                                                std::string_view original_bytes,
                                                std::string_view replacement_bytes);

}  // namespace eitool

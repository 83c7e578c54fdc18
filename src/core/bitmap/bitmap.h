#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/platform/memory_advice.h"
#include "core/platform/size_limits.h"
#include "core/platform/text_format.h"

// An in-memory bitmap with the pixel formats of Windows BMP files, and the few
// drawing operations the font export and rebuild need.
namespace eitool {

/// How a pixel is stored. The paletted formats store an index into the palette.
enum class PixelFormat {
  kIndexed1,  ///< 1 bit per pixel, up to 2 palette entries
  kIndexed4,  ///< 4 bits per pixel, up to 16 palette entries
  kIndexed8,  ///< 8 bits per pixel, up to 256 palette entries
  kRgb555,    ///< 16 bits: 5 red, 5 green, 5 blue, top bit unused
  kRgb565,    ///< 16 bits: 5 red, 6 green, 5 blue
  kRgb24,     ///< 8 bits each of blue, green, red
  kRgb32,     ///< 8 bits each of blue, green, red, then an unused byte
};

/// Bits one pixel takes: 1, 4, 8, 16, 24 or 32.
int BitsPerPixel(PixelFormat format);
/// True for the formats that store palette indexes.
bool IsPaletted(PixelFormat format);
/// The most palette entries the format can address (2, 16, 256), 0 when unpaletted.
std::size_t PaletteCapacity(PixelFormat format);

/// A colour: 0x00BBGGRR, red in the low byte, compared as a whole.
using Colour = std::uint32_t;

/// Builds a colour from its three channels.
constexpr Colour Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return Colour{red} | Colour{green} << 8 | Colour{blue} << 16;
}
inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kWhite = 0xFFFFFF;
/// What a read outside the bitmap yields: its high byte is set, so it equals no colour.
inline constexpr Colour kNoColour = 0xFFFFFFFF;

/// A colour as editors write it, "#RRGGBB": upper-case digits in messages,
/// lower-case in the preview's CSS.
std::string ColourName(Colour colour, HexCase letters = HexCase::kUpper);

/// Fails with the Error SetSize gives for a size no bitmap may have; for
/// images written a band at a time that never exist whole.
void CheckBitmapSize(int width, int height);

/// A rectangle: left and top inclusive, right and bottom exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

/// Allocates pixel memory without zero-filling it: a bitmap fills its pixels
/// itself, once, rather than having them zeroed first and then overwritten.
/// A large block is asked to come in huge pages: a bitmap of tens of
/// megabytes, read from a file, would otherwise spend much of its loading
/// time in one page fault per 4 KiB.
template <typename T>
struct UnfilledAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnfilledAllocator<U>;
  };
  UnfilledAllocator() = default;
  template <typename U>
  UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
  T* allocate(std::size_t count) {
    T* block = std::allocator<T>::allocate(count);
    system::AdviseHugePages(block, count * sizeof(T));
    return block;
  }
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

/// A bitmap: size, pixel format, palette and pixels.
///
/// Rows are kept bottom row first, as a BMP file stores them, each in the
/// packed layout of a BMP file row (1- and 4-bit indexes high bits first,
/// 16-bit values little-endian, 24 and 32 bits as blue, green, red[, unused]),
/// padded to a multiple of 4 bytes with zero bits. That layout keeps the
/// memory of a large 8-bit glyph sheet at one byte a pixel, lets the BMP codec
/// read and write all rows in one piece, and lets a copy between bitmaps of
/// one format move whole byte runs; a pixel read is one switch on the format,
/// with no allocation.
///
/// In a paletted bitmap a colour is stored as one palette entry: the first
/// entry equal to it, else the nearest entry (least sum of squared channel
/// differences, the lowest index on a tie). Reading that pixel then gives the
/// entry's colour. A stored index beyond the palette reads as black.
/// In the 16-bit formats each channel is rounded to its bit count when stored
/// and scaled back to 0..255 (rounded) when read, so white stays white.
///
/// Writes outside the bitmap are ignored; the high byte of a colour given to
/// a write is ignored.
class Bitmap {
 public:
  /// An empty (0 x 0) 24-bit bitmap.
  Bitmap() = default;
  /// A bitmap of the given size and format, every stored bit zero (palette
  /// entry 0, or black). A paletted format starts with the default palette.
  Bitmap(int width, int height, PixelFormat format);

  int Width() const { return width_; }
  int Height() const { return height_; }
  /// Resizes; pixels that still fit keep their places (anchored at the top
  /// left), new pixels have every stored bit zero: palette entry 0, or black.
  /// A negative size, a side beyond kMaxBitmapSide or a pixel count beyond
  /// kMaxBitmapPixels fails with an Error.
  void SetWidth(int width);
  void SetHeight(int height);
  void SetSize(int width, int height);

  PixelFormat Format() const { return format_; }
  /// Changes the pixel format; every pixel keeps its colour as closely as the
  /// new format allows. A paletted format keeps the current palette when it
  /// has a palette that fits, else gets the default palette of its size.
  /// An unpaletted format has an empty palette.
  void SetPixelFormat(PixelFormat format);

  /// The palette, entry 0 first (empty in an unpaletted bitmap).
  const std::vector<Colour>& Palette() const { return palette_; }
  /// Replaces the palette of a paletted bitmap; stored indexes stay as they
  /// are, so pixels take the colours of the new entries. Needs 1 to
  /// PaletteCapacity entries; an unpaletted bitmap accepts only an empty one.
  void SetPalette(std::vector<Colour> palette);
  /// Gives this bitmap the pixel format of `source`, then its palette.
  void CopyFormatFrom(const Bitmap& source);

  /// The colour of a pixel, or kNoColour outside the bitmap.
  Colour Pixel(int x, int y) const;
  /// The first and the last column from `from_x` on in row y (inside the
  /// bitmap) whose pixel's colour is not `colour`; nothing when there is none.
  /// The same as asking Pixel of each, a whole row at a time.
  std::optional<std::pair<int, int>> ColumnsNotOf(int y, int from_x, Colour colour) const;
  /// Sets one pixel to a colour.
  void SetPixel(int x, int y, Colour colour);
  /// Fills the part of `area` inside the bitmap with a colour.
  void FillRect(const Rect& area, Colour colour);
  /// Draws column x from row `top` down to, not including, row `bottom`.
  void DrawVerticalLine(int x, int top, int bottom, Colour colour);
  /// Copies `source_area` of `source` pixel for pixel to the rectangle of the
  /// same size whose top-left pixel is (dest_x, dest_y) in this bitmap. Only
  /// pixels inside both bitmaps are copied; others stay as they were. When the
  /// two bitmaps share format and palette the stored values are copied as they
  /// are; otherwise each pixel's colour is stored as for SetPixel. `source`
  /// may be this bitmap, with overlapping areas.
  void CopyRect(int dest_x, int dest_y, const Bitmap& source, const Rect& source_area);

  /// The stored value of a pixel: the palette index, or the packed 16-, 24-
  /// or 32-bit value; kNoColour outside the bitmap.
  std::uint32_t StoredValue(int x, int y) const;
  /// Stores a value as it is (cut to the format's bits); outside is ignored.
  void SetStoredValue(int x, int y, std::uint32_t value);

  /// Bytes from one row to the next (the row's bytes padded to 4).
  std::size_t Stride() const { return stride_; }
  /// Row y (0 = top) in the packed layout described above.
  const unsigned char* Row(int y) const { return pixels_.data() + StoredIndex(y) * stride_; }
  /// Replaces row y (0 = top) with the packed pixels at `packed`, which holds
  /// at least the row's bytes without padding; for the codec.
  void SetRow(int y, const unsigned char* packed);

  /// Every row at once, bottom row first, Stride() bytes each: the pixel
  /// data of an uncompressed bottom-up BMP file of this bitmap.
  std::span<const unsigned char> StoredRows() const { return {pixels_.data(), pixels_.size()}; }
  /// A bitmap of the given size, format and palette (as SetPalette takes
  /// it) whose pixel memory is left as allocated, for a decoder that writes
  /// its rows a part at a time through MutableStoredRows, then clears their
  /// padding with ClearPadding; until then those rows hold undefined bytes.
  static Bitmap WithUnfilledRows(int width, int height, PixelFormat format,
                                 std::vector<Colour> palette);
  std::span<unsigned char> MutableStoredRows() { return {pixels_.data(), pixels_.size()}; }
  /// Clears the bits past the last pixel of rows `top` to `bottom` (exclusive).
  void ClearPadding(int top, int bottom);

 private:
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  unsigned char* MutableRow(int y) { return pixels_.data() + StoredIndex(y) * stride_; }
  // Where row y (0 = top) lies among the stored rows, which run bottom-up.
  std::size_t StoredIndex(int y) const { return static_cast<std::size_t>(height_ - 1 - y); }
  std::uint32_t Load(int x, int y) const;
  void Store(int x, int y, std::uint32_t value);
  std::uint32_t Encode(Colour colour) const;
  Colour Decode(std::uint32_t value) const;
  void FillSpan(int y, int left, int right, std::uint32_t value);
  bool SharesFormatAndPalette(const Bitmap& other) const;
  // Both take an area already clipped to both bitmaps.
  void CopyStoredValues(int dest_x, int dest_y, const Bitmap& source, const Rect& area);
  void CopyColours(int dest_x, int dest_y, const Bitmap& source, const Rect& area);

  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::kRgb24;
  std::vector<Colour> palette_;
  std::size_t stride_ = 0;
  std::vector<unsigned char, UnfilledAllocator<unsigned char>> pixels_;
};

/// Where some rows of a larger image are: row y of the image is row
/// y - Top of `Rows` (the image itself, with Top 0, or a window on it).
struct RowWindow {
  const Bitmap* Rows = nullptr;
  int Top = 0;
};

/// The palette a paletted format starts with: a grey ramp of PaletteCapacity
/// entries from black to white (empty for an unpaletted format).
std::vector<Colour> DefaultPalette(PixelFormat format);

/// Bytes of one padded row of `width` pixels.
std::size_t RowStride(int width, PixelFormat format);

}  // namespace eitool

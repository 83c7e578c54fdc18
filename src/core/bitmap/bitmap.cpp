/*
 * Keeps a bitmap's pixels packed in one block of bottom-up rows and translates between those
 * stored values and colours. A read goes through Load, which extracts the stored value, and
 * Decode, which turns it into a colour; a write goes through Encode and then Store. These helpers,
 * FillSpan and the two copy helpers check no coordinates, so Pixel, SetPixel, FillRect and
 * CopyRect test or clip first. Row addresses are computed from height and stride, so both must
 * match the pixel memory at all times.
 */
#include "core/bitmap/bitmap.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "core/platform/bytes.h"
#include "core/platform/error.h"

namespace eitool {

int BitsPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::kIndexed1:
      return 1;
    case PixelFormat::kIndexed4:
      return 4;
    case PixelFormat::kIndexed8:
      return 8;
    case PixelFormat::kRgb555:
    case PixelFormat::kRgb565:
      return 16;
    case PixelFormat::kRgb24:
      return 24;
    case PixelFormat::kRgb32:
      return 32;
  }
  return 24;
}

bool IsPaletted(PixelFormat format) { return BitsPerPixel(format) <= 8; }

// The 0 for an unpaletted format is also the mark by which SetPalette tells the two kinds of
// format apart.
std::size_t PaletteCapacity(PixelFormat format) {
  return IsPaletted(format) ? std::size_t{1} << BitsPerPixel(format) : 0;
}

std::vector<Colour> DefaultPalette(PixelFormat format) {
  const std::size_t count = PaletteCapacity(format);
  std::vector<Colour> palette(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The division is never by zero: the loop does not run for a count of 0, and the smallest
    // other count is 2. With 16 entries the step is 17, so entry 1 is 17 and entry 15 is 255.
    const auto grey = static_cast<std::uint8_t>(i * 255 / (count - 1));
    palette[i] = Rgb(grey, grey, grey);
  }
  return palette;
}

std::size_t RowStride(int width, PixelFormat format) {
  const std::size_t bits = static_cast<std::size_t>(width) * BitsPerPixel(format);
  // Rounds up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 is 4, so
  // the row takes 16 bytes. A width of 0 gives 0.
  return (bits + 31) / 32 * 4;
}

namespace {

// The bytes that hold pixels, without the padding RowStride adds: 5 pixels of 4 bits are 20 bits,
// so 3 bytes here but 4 there.
std::size_t RowBytes(int width, PixelFormat format) {
  return (static_cast<std::size_t>(width) * BitsPerPixel(format) + 7) / 8;
}

// Keeps the bits past the last pixel of a 1- or 4-bit row zero, so that a
// row that grows again shows new pixels as zero, not as old leftovers.
void ClearBitsBeyond(unsigned char* row, int width, PixelFormat format) {
  const std::size_t bits = static_cast<std::size_t>(width) * BitsPerPixel(format);
  const unsigned used = bits % 8;
  // With 5 bits used, 0xFF00 >> 5 has the low byte 0xF8, which keeps the top five bits. With none
  // used the last byte is full, and row[bits / 8] would already lie past the pixels, so it must
  // not be touched.
  if (used != 0) row[bits / 8] &= static_cast<unsigned char>(0xFF00u >> used);
}

// Channel scaling for the 16-bit formats, rounded both ways so that 0 and
// 255 survive and a stored level read and stored again is unchanged.
std::uint32_t ScaleUp(std::uint32_t level, std::uint32_t max) {
  // Adding half the divisor rounds to nearest: level 16 of 31 gives (4080 + 15) / 31 = 132, and
  // ScaleDown takes 132 back to (4092 + 127) / 255 = 16.
  return (level * 255 + max / 2) / max;
}
std::uint32_t ScaleDown(std::uint32_t channel, std::uint32_t max) {
  return (channel * max + 127) / 255;
}

std::uint32_t Red(Colour colour) { return colour & 0xFF; }
std::uint32_t Green(Colour colour) { return colour >> 8 & 0xFF; }
std::uint32_t Blue(Colour colour) { return colour >> 16 & 0xFF; }

std::uint32_t Distance(Colour a, Colour b) {
  const auto square = [](std::uint32_t p, std::uint32_t q) {
    // The smaller is taken from the larger because an unsigned difference would wrap. The sum of
    // three squares is at most 195075, far below the 32-bit limit.
    const std::uint32_t d = p > q ? p - q : q - p;
    return d * d;
  };
  return square(Red(a), Red(b)) + square(Green(a), Green(b)) + square(Blue(a), Blue(b));
}

// The first entry equal to the colour, else the nearest; the lowest index wins a tie.
std::uint32_t NearestEntry(const std::vector<Colour>& palette, Colour colour) {
  std::uint32_t best = 0;
  // Larger than any result of Distance, so entry 0 always replaces it. An empty palette leaves the
  // answer at 0.
  std::uint32_t best_distance = 0xFFFFFFFF;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::uint32_t distance = Distance(palette[i], colour);
    if (distance < best_distance) {
      best = static_cast<std::uint32_t>(i);
      best_distance = distance;
      if (distance == 0) break;
    }
  }
  return best;
}

}  // namespace

std::string ColourName(Colour colour, HexCase letters) {
  std::string name = "#";
  // Red sits in the low byte of a colour, so taking the bytes from the lowest up writes red,
  // green, blue: 0x0000FF becomes #FF0000.
  for (const int shift : {0, 8, 16}) AppendHex(name, colour >> shift & 0xFF, 2, letters);
  return name;
}

void CheckBitmapSize(int width, int height) {
  const std::string shown = std::to_string(width) + " x " + std::to_string(height);
  if (width < 0 || height < 0) throw Error("Bitmap size " + shown + " is invalid");
  // The product is taken in 64 bits, since two sides that each fit an int can have a product that
  // does not.
  if (width > kMaxBitmapSide || height > kMaxBitmapSide ||
      std::int64_t{width} * height > kMaxBitmapPixels) {
    throw Error("Bitmap size " + shown + " is too large");
  }
}

// The format must be in place before SetSize, which takes the stride from it. Width and height
// still have their default 0 then, so SetSize finds no old pixels to keep.
Bitmap::Bitmap(int width, int height, PixelFormat format)
    : format_(format), palette_(DefaultPalette(format)) {
  SetSize(width, height);
}

void Bitmap::SetWidth(int width) { SetSize(width, height_); }

void Bitmap::SetHeight(int height) { SetSize(width_, height); }

// Builds the new pixel memory completely before changing any member, so a rejected size or a
// failed allocation leaves the bitmap as it was.
void Bitmap::SetSize(int width, int height) {
  CheckBitmapSize(width, height);
  const std::size_t stride = RowStride(width, format_);
  if (width == width_ && height == height_ && stride == stride_) return;
  decltype(pixels_) pixels(stride * static_cast<std::size_t>(height));
  // The pixel allocator leaves new bytes undefined, so the zeros that new pixels and padding must
  // have are written here.
  std::fill(pixels.begin(), pixels.end(), static_cast<unsigned char>(0));
  // Only whole bytes found in both the old and the new row are copied. Narrowing a 1-bit row from
  // 10 to 5 pixels copies one byte, and ClearBitsBeyond then drops the three pixels that no longer
  // belong to it.
  const std::size_t kept_bytes = std::min(RowBytes(width, format_), RowBytes(width_, format_));
  const int kept_rows = std::min(height, height_);
  for (int y = 0; y < kept_rows && kept_bytes > 0; ++y) {
    // The new rows run bottom-up too, from the new height's last row.
    unsigned char* row = pixels.data() + static_cast<std::size_t>(height - 1 - y) * stride;
    // Row still computes with the old height and stride, so the members may only change after this
    // loop.
    std::memcpy(row, Row(y), kept_bytes);
    ClearBitsBeyond(row, width, format_);
  }
  width_ = width;
  height_ = height;
  stride_ = stride;
  pixels_ = std::move(pixels);
}

// Sets the size members directly because SetSize would zero the memory. The palette is checked by
// SetPalette for a paletted format and ignored for any other.
Bitmap Bitmap::WithUnfilledRows(int width, int height, PixelFormat format,
                                std::vector<Colour> palette) {
  CheckBitmapSize(width, height);
  Bitmap bitmap(0, 0, format);
  if (IsPaletted(format)) bitmap.SetPalette(std::move(palette));
  bitmap.width_ = width;
  bitmap.height_ = height;
  bitmap.stride_ = RowStride(width, format);
  // A resize without a fill value goes through the allocator's argument-less construct, which
  // leaves each byte undefined.
  bitmap.pixels_.resize(bitmap.stride_ * static_cast<std::size_t>(height));
  return bitmap;
}

void Bitmap::ClearPadding(int top, int bottom) {
  const std::size_t bytes = RowBytes(width_, format_);
  const std::size_t bits = static_cast<std::size_t>(width_) * BitsPerPixel(format_);
  // Either the pixels fill the stride exactly and nothing needs clearing, or the width is 0 and
  // bytes - 1 below would wrap around.
  if (bits == stride_ * 8 || bytes == 0) return;
  // Asked of every row of a large sheet as it is read: the row's last byte
  // and its padding (at most three bytes) are set without a call per row.
  const auto last_byte_mask = static_cast<unsigned char>(0xFF00u >> (bits % 8 == 0 ? 8 : bits % 8));
  const std::size_t padding = stride_ - bytes;
  // Rows outside the bitmap are cut off here, so a caller may pass a range that reaches past
  // either end.
  for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y) {
    unsigned char* row = MutableRow(y);
    // When the last byte is full the mask is 0xFF and changes nothing. For seven 4-bit pixels it
    // is 0xF0, and the unused low nibble is cleared although there are no padding bytes.
    row[bytes - 1] &= last_byte_mask;
    // Each case clears its own byte and falls through to the lower ones: five 8-bit pixels have a
    // stride of 8, so padding is 3 and bytes 7, 6 and 5 are cleared.
    switch (padding) {  // rows are padded to 4 bytes
      case 3:
        row[bytes + 2] = 0;
        [[fallthrough]];
      case 2:
        row[bytes + 1] = 0;
        [[fallthrough]];
      case 1:
        row[bytes] = 0;
        break;
      default:
        break;
    }
  }
}

// Converts into a separate bitmap and moves it over this one at the end, so the old pixels stay
// readable during the copy and survive a failure.
void Bitmap::SetPixelFormat(PixelFormat format) {
  if (format == format_) return;
  Bitmap converted(0, 0, format);
  // The palette has to be settled before CopyColours, whose Encode searches it. Going from 4 to 8
  // bits keeps the 16 entries; going from a 256-entry palette to 4 bits leaves the grey ramp made
  // by the constructor.
  if (IsPaletted(format) && !palette_.empty() && palette_.size() <= PaletteCapacity(format)) {
    converted.palette_ = palette_;
  }
  converted.SetSize(width_, height_);
  converted.CopyColours(0, 0, *this, Rect{0, 0, width_, height_});
  *this = std::move(converted);
}

void Bitmap::SetPalette(std::vector<Colour> palette) {
  const std::size_t capacity = PaletteCapacity(format_);
  // An unpaletted format takes only an empty palette; a paletted one needs at least one entry and
  // no more than its indexes can reach.
  if (capacity == 0 ? !palette.empty() : palette.empty() || palette.size() > capacity) {
    throw Error("A palette of " + std::to_string(palette.size()) + " colours does not fit a " +
                std::to_string(BitsPerPixel(format_)) + "-bit bitmap");
  }
  // Decoded colours are compared as whole numbers, so a stray high byte would make an entry differ
  // from the same colour built by Rgb, or even equal kNoColour.
  for (Colour& entry : palette) entry &= 0xFFFFFF;
  palette_ = std::move(palette);
}

// The format comes first because SetPalette checks the entry count against the current format.
// Indexes chosen during the conversion are kept when the palette is replaced, so existing pixels
// take the new entries' colours.
void Bitmap::CopyFormatFrom(const Bitmap& source) {
  SetPixelFormat(source.format_);
  SetPalette(source.palette_);
}

// The caller must have checked x and y.
std::uint32_t Bitmap::Load(int x, int y) const {
  const unsigned char* row = Row(y);
  const auto at = static_cast<std::size_t>(x);
  switch (format_) {
    case PixelFormat::kIndexed1:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
      return row[at / 8] >> (7 - at % 8) & 1;
    case PixelFormat::kIndexed4:
      return row[at / 2] >> (at % 2 == 0 ? 4 : 0) & 0xF;
    case PixelFormat::kIndexed8:
      return row[at];
    case PixelFormat::kRgb555:
    case PixelFormat::kRgb565:
      return ReadU16LE(row + at * 2);
    case PixelFormat::kRgb24:
      // Blue is the lowest byte, so the value reads 0xRRGGBB, the reverse of a Colour; Encode and
      // Decode swap the two.
      return std::uint32_t{row[at * 3]} | std::uint32_t{row[at * 3 + 1]} << 8 |
             std::uint32_t{row[at * 3 + 2]} << 16;
    case PixelFormat::kRgb32:
      return ReadU32LE(row + at * 4);
  }
  return 0;
}

void Bitmap::Store(int x, int y, std::uint32_t value) {
  unsigned char* row = MutableRow(y);
  const auto at = static_cast<std::size_t>(x);
  switch (format_) {
    case PixelFormat::kIndexed1: {
      const auto bit = static_cast<unsigned char>(0x80 >> at % 8);
      row[at / 8] =
          static_cast<unsigned char>((value & 1) != 0 ? row[at / 8] | bit : row[at / 8] & ~bit);
      return;
    }
    case PixelFormat::kIndexed4: {
      const unsigned shift = at % 2 == 0 ? 4 : 0;
      // Rewrites one nibble and keeps its neighbour: storing 5 at an even x turns 0xAB into 0x5B.
      row[at / 2] =
          static_cast<unsigned char>((row[at / 2] & ~(0xF << shift)) | (value & 0xF) << shift);
      return;
    }
    case PixelFormat::kIndexed8:
      row[at] = static_cast<unsigned char>(value);
      return;
    case PixelFormat::kRgb555:
    case PixelFormat::kRgb565:
      WriteU16LE(row + at * 2, static_cast<std::uint16_t>(value));
      return;
    case PixelFormat::kRgb24:
      row[at * 3] = static_cast<unsigned char>(value);
      row[at * 3 + 1] = static_cast<unsigned char>(value >> 8);
      row[at * 3 + 2] = static_cast<unsigned char>(value >> 16);
      return;
    case PixelFormat::kRgb32:
      WriteU32LE(row + at * 4, value);
      return;
  }
}

std::uint32_t Bitmap::Encode(Colour colour) const {
  switch (format_) {
    case PixelFormat::kIndexed1:
    case PixelFormat::kIndexed4:
    case PixelFormat::kIndexed8:
      // A linear search of the palette, which is why FillRect and CopyColours encode a colour once
      // and reuse the value.
      return NearestEntry(palette_, colour & 0xFFFFFF);
    case PixelFormat::kRgb555:
      return ScaleDown(Red(colour), 31) << 10 | ScaleDown(Green(colour), 31) << 5 |
             ScaleDown(Blue(colour), 31);
    case PixelFormat::kRgb565:
      // Red moves from the low byte of the colour to the top field: pure red, 0x0000FF, is stored
      // as 31 << 11, or 0xF800.
      return ScaleDown(Red(colour), 31) << 11 | ScaleDown(Green(colour), 63) << 5 |
             ScaleDown(Blue(colour), 31);
    case PixelFormat::kRgb24:
    case PixelFormat::kRgb32:
      return Red(colour) << 16 | Green(colour) << 8 | Blue(colour);
  }
  return 0;
}

Colour Bitmap::Decode(std::uint32_t value) const {
  switch (format_) {
    case PixelFormat::kIndexed1:
    case PixelFormat::kIndexed4:
    case PixelFormat::kIndexed8:
      return value < palette_.size() ? palette_[value] : kBlack;
    case PixelFormat::kRgb555:
      return ScaleUp(value >> 10 & 31, 31) | ScaleUp(value >> 5 & 31, 31) << 8 |
             ScaleUp(value & 31, 31) << 16;
    case PixelFormat::kRgb565:
      return ScaleUp(value >> 11 & 31, 31) | ScaleUp(value >> 5 & 63, 63) << 8 |
             ScaleUp(value & 31, 31) << 16;
    case PixelFormat::kRgb24:
    case PixelFormat::kRgb32:
      // The casts drop everything above 24 bits, so the unused byte of a 32-bit pixel never
      // reaches the colour.
      return Rgb(static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                 static_cast<std::uint8_t>(value));
  }
  return kBlack;
}

Colour Bitmap::Pixel(int x, int y) const { return Inside(x, y) ? Decode(Load(x, y)) : kNoColour; }

namespace {

// The first and the last x in [from, to) for which `differs` holds: from the
// left, then from the right, so a painted row's background between its
// paint is never looked at.
template <typename Differs>
std::optional<std::pair<int, int>> OuterColumns(int from, int to, Differs&& differs) {
  int left = from;
  while (left < to && !differs(left)) ++left;
  if (left >= to) return std::nullopt;
  // This search needs no lower bound, because it stops at `left` at the latest. A single differing
  // column is returned as both ends.
  int right = to - 1;
  while (!differs(right)) --right;
  return std::pair<int, int>(left, right);
}

}  // namespace

std::optional<std::pair<int, int>> Bitmap::ColumnsNotOf(int y, int from_x, Colour colour) const {
  if (y < 0 || y >= height_) return std::nullopt;
  const int from = std::max(from_x, 0);
  if (format_ == PixelFormat::kIndexed8) {
    // Glyph sheets are mostly 8-bit: a byte and a palette entry a pixel.
    const unsigned char* row = Row(y);
    return OuterColumns(from, width_, [&](int x) {
      const unsigned char index = row[static_cast<std::size_t>(x)];
      // Must follow the same rule as Decode, including black for an index beyond the palette.
      return (index < palette_.size() ? palette_[index] : kBlack) != colour;
    });
  }
  // Neighbouring pixels mostly hold one value: its colour is looked up once.
  std::optional<std::uint32_t> last_value;
  bool last_differs = false;
  return OuterColumns(from, width_, [&](int x) {
    const std::uint32_t value = Load(x, y);
    // An empty optional is unequal to every value, so the first pixel is always decoded.
    if (value != last_value) {
      last_value = value;
      last_differs = Decode(value) != colour;
    }
    return last_differs;
  });
}

std::uint32_t Bitmap::StoredValue(int x, int y) const {
  return Inside(x, y) ? Load(x, y) : kNoColour;
}

void Bitmap::SetStoredValue(int x, int y, std::uint32_t value) {
  if (Inside(x, y)) Store(x, y, value);
}

void Bitmap::SetPixel(int x, int y, Colour colour) {
  if (Inside(x, y)) Store(x, y, Encode(colour));
}

// Row y must lie inside the bitmap. Unused bits in the last pixel byte are cleared, but the
// padding bytes after it are not written.
void Bitmap::SetRow(int y, const unsigned char* packed) {
  const std::size_t bytes = RowBytes(width_, format_);
  // A zero-width bitmap has no pixel memory at all: nothing to copy into.
  if (bytes == 0) return;
  unsigned char* row = MutableRow(y);
  std::memcpy(row, packed, bytes);
  ClearBitsBeyond(row, width_, format_);
}

// Needs a span of at least one pixel that lies within the row: the wide formats store the first
// pixel without testing the count.
void Bitmap::FillSpan(int y, int left, int right, std::uint32_t value) {
  unsigned char* row = MutableRow(y);
  const auto from = static_cast<std::size_t>(left);
  const auto count = static_cast<std::size_t>(right - left);
  switch (format_) {
    case PixelFormat::kIndexed8:
      std::memset(row + from, static_cast<int>(value), count);
      return;
    case PixelFormat::kRgb555:
    case PixelFormat::kRgb565:
    case PixelFormat::kRgb24:
    case PixelFormat::kRgb32: {
      // Store one pixel, then double the filled part until the span is full:
      // a few long copies rather than one short copy per pixel.
      const std::size_t size = static_cast<std::size_t>(BitsPerPixel(format_)) / 8;
      unsigned char* start = row + from * size;
      const std::size_t total = count * size;
      Store(left, y, value);
      for (std::size_t filled = size; filled < total;) {
        // A chunk is never longer than the part already filled, so source and target do not
        // overlap. Five 24-bit pixels, 15 bytes, grow from 3 to 6 to 12 to 15.
        const std::size_t chunk = std::min(filled, total - filled);
        std::memcpy(start + filled, start, chunk);
        filled += chunk;
      }
      return;
    }
    case PixelFormat::kIndexed1:
    case PixelFormat::kIndexed4:
      // Pixels share bytes here and a span may start or end inside one, so each is merged by
      // Store.
      for (int x = left; x < right; ++x) Store(x, y, value);
      return;
  }
}

void Bitmap::FillRect(const Rect& area, Colour colour) {
  const int left = std::max(area.left, 0);
  const int right = std::min(area.right, width_);
  const int top = std::max(area.top, 0);
  const int bottom = std::min(area.bottom, height_);
  // FillSpan must not see an empty span. An empty range of rows needs no test, as the loop below
  // then does nothing.
  if (left >= right) return;
  const std::uint32_t value = Encode(colour);
  for (int y = top; y < bottom; ++y) FillSpan(y, left, right, value);
}

void Bitmap::DrawVerticalLine(int x, int top, int bottom, Colour colour) {
  // Besides skipping columns outside, this keeps x + 1 below from overflowing.
  if (x < 0 || x >= width_) return;
  FillRect(Rect{x, top, x + 1, bottom}, colour);
}

bool Bitmap::SharesFormatAndPalette(const Bitmap& other) const {
  return format_ == other.format_ && palette_ == other.palette_;
}

void Bitmap::CopyRect(int dest_x, int dest_y, const Bitmap& source, const Rect& source_area) {
  // Clip in 64 bits: the offsets between the two rectangles may be anything.
  const std::int64_t shift_x = std::int64_t{dest_x} - source_area.left;
  const std::int64_t shift_y = std::int64_t{dest_y} - source_area.top;
  // Clipping is done in source coordinates, where -shift_x is the column that lands on column 0
  // here. With dest_x = -2 and a source left of 3 the shift is -5, so copying starts at source
  // column 5.
  const std::int64_t left = std::max<std::int64_t>({source_area.left, 0, -shift_x});
  const std::int64_t top = std::max<std::int64_t>({source_area.top, 0, -shift_y});
  const std::int64_t right =
      std::min<std::int64_t>({source_area.right, source.width_, width_ - shift_x});
  const std::int64_t bottom =
      std::min<std::int64_t>({source_area.bottom, source.height_, height_ - shift_y});
  if (left >= right || top >= bottom) return;
  // The bounds now lie between 0 and the source's size, so they fit an int again.
  const Rect area{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                  static_cast<int>(bottom)};
  const int to_x = static_cast<int>(left + shift_x);
  const int to_y = static_cast<int>(top + shift_y);

  if (&source == this) {
    // Overlapping areas of one bitmap: take the source pixels aside first.
    Bitmap part(0, 0, format_);
    part.palette_ = palette_;
    part.SetSize(area.Width(), area.Height());
    part.CopyStoredValues(0, 0, *this, area);
    CopyStoredValues(to_x, to_y, part, Rect{0, 0, area.Width(), area.Height()});
  } else if (SharesFormatAndPalette(source)) {
    CopyStoredValues(to_x, to_y, source, area);
  } else {
    CopyColours(to_x, to_y, source, area);
  }
}

// Both bitmaps must have the same format, since values are moved without translation.
void Bitmap::CopyStoredValues(int dest_x, int dest_y, const Bitmap& source, const Rect& area) {
  const int bits = BitsPerPixel(format_);
  for (int y = area.top; y < area.bottom; ++y) {
    const int to_row = dest_y + (y - area.top);
    if (bits < 8) {
      for (int x = area.left; x < area.right; ++x) {
        Store(dest_x + (x - area.left), to_row, source.Load(x, y));
      }
    } else {
      const std::size_t size = static_cast<std::size_t>(bits) / 8;
      // memcpy forbids overlap; CopyRect meets that by passing a separate bitmap when source and
      // target are the same.
      std::memcpy(MutableRow(to_row) + static_cast<std::size_t>(dest_x) * size,
                  source.Row(y) + static_cast<std::size_t>(area.left) * size,
                  static_cast<std::size_t>(area.Width()) * size);
    }
  }
}

void Bitmap::CopyColours(int dest_x, int dest_y, const Bitmap& source, const Rect& area) {
  // A paletted source has few distinct values: translate each once. An
  // unpaletted one often repeats a colour along a row: remember the last.
  std::vector<std::uint32_t> table;
  if (IsPaletted(source.format_)) {
    // Sized by what an index can hold, not by the palette's length, so any stored index has a
    // slot. Those beyond the palette get the encoding of black.
    table.resize(PaletteCapacity(source.format_));
    for (std::size_t i = 0; i < table.size(); ++i) {
      table[i] = Encode(source.Decode(static_cast<std::uint32_t>(i)));
    }
  }
  // Decode never yields kNoColour, so the first pixel of an unpaletted source is always encoded.
  Colour last_colour = kNoColour;
  std::uint32_t last_value = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const std::uint32_t stored = source.Load(x, y);
      std::uint32_t value;
      if (!table.empty()) {
        value = table[stored];
      } else {
        const Colour colour = source.Decode(stored);
        if (colour != last_colour) {
          last_colour = colour;
          last_value = Encode(colour);
        }
        value = last_value;
      }
      Store(dest_x + (x - area.left), dest_y + (y - area.top), value);
    }
  }
}

}  // namespace eitool

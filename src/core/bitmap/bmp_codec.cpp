#include "core/bitmap/bmp_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "core/platform/byte_reader.h"
#include "core/platform/bytes.h"
#include "core/platform/error.h"
#include "core/platform/file_stream.h"
#include "core/platform/output_file.h"
#include "core/platform/size_limits.h"

namespace eitool {

namespace {

constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;  // OS/2 1.x: 16-bit sizes, 3-byte palette entries
constexpr std::uint32_t kInfoHeaderSize = 40;  // version 3; versions 4 and 5 extend it

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

struct Masks {
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;

  bool operator==(const Masks&) const = default;
};

constexpr Masks kMasks555{0x7C00, 0x03E0, 0x001F};
constexpr Masks kMasks565{0xF800, 0x07E0, 0x001F};
constexpr Masks kMasks888{0xFF0000, 0x00FF00, 0x0000FF};

// The one way the decoder looks at the file: the checked byte reader, with
// every failure named in the file's own terms.
class BmpBytes {
 public:
  BmpBytes(std::string_view bytes, std::string_view name) : bytes_(bytes), name_(name) {}

  std::uint64_t Size() const { return bytes_.Size(); }

  // The `count` bytes at `offset`, which must lie inside the file.
  const unsigned char* Span(std::uint64_t offset, std::uint64_t count,
                            std::string_view what) const {
    const std::uint64_t size = bytes_.Size();
    if (offset > size) {
      Fail(std::string(what) + " at offset " + std::to_string(offset) +
           " starts past the end of the file (" + std::to_string(size) + " bytes)");
    }
    if (!bytes_.Holds(offset, count)) {
      Fail(std::string(what) + " runs past the end of the file (" + std::to_string(count) +
           " bytes at offset " + std::to_string(offset) + ", file of " + std::to_string(size) +
           " bytes)");
    }
    return reinterpret_cast<const unsigned char*>(bytes_.BytesAt(offset, count).data());
  }

  [[noreturn]] void Fail(const std::string& problem) const {
    if (name_.empty()) throw Error("Bitmap image is not valid: " + problem);
    throw Error("Bitmap image " + std::string(name_) + " is not valid: " + problem);
  }

 private:
  ByteReader bytes_;
  std::string_view name_;
};

struct BmpHeader {
  std::uint32_t header_size = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // always positive; top_down says which row comes first
  bool top_down = false;
  int bits = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t colours_used = 0;
  std::uint64_t palette_offset = 0;
  std::uint64_t palette_entry_size = 4;
  std::uint64_t pixel_offset = 0;
  Masks masks;
};

bool HasMasks(std::uint32_t compression) {
  return compression == kBiBitfields || compression == kBiAlphaBitfields;
}

void ReadCoreHeader(const unsigned char* bytes, BmpHeader& header) {
  header.width = ReadU16LE(bytes + 4);
  header.height = ReadU16LE(bytes + 6);
  header.bits = ReadU16LE(bytes + 10);
  header.palette_entry_size = 3;
}

void ReadInfoHeader(const BmpBytes& reader, const unsigned char* bytes, BmpHeader& header) {
  header.width = static_cast<std::int32_t>(ReadU32LE(bytes + 4));
  const std::int64_t height = static_cast<std::int32_t>(ReadU32LE(bytes + 8));
  header.top_down = height < 0;
  header.height = height < 0 ? -height : height;
  header.bits = ReadU16LE(bytes + 14);
  header.compression = ReadU32LE(bytes + 16);
  header.colours_used = ReadU32LE(bytes + 32);
  if (!HasMasks(header.compression)) return;
  // Version 3 headers keep the masks after the header; later versions inside it.
  const bool masks_inside = header.header_size >= 52;
  const std::uint64_t masks_size = header.compression == kBiAlphaBitfields ? 16 : 12;
  const unsigned char* masks = masks_inside ? bytes + 40
                                            : reader.Span(kFileHeaderSize + kInfoHeaderSize,
                                                          masks_size, "the colour mask table");
  header.masks = Masks{ReadU32LE(masks), ReadU32LE(masks + 4), ReadU32LE(masks + 8)};
  if (!masks_inside) header.palette_offset += masks_size;
}

void CheckHeader(const BmpBytes& reader, const BmpHeader& header) {
  const int bits = header.bits;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    reader.Fail(std::to_string(bits) + " bits per pixel are not supported");
  }
  const std::uint32_t compression = header.compression;
  if (compression > kBiAlphaBitfields || compression == 4 || compression == 5) {
    reader.Fail("compression " + std::to_string(compression) + " is not supported");
  }
  const bool fits = compression == kBiRgb || (compression == kBiRle8 && bits == 8) ||
                    (compression == kBiRle4 && bits == 4) ||
                    (HasMasks(compression) && (bits == 16 || bits == 32));
  if (!fits) {
    reader.Fail("compression " + std::to_string(compression) + " does not go with " +
                std::to_string(bits) + " bits per pixel");
  }
  if (header.width < 0) reader.Fail("the width " + std::to_string(header.width) + " is negative");
  if (header.height > std::numeric_limits<std::int32_t>::max()) {
    reader.Fail("the height is out of range");
  }
  // A width of 0 makes the pixel count 0 whatever the height claims, so the
  // count cap below would let 2^31 empty rows through. A height of 0 costs
  // nothing (no rows) and is kept: a glyph sheet of a font without glyphs
  // has no rows, and the tool must read back what it writes.
  if (header.width == 0) reader.Fail("the width is 0");
  if (header.width * header.height > kMaxBitmapPixels) {
    reader.Fail("the size " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                " is too large");
  }
  for (const auto& [what, side] : {std::pair{"width", header.width}, {"height", header.height}}) {
    if (side > kMaxBitmapSide) {
      reader.Fail("the " + std::string(what) + " " + std::to_string(side) + " is more than " +
                  std::to_string(kMaxBitmapSide));
    }
  }
}

bool IsKnownHeaderSize(std::uint32_t size) {
  return size == kCoreHeaderSize || size == kInfoHeaderSize || size == 52 || size == 56 ||
         size == 108 || size == 124;
}

BmpHeader ReadHeader(const BmpBytes& reader) {
  const unsigned char* file_header = reader.Span(0, kFileHeaderSize + 4, "the file header");
  if (file_header[0] != 'B' || file_header[1] != 'M') reader.Fail("it does not start with \"BM\"");
  BmpHeader header;
  header.pixel_offset = ReadU32LE(file_header + 10);
  header.header_size = ReadU32LE(file_header + 14);
  const std::uint32_t size = header.header_size;
  if (!IsKnownHeaderSize(size)) {
    reader.Fail("a header of " + std::to_string(size) + " bytes is not supported");
  }
  const unsigned char* bytes = reader.Span(kFileHeaderSize, size, "the info header");
  header.palette_offset = kFileHeaderSize + size;
  if (size == kCoreHeaderSize) {
    ReadCoreHeader(bytes, header);
  } else {
    ReadInfoHeader(reader, bytes, header);
  }
  CheckHeader(reader, header);
  return header;
}

PixelFormat IndexedFormat(int bits) {
  return bits == 1   ? PixelFormat::kIndexed1
         : bits == 4 ? PixelFormat::kIndexed4
                     : PixelFormat::kIndexed8;
}

std::vector<Colour> ReadPalette(const BmpBytes& reader, const BmpHeader& header) {
  const std::uint64_t capacity = std::uint64_t{1} << header.bits;
  std::uint64_t count =
      header.colours_used == 0 ? capacity : std::min<std::uint64_t>(header.colours_used, capacity);
  // OS/2 1.x headers have no count; some writers store fewer entries than the
  // bit count allows, which the pixel offset then shows.
  if (header.header_size == kCoreHeaderSize && header.pixel_offset > header.palette_offset) {
    count = std::min(count, (header.pixel_offset - header.palette_offset) / 3);
    count = std::max<std::uint64_t>(count, 1);
  }
  const unsigned char* entries =
      reader.Span(header.palette_offset, count * header.palette_entry_size, "the palette");
  std::vector<Colour> palette(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const unsigned char* entry = entries + i * header.palette_entry_size;
    palette[i] = Rgb(entry[2], entry[1], entry[0]);
  }
  return palette;
}

std::uint64_t FileStride(const BmpHeader& header) {
  return static_cast<std::uint64_t>((header.width * header.bits + 31) / 32 * 4);
}

// Bytes of uncompressed pixels the header asks for; at most 2^28 pixels of
// 32 bits plus padding, so no overflow.
std::uint64_t PixelBytes(const BmpHeader& header) {
  return FileStride(header) * static_cast<std::uint64_t>(header.height);
}

int RowOf(const BmpHeader& header, std::int64_t stored_row) {
  return static_cast<int>(header.top_down ? stored_row : header.height - 1 - stored_row);
}

// ---- Uncompressed pixels ------------------------------------------------------

// Turns rows of `stride` bytes end for end, the last row first.
void ReverseRows(std::span<unsigned char> rows, std::size_t stride) {
  if (stride == 0) return;
  const std::size_t count = rows.size() / stride;
  std::vector<unsigned char> spare(stride);
  for (std::size_t low = 0, high = count; low + 1 < high; ++low, --high) {
    unsigned char* a = rows.data() + low * stride;
    unsigned char* b = rows.data() + (high - 1) * stride;
    std::memcpy(spare.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, spare.data(), stride);
  }
}

// Gives `count` bytes of the file's pixel data from `offset` (counted from
// the data's start) on into `to`.
using ReadPixels = std::function<void(std::uint64_t offset, unsigned char* to, std::size_t count)>;

// Rows of about this many bytes are read at once, their padding cleared
// while they are still in the cache.
constexpr std::size_t kRowBlockBytes = std::size_t{1} << 20;

std::size_t RowsPerBlock(std::size_t stride) {
  return std::max<std::size_t>(1, kRowBlockBytes / std::max<std::size_t>(stride, 1));
}

// The bitmap of a file whose uncompressed rows it keeps as they are stored:
// a bottom-up file's pixel data is the bitmap's memory byte for byte, read
// straight into it; a top-down file's rows are then put in bottom-up order.
Bitmap PackedBitmap(const BmpHeader& header, PixelFormat format, std::vector<Colour> palette,
                    const ReadPixels& read) {
  Bitmap bitmap =
      Bitmap::WithUnfilledRows(static_cast<int>(header.width), static_cast<int>(header.height),
                               format, std::move(palette));
  const std::span<unsigned char> rows = bitmap.MutableStoredRows();
  if (rows.empty()) return bitmap;  // no rows, or rows of no bytes: nothing to read
  const std::size_t stride = bitmap.Stride();
  const auto height = static_cast<std::size_t>(bitmap.Height());
  const std::size_t rows_at_once = RowsPerBlock(stride);
  for (std::size_t first = 0; first < height; first += rows_at_once) {
    const std::size_t count = std::min(rows_at_once, height - first);
    read(first * stride, rows.data() + first * stride, count * stride);
    // Stored row s is row height - 1 - s from the top.
    if (!header.top_down) {
      bitmap.ClearPadding(static_cast<int>(height - first - count),
                          static_cast<int>(height - first));
    }
  }
  if (header.top_down) {
    ReverseRows(rows, stride);
    bitmap.ClearPadding(0, bitmap.Height());
  }
  return bitmap;
}

// One colour channel of a bit-field pixel, scaled to 0..255.
class Channel {
 public:
  explicit Channel(std::uint32_t mask)
      : mask_(mask), shift_(mask == 0 ? 0 : std::countr_zero(mask)), max_(mask >> shift_) {}

  std::uint8_t Level(std::uint32_t pixel) const {
    if (max_ == 0) return 0;
    const std::uint64_t level = (pixel & mask_) >> shift_;
    return static_cast<std::uint8_t>((level * 255 + max_ / 2) / max_);
  }

 private:
  std::uint32_t mask_;
  int shift_;
  std::uint64_t max_;
};

void ReadMaskedRows(const unsigned char* pixels, const BmpHeader& header, Bitmap& bitmap) {
  const Channel red(header.masks.red);
  const Channel green(header.masks.green);
  const Channel blue(header.masks.blue);
  const std::uint64_t stride = FileStride(header);
  for (std::int64_t r = 0; r < header.height; ++r) {
    const unsigned char* row = pixels + static_cast<std::size_t>(r) * stride;
    const int y = RowOf(header, r);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const auto at = static_cast<std::size_t>(x);
      const std::uint32_t pixel =
          header.bits == 16 ? ReadU16LE(row + at * 2) : ReadU32LE(row + at * 4);
      bitmap.SetPixel(x, y, Rgb(red.Level(pixel), green.Level(pixel), blue.Level(pixel)));
    }
  }
}

// ---- RLE4 and RLE8 -------------------------------------------------------------

class RleDecoder {
 public:
  RleDecoder(const BmpBytes& reader, const BmpHeader& header, Bitmap& bitmap)
      : reader_(reader),
        header_(header),
        bitmap_(bitmap),
        four_bits_(header.compression == kBiRle4),
        position_(header.pixel_offset) {}

  void Run() {
    while (true) {
      if (position_ == reader_.Size()) {
        if (row_ >= header_.height) return;  // every row given, only the end code missing
        reader_.Fail("the RLE data ends before the end of the bitmap, at row " + RowName());
      }
      const unsigned char* code = Take(2);
      if (code[0] > 0) {
        Repeat(code[0], code[1]);
      } else if (code[1] == 0) {
        x_ = 0;
        ++row_;
      } else if (code[1] == 1) {
        return;
      } else if (code[1] == 2) {
        Skip();
      } else {
        Literal(code[1]);
      }
    }
  }

 private:
  const unsigned char* Take(std::uint64_t count) {
    const unsigned char* bytes = reader_.Span(position_, count, "the RLE data");
    position_ += count;
    return bytes;
  }

  std::string RowName() const { return std::to_string(RowOf(header_, row_)); }

  void CheckRoom() const {
    if (row_ >= header_.height) reader_.Fail("the RLE data goes on past the last row");
  }

  // Pixel i of a run whose pixels come from `byte` (RLE4: high nibble, then low).
  std::uint32_t Nibble(unsigned char byte, int i) const {
    if (!four_bits_) return byte;
    return i % 2 == 0 ? byte >> 4 : byte & 0xF;
  }

  // A run that passes the row's end is cut there, as other readers do (some
  // writers round a row's last run up); the rest of it is not drawn.
  void Put(std::uint32_t value) {
    if (x_ >= header_.width) return;
    bitmap_.SetStoredValue(static_cast<int>(x_), RowOf(header_, row_), value);
    ++x_;
  }

  void Repeat(int count, unsigned char value) {
    CheckRoom();
    for (int i = 0; i < count; ++i) Put(Nibble(value, i));
  }

  void Skip() {
    const unsigned char* delta = Take(2);
    x_ += delta[0];
    row_ += delta[1];
    if (x_ > header_.width || row_ >= header_.height) {
      reader_.Fail("an RLE delta moves past the bitmap");
    }
  }

  void Literal(int count) {
    const std::uint64_t bytes = four_bits_ ? (count + 1) / 2 : count;
    const unsigned char* values = Take((bytes + 1) / 2 * 2);  // padded to 16 bits
    CheckRoom();
    for (int i = 0; i < count; ++i) Put(Nibble(values[four_bits_ ? i / 2 : i], i));
  }

  const BmpBytes& reader_;
  const BmpHeader& header_;
  Bitmap& bitmap_;
  bool four_bits_;
  std::uint64_t position_;
  std::int64_t x_ = 0;
  std::int64_t row_ = 0;  // in stored order: from the bottom unless top-down
};

// ---- Choosing the bitmap -------------------------------------------------------

Masks EffectiveMasks(const BmpHeader& header) {
  if (HasMasks(header.compression)) return header.masks;
  return header.bits == 16 ? kMasks555 : kMasks888;
}

// The unpaletted format that holds the file's pixels as they are, if any.
std::optional<PixelFormat> NativeFormat(const BmpHeader& header) {
  const Masks masks = EffectiveMasks(header);
  if (header.bits == 24) return PixelFormat::kRgb24;
  if (header.bits == 16 && masks == kMasks555) return PixelFormat::kRgb555;
  if (header.bits == 16 && masks == kMasks565) return PixelFormat::kRgb565;
  if (header.bits == 32 && masks == kMasks888) return PixelFormat::kRgb32;
  return std::nullopt;
}

// Every size is checked against the file before the bitmap takes memory.
Bitmap DecodePaletted(const BmpBytes& reader, const BmpHeader& header) {
  std::vector<Colour> palette = ReadPalette(reader, header);
  const bool rle = header.compression == kBiRle8 || header.compression == kBiRle4;
  const unsigned char* pixels = reader.Span(header.pixel_offset, rle ? 0 : PixelBytes(header),
                                            rle ? "the RLE data" : "the pixel data");
  if (!rle) {
    return PackedBitmap(header, IndexedFormat(header.bits), std::move(palette),
                        [pixels](std::uint64_t offset, unsigned char* to, std::size_t count) {
                          std::memcpy(to, pixels + offset, count);
                        });
  }
  Bitmap bitmap(0, 0, IndexedFormat(header.bits));
  bitmap.SetPalette(std::move(palette));
  bitmap.SetSize(static_cast<int>(header.width), static_cast<int>(header.height));
  RleDecoder(reader, header, bitmap).Run();
  return bitmap;
}

Bitmap DecodeUnpaletted(const BmpBytes& reader, const BmpHeader& header) {
  const unsigned char* pixels =
      reader.Span(header.pixel_offset, PixelBytes(header), "the pixel data");
  const int width = static_cast<int>(header.width);
  const int height = static_cast<int>(header.height);
  if (const std::optional<PixelFormat> native = NativeFormat(header)) {
    return PackedBitmap(header, *native, {},
                        [pixels](std::uint64_t offset, unsigned char* to, std::size_t count) {
                          std::memcpy(to, pixels + offset, count);
                        });
  }
  // Other bit fields are scaled into a format of 8 bits a channel.
  Bitmap bitmap(width, height, header.bits == 16 ? PixelFormat::kRgb24 : PixelFormat::kRgb32);
  ReadMaskedRows(pixels, header, bitmap);
  return bitmap;
}

}  // namespace

Bitmap DecodeBmp(std::string_view bytes, std::string_view name) {
  const BmpBytes reader(bytes, name);
  const BmpHeader header = ReadHeader(reader);
  return header.bits <= 8 ? DecodePaletted(reader, header) : DecodeUnpaletted(reader, header);
}

bool LooksLikeBmp(std::string_view bytes) {
  const ByteReader reader(bytes);
  return reader.Holds(0, kFileHeaderSize + 4) && bytes.starts_with("BM") &&
         IsKnownHeaderSize(reader.U32At(kFileHeaderSize));
}

namespace {

// The headers (and palette) of the BMP file of a bitmap of `height` rows
// shaped like `bitmap`, and where its rows begin.
std::string EncodeBmpHeaders(const Bitmap& bitmap, int height) {
  const bool masks = bitmap.Format() == PixelFormat::kRgb565;
  const std::vector<Colour>& palette = bitmap.Palette();
  const std::size_t pixel_offset =
      kFileHeaderSize + kInfoHeaderSize + (masks ? 12 : 0) + palette.size() * 4;
  const std::size_t image_size = bitmap.Stride() * static_cast<std::size_t>(height);
  std::string head(pixel_offset, '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(head.data());

  bytes[0] = 'B';
  bytes[1] = 'M';
  WriteU32LE(bytes + 2, static_cast<std::uint32_t>(pixel_offset + image_size));
  WriteU32LE(bytes + 10, static_cast<std::uint32_t>(pixel_offset));
  unsigned char* info = bytes + kFileHeaderSize;
  WriteU32LE(info, kInfoHeaderSize);
  WriteU32LE(info + 4, static_cast<std::uint32_t>(bitmap.Width()));
  WriteU32LE(info + 8, static_cast<std::uint32_t>(height));
  WriteU16LE(info + 12, 1);  // planes
  WriteU16LE(info + 14, static_cast<std::uint16_t>(BitsPerPixel(bitmap.Format())));
  WriteU32LE(info + 16, masks ? kBiBitfields : kBiRgb);
  WriteU32LE(info + 20, static_cast<std::uint32_t>(image_size));
  WriteU32LE(info + 24, 2835);  // 72 dots per inch, as most editors write
  WriteU32LE(info + 28, 2835);
  WriteU32LE(info + 32, static_cast<std::uint32_t>(palette.size()));

  unsigned char* after_header = info + kInfoHeaderSize;
  if (masks) {
    WriteU32LE(after_header, kMasks565.red);
    WriteU32LE(after_header + 4, kMasks565.green);
    WriteU32LE(after_header + 8, kMasks565.blue);
    after_header += 12;
  }
  for (std::size_t i = 0; i < palette.size(); ++i) {
    WriteU32LE(after_header + i * 4,
               (palette[i] & 0xFF) << 16 | (palette[i] & 0xFF00) | (palette[i] >> 16 & 0xFF));
  }
  return head;
}

}  // namespace

std::string EncodeBmp(const Bitmap& bitmap) {
  std::string file = EncodeBmpHeaders(bitmap, bitmap.Height());
  const std::span<const unsigned char> rows = bitmap.StoredRows();
  if (!rows.empty()) file.append(reinterpret_cast<const char*>(rows.data()), rows.size());
  return file;
}

std::string EncodeBmpHead(const Bitmap& like, int height) { return EncodeBmpHeaders(like, height); }

void WriteBmp(const Bitmap& bitmap, FileStream& stream) {
  const std::string head = EncodeBmpHeaders(bitmap, bitmap.Height());
  stream.Write(head.data(), head.size());
  const std::span<const unsigned char> rows = bitmap.StoredRows();
  stream.Write(rows.data(), rows.size());
}

namespace {

// Headers, bit-field masks and a full palette of 256 entries.
constexpr std::uint64_t kLargestBmpHead = kFileHeaderSize + 124 + 16;
constexpr std::uint64_t kLargestBmpPrefix = kLargestBmpHead + 256 * 4;

// The most bytes an RLE stream of the header's size can take: two bytes a
// pixel (runs of one) and a line end a row.
std::uint64_t LargestRleBytes(const BmpHeader& header) {
  return 2 * (static_cast<std::uint64_t>(header.width) + 1) *
             static_cast<std::uint64_t>(header.height) +
         2;
}

// The largest file a BMP of this header can be; the header's own checks
// bound width and height, so nothing overflows.
std::uint64_t LargestBmpFile(const BmpHeader& header) {
  const bool rle = header.compression == kBiRle8 || header.compression == kBiRle4;
  return kLargestBmpPrefix + (rle ? LargestRleBytes(header) : PixelBytes(header)) + kBmpSlackBytes;
}

}  // namespace

std::string ReadBmpBytes(FileStream& file, const std::string& path) {
  const std::uint64_t size = file.Size();
  if (size > kLargestBmpHead) {
    std::string head(kLargestBmpHead, '\0');
    file.ReadAt(0, head.data(), head.size());
    const BmpHeader header = ReadHeader(BmpBytes(head, path));
    const SizeLimit limit{LargestBmpFile(header), "BMP file of its width and height"};
    CheckFileSize(path, size, limit);
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  file.ReadAt(0, bytes.data(), bytes.size());
  return bytes;
}

namespace {

bool PacksRowsAsStored(const BmpHeader& header) {
  if (header.compression == kBiRle8 || header.compression == kBiRle4) return false;
  return header.bits <= 8 || NativeFormat(header).has_value();
}

// The first bytes of the file, which hold its header and palette.
std::string ReadPrefix(FileStream& file) {
  std::string prefix(static_cast<std::size_t>(std::min(file.Size(), kLargestBmpPrefix)), '\0');
  file.ReadAt(0, prefix.data(), prefix.size());
  return prefix;
}

// The header, checked in itself and against the file's size.
BmpHeader ReadCheckedHeader(const BmpBytes& reader, const std::string& path, std::uint64_t size) {
  const BmpHeader header = ReadHeader(reader);
  CheckFileSize(path, size, SizeLimit{LargestBmpFile(header), "BMP file of its width and height"});
  return header;
}

// True when a bitmap keeps the file's uncompressed rows as they are stored,
// and all of them lie within the file.
bool RowsReadableAsStored(const BmpHeader& header, std::uint64_t size) {
  return PacksRowsAsStored(header) && header.pixel_offset <= size &&
         PixelBytes(header) <= size - header.pixel_offset;
}

// The pixel format and palette of a bitmap that keeps the file's rows as
// they are stored.
std::pair<PixelFormat, std::vector<Colour>> StoredLayout(const BmpBytes& reader,
                                                         const BmpHeader& header) {
  if (header.bits > 8) return {*NativeFormat(header), {}};
  return {IndexedFormat(header.bits), ReadPalette(reader, header)};
}

// The common file, whose uncompressed rows the bitmap keeps as they are, is
// read straight into the bitmap's memory, so the file's bytes and the bitmap
// are never in memory together. Any other file, and every file whose
// rows run past its end, is left to the whole-file decoder and its messages.
// The header and palette lie within the first kLargestBmpPrefix bytes, so
// they read and fail here as they would from the whole file.
std::optional<Bitmap> LoadPackedRows(FileStream& file, const std::string& path) {
  const std::uint64_t size = file.Size();
  const std::string prefix = ReadPrefix(file);
  const BmpBytes reader(prefix, path);
  const BmpHeader header = ReadCheckedHeader(reader, path, size);
  if (!RowsReadableAsStored(header, size)) return std::nullopt;
  auto [format, palette] = StoredLayout(reader, header);
  return PackedBitmap(header, format, std::move(palette),
                      [&](std::uint64_t offset, unsigned char* to, std::size_t count) {
                        file.ReadAt(header.pixel_offset + offset, to, count);
                      });
}

// LoadBmp of a file already open, read from its start.
Bitmap LoadOpenBmp(FileStream& file, const std::string& path) {
  if (std::optional<Bitmap> bitmap = LoadPackedRows(file, path)) return std::move(*bitmap);
  const std::string bytes = ReadBmpBytes(file, path);
  return DecodeBmp(bytes, path);
}

}  // namespace

Bitmap LoadBmp(const std::string& path) {
  FileStream file = FileStream::Open(path, Access::kReadShared);
  return LoadOpenBmp(file, path);
}

BmpOnDemand::BmpOnDemand(const std::string& path)
    : file_(FileStream::Open(path, Access::kReadShared)) {
  const std::uint64_t size = file_.Size();
  const std::string prefix = ReadPrefix(file_);
  const BmpBytes reader(prefix, path);
  const BmpHeader header = ReadCheckedHeader(reader, path, size);
  if (header.top_down || !RowsReadableAsStored(header, size)) {
    bitmap_ = LoadOpenBmp(file_, path);  // the file whose header was read, not the path again
    return;
  }
  pixel_offset_ = header.pixel_offset;
  auto [format, palette] = StoredLayout(reader, header);
  bitmap_ = Bitmap::WithUnfilledRows(static_cast<int>(header.width),
                                     static_cast<int>(header.height), format, std::move(palette));
  const std::size_t stride = bitmap_.Stride();
  const auto height = static_cast<std::size_t>(bitmap_.Height());
  rows_per_block_ = RowsPerBlock(stride);
  block_read_.assign((height + rows_per_block_ - 1) / rows_per_block_, false);
}

void BmpOnDemand::Need(int top, int bottom) {
  const int height = bitmap_.Height();
  top = std::max(top, 0);
  bottom = std::min(bottom, height);
  if (block_read_.empty() || top >= bottom) return;
  // Stored rows run bottom-up: image row y is stored row height - 1 - y.
  const auto first_stored = static_cast<std::size_t>(height - bottom);
  const auto last_stored = static_cast<std::size_t>(height - 1 - top);
  const std::size_t stride = bitmap_.Stride();
  for (std::size_t block = first_stored / rows_per_block_; block <= last_stored / rows_per_block_;
       ++block) {
    if (block >= block_read_.size() || block_read_[block]) continue;
    const std::size_t first_row = block * rows_per_block_;
    const std::size_t rows =
        std::min(rows_per_block_, static_cast<std::size_t>(height) - first_row);
    unsigned char* to = bitmap_.MutableStoredRows().data() + first_row * stride;
    file_.ReadAt(pixel_offset_ + first_row * stride, to, rows * stride);
    const int bottom_row = height - static_cast<int>(first_row);
    bitmap_.ClearPadding(bottom_row - static_cast<int>(rows), bottom_row);
    block_read_[block] = true;
  }
}

RowWindow BmpOnDemand::PassRows(int top, int bottom) {
  top = std::max(top, 0);
  bottom = std::min(bottom, bitmap_.Height());
  if (WholeInImage() || top >= bottom) return {&bitmap_, 0};
  return ReadWindow(top, bottom);
}

RowWindow BmpOnDemand::RowsGoingUp(int top, int bottom) {
  const int height = bitmap_.Height();
  top = std::max(top, 0);
  bottom = std::min(bottom, height);
  if (WholeInImage() || top >= bottom) return {&bitmap_, 0};
  if (top >= window_top_ && bottom <= window_bottom_) return {&window_, window_top_};
  if (window_rows_read_ >= 2 * static_cast<std::uint64_t>(height)) {
    Need(0, height);
    whole_read_ = true;
    return {&bitmap_, 0};
  }
  // A little below the rows asked for too: images side by side in one row
  // of an atlas share their top, not their bottom.
  const auto block = static_cast<int>(rows_per_block_);
  const int window_bottom = std::min(height, bottom + block / 4);
  const int window_top = std::min(top, std::max(window_bottom - block, 0));
  return ReadWindow(window_top, window_bottom);
}

RowWindow BmpOnDemand::ReadWindow(int top, int bottom) {
  const int rows = bottom - top;
  if (window_.Width() != bitmap_.Width() || window_.Height() != rows ||
      window_.Format() != bitmap_.Format()) {
    window_ = Bitmap::WithUnfilledRows(bitmap_.Width(), rows, bitmap_.Format(), bitmap_.Palette());
  }
  // The window's stored rows, bottom-up as the file's, are one run of it.
  const std::size_t stride = bitmap_.Stride();
  const auto first_stored = static_cast<std::size_t>(bitmap_.Height() - bottom);
  std::span<unsigned char> to = window_.MutableStoredRows();
  window_top_ = window_bottom_ = 0;  // until the read has succeeded
  file_.ReadAt(pixel_offset_ + first_stored * stride, to.data(), to.size());
  window_.ClearPadding(0, rows);
  window_top_ = top;
  window_bottom_ = bottom;
  window_rows_read_ += static_cast<std::uint64_t>(rows);
  return {&window_, top};
}

void CheckBmpHeader(const std::string& path) {
  FileStream file = FileStream::Open(path, Access::kReadShared);
  ReadCheckedHeader(BmpBytes(ReadPrefix(file), path), path, file.Size());
}

void SaveBmp(const Bitmap& bitmap, const std::string& path) {
  OutputFile output = OutputFile::Create(path);
  WriteBmp(bitmap, output.Stream());
  output.Commit();
}

}  // namespace eitool

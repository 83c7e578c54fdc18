#include "core/bitmap/tim_codec.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/platform/byte_reader.h"
#include "core/platform/bytes.h"
#include "core/platform/error.h"

namespace eitool {

namespace {

constexpr std::uint32_t kModeMask = 0x7;
constexpr std::uint32_t kClutFlag = 0x8;
// Bits 4-7 share the flag byte with the mode: set, they mean a variant of the
// format this reader does not know. Bits 8-31 are kept (see TimImage).
constexpr std::uint32_t kUnknownLowFlags = 0xF0;
constexpr std::uint32_t kUpperFlags = 0xFFFFFF00;
constexpr std::uint64_t kFileHeaderSize = 8;
constexpr std::uint64_t kBlockHeaderSize = 12;
constexpr std::uint16_t kStp = 0x8000;
constexpr std::uint16_t kOpaqueBlack = 0x8000;

int BitsOfMode(std::uint32_t mode) {
  switch (mode) {
    case 0:
      return 4;
    case 1:
      return 8;
    case 2:
      return 16;
    case 3:
      return 24;
    default:
      return 0;
  }
}

std::uint32_t ModeOfBits(int bits) { return bits == 4 ? 0 : bits == 8 ? 1 : bits == 16 ? 2 : 3; }

bool IsPalettedTim(int bits) { return bits == 4 || bits == 8; }

std::int64_t PixelWidthOf(int bits, std::int64_t words) {
  switch (bits) {
    case 4:
      return words * 4;
    case 8:
      return words * 2;
    case 16:
      return words;
    default:
      return words * 2 / 3;
  }
}

std::string Pair(std::int64_t a, std::int64_t b) {
  return std::to_string(a) + " x " + std::to_string(b);
}

std::string Place(std::int64_t x, std::int64_t y) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

std::string Plural(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// ---- Reading -------------------------------------------------------------------

// Where the parts of a well-formed file lie; read before anything is copied.
struct Layout {
  std::uint32_t flags = 0;
  int bits = 0;
  bool has_clut = false;
  std::uint16_t clut_x = 0;
  std::uint16_t clut_y = 0;
  std::uint16_t clut_width = 0;
  std::uint16_t clut_height = 0;
  std::uint64_t clut_at = 0;  // first entry
  std::uint16_t image_x = 0;
  std::uint16_t image_y = 0;
  std::uint16_t width_words = 0;
  std::uint16_t height = 0;
  std::uint64_t pixels_at = 0;
  std::uint64_t pixel_bytes = 0;
};

std::string RunsPast(const char* what, std::uint64_t count, std::uint64_t offset,
                     std::uint64_t file_size) {
  return std::string(what) + " runs past the end of the file (" + std::to_string(count) +
         " bytes at offset " + std::to_string(offset) + ", file of " + std::to_string(file_size) +
         " bytes)";
}

// Reads the CLUT block at `at`; returns the problem, or empty.
std::string ReadClutBlock(const ByteReader& reader, std::uint64_t at, Layout& layout) {
  if (!reader.Holds(at, kBlockHeaderSize)) {
    return RunsPast("the CLUT header", kBlockHeaderSize, at, reader.Size());
  }
  const std::uint32_t length = reader.U32At(at);
  layout.clut_x = reader.U16At(at + 4);
  layout.clut_y = reader.U16At(at + 6);
  layout.clut_width = reader.U16At(at + 8);
  layout.clut_height = reader.U16At(at + 10);
  if (layout.clut_width == 0) return "the CLUT has palettes of 0 entries";
  if (layout.clut_height == 0) return "the CLUT holds 0 palettes";
  const std::uint64_t entry_bytes = std::uint64_t{layout.clut_width} * layout.clut_height * 2;
  if (length != kBlockHeaderSize + entry_bytes) {
    return "the CLUT block claims " + std::to_string(length) + " bytes, but " +
           Pair(layout.clut_width, layout.clut_height) + " entries and the header take " +
           std::to_string(kBlockHeaderSize + entry_bytes);
  }
  layout.clut_at = at + kBlockHeaderSize;
  if (!reader.Holds(layout.clut_at, entry_bytes)) {
    return RunsPast("the CLUT", entry_bytes, layout.clut_at, reader.Size());
  }
  return {};
}

std::string ReadImageBlock(const ByteReader& reader, std::uint64_t at, Layout& layout) {
  if (!reader.Holds(at, kBlockHeaderSize)) {
    return RunsPast("the image header", kBlockHeaderSize, at, reader.Size());
  }
  const std::uint32_t length = reader.U32At(at);
  layout.image_x = reader.U16At(at + 4);
  layout.image_y = reader.U16At(at + 6);
  layout.width_words = reader.U16At(at + 8);
  layout.height = reader.U16At(at + 10);
  if (layout.width_words == 0) return "the image is 0 words wide";
  if (layout.height == 0) return "the image is 0 rows high";
  if (PixelWidthOf(layout.bits, layout.width_words) == 0) {
    return "the image is 1 word wide, less than one 24-bit pixel";
  }
  layout.pixel_bytes = std::uint64_t{layout.width_words} * 2 * layout.height;
  if (length != kBlockHeaderSize + layout.pixel_bytes) {
    return "the image block claims " + std::to_string(length) + " bytes, but " +
           Pair(layout.width_words, layout.height) + " words and the header take " +
           std::to_string(kBlockHeaderSize + layout.pixel_bytes);
  }
  layout.pixels_at = at + kBlockHeaderSize;
  if (!reader.Holds(layout.pixels_at, layout.pixel_bytes)) {
    return RunsPast("the pixel data", layout.pixel_bytes, layout.pixels_at, reader.Size());
  }
  const std::uint64_t end = layout.pixels_at + layout.pixel_bytes;
  if (end != reader.Size()) {
    return Plural(static_cast<std::int64_t>(reader.Size() - end), "byte follows", "bytes follow") +
           " the image block";
  }
  return {};
}

// Reads where everything lies; returns the problem of a file that is not
// well-formed, or empty.
std::string ReadLayout(const ByteReader& reader, Layout& layout) {
  if (!reader.Holds(0, kFileHeaderSize)) {
    return "the file is " + std::to_string(reader.Size()) + " bytes, too short for a TIM header";
  }
  const std::uint32_t magic = reader.U32At(0);
  if (magic != kTimMagic) {
    char shown[16];
    std::snprintf(shown, sizeof shown, "0x%08X", magic);
    return "it does not start with the TIM magic 0x00000010 (it starts with " + std::string(shown) +
           ")";
  }
  layout.flags = reader.U32At(4);
  const std::uint32_t mode = layout.flags & kModeMask;
  layout.bits = BitsOfMode(mode);
  if (layout.bits == 0) {
    return "pixel mode " + std::to_string(mode) + (mode == 4 ? " (mixed)" : "") +
           " is not supported";
  }
  if ((layout.flags & kUnknownLowFlags) != 0) {
    char shown[8];
    std::snprintf(shown, sizeof shown, "0x%02X", layout.flags & kUnknownLowFlags);
    return "unknown flag bits " + std::string(shown) + " are set";
  }
  layout.has_clut = (layout.flags & kClutFlag) != 0;
  if (IsPalettedTim(layout.bits) && !layout.has_clut) {
    return "the image is " + std::to_string(layout.bits) +
           "-bit and needs a CLUT, but the file has none";
  }
  std::uint64_t at = kFileHeaderSize;
  if (layout.has_clut) {
    std::string problem = ReadClutBlock(reader, at, layout);
    if (!problem.empty()) return problem;
    at = layout.clut_at + std::uint64_t{layout.clut_width} * layout.clut_height * 2;
  }
  return ReadImageBlock(reader, at, layout);
}

[[noreturn]] void FailInvalid(std::string_view name, const std::string& problem) {
  if (name.empty()) throw Error("TIM image is not valid: " + problem);
  throw Error("TIM image " + std::string(name) + " is not valid: " + problem);
}

// The problem of a TimImage whose fields disagree, or empty. Guards every
// function taking one, since callers may build or change one by hand.
std::string ProblemOf(const TimImage& image) {
  if (image.bits != 4 && image.bits != 8 && image.bits != 16 && image.bits != 24) {
    return std::to_string(image.bits) + " bits per pixel are not a TIM mode";
  }
  if ((image.upper_flags & ~kUpperFlags) != 0) return "the upper flags overlap the low flag byte";
  if (IsPalettedTim(image.bits) && !image.has_clut) {
    return "the image is " + std::to_string(image.bits) + "-bit and needs a CLUT";
  }
  if (image.has_clut) {
    if (image.clut_width == 0 || image.clut_height == 0) return "the CLUT is empty";
    if (image.clut.size() != std::size_t{image.clut_width} * image.clut_height) {
      return "the CLUT holds " + std::to_string(image.clut.size()) + " entries instead of " +
             Pair(image.clut_width, image.clut_height);
    }
  } else if (!image.clut.empty()) {
    return "CLUT entries are given without a CLUT";
  }
  if (image.width_words == 0 || image.height == 0 || image.PixelWidth() == 0) {
    return "the image is empty";
  }
  if (image.pixels.size() != std::size_t{image.width_words} * 2 * image.height) {
    return "the image holds " + std::to_string(image.pixels.size()) +
           " bytes of pixels instead of " +
           std::to_string(std::size_t{image.width_words} * 2 * image.height);
  }
  return {};
}

void CheckImage(const TimImage& image, std::string_view name) {
  const std::string problem = ProblemOf(image);
  if (!problem.empty()) FailInvalid(name, problem);
}

// ---- Colours --------------------------------------------------------------------

std::uint32_t Widen(std::uint32_t level) { return level << 3 | level >> 2; }

// A 16-bit TIM colour as the console shows it, without the STP bit.
Colour WidenColour(std::uint16_t value) {
  return Widen(value & 0x1F) | Widen(value >> 5 & 0x1F) << 8 | Widen(value >> 10 & 0x1F) << 16;
}

// A colour in 5-5-5, STP clear.
std::uint16_t NarrowColour(Colour colour) {
  return static_cast<std::uint16_t>((colour & 0xFF) >> 3 | (colour >> 8 & 0xFF) >> 3 << 5 |
                                    (colour >> 16 & 0xFF) >> 3 << 10);
}

// A changed colour keeps the STP bit of what it replaces, but never becomes
// 0x0000: the console would draw the black the translator painted as a hole.
std::uint16_t ReplacementColour(std::uint16_t narrowed, std::uint16_t replaced) {
  const auto value = static_cast<std::uint16_t>(narrowed | (replaced & kStp));
  return value == 0 ? kOpaqueBlack : value;
}

std::string HexColour(Colour colour) {
  char shown[8];
  std::snprintf(shown, sizeof shown, "#%02X%02X%02X", colour & 0xFF, colour >> 8 & 0xFF,
                colour >> 16 & 0xFF);
  return shown;
}

// Compares the pixels of an edited bitmap with 16-bit TIM colours at the
// precision the bitmap holds. A 16-bit bitmap keeps 5 bits a channel but
// reads them back scaled with rounding, which differs from the console's
// widening (level 3 reads as 25, widens to 24): its own bits are compared.
// Every other bitmap is compared at 8 bits with the widened colour.
class ColourMatcher {
 public:
  explicit ColourMatcher(const Bitmap& bitmap)
      : bitmap_(bitmap),
        five_bits_(bitmap.Format() == PixelFormat::kRgb555 ||
                   bitmap.Format() == PixelFormat::kRgb565) {}

  // A key equal for a pixel and a TIM colour exactly when they match.
  std::uint32_t KeyOf(std::uint16_t tim_colour) const {
    return five_bits_ ? tim_colour & 0x7FFFu : WidenColour(tim_colour);
  }
  std::uint32_t PixelKey(int x, int y) const {
    return five_bits_ ? FiveBits(x, y) : bitmap_.Pixel(x, y);
  }
  // The pixel as a TIM colour, STP clear.
  std::uint16_t Narrowed(int x, int y) const {
    return five_bits_ ? FiveBits(x, y) : NarrowColour(bitmap_.Pixel(x, y));
  }

 private:
  std::uint16_t FiveBits(int x, int y) const {
    const std::uint32_t v = bitmap_.StoredValue(x, y);
    const bool is565 = bitmap_.Format() == PixelFormat::kRgb565;
    const std::uint32_t red = is565 ? v >> 11 & 0x1F : v >> 10 & 0x1F;
    const std::uint32_t green = is565 ? (v >> 5 & 0x3F) >> 1 : v >> 5 & 0x1F;
    const std::uint32_t blue = v & 0x1F;
    return static_cast<std::uint16_t>(red | green << 5 | blue << 10);
  }

  const Bitmap& bitmap_;
  bool five_bits_;
};

// ---- Pixels of the raw rows -------------------------------------------------------

std::size_t RowBytes(const TimImage& image) { return std::size_t{image.width_words} * 2; }

std::uint32_t IndexAt(const TimImage& image, int x, int y) {
  const std::size_t row = static_cast<std::size_t>(y) * RowBytes(image);
  const auto column = static_cast<std::size_t>(x);
  if (image.bits == 8) return static_cast<unsigned char>(image.pixels[row + column]);
  const auto byte = static_cast<unsigned char>(image.pixels[row + column / 2]);
  return column % 2 == 0 ? byte & 0xFu : byte >> 4u;
}

void SetIndexAt(TimImage& image, int x, int y, std::uint32_t index) {
  const std::size_t row = static_cast<std::size_t>(y) * RowBytes(image);
  const auto column = static_cast<std::size_t>(x);
  if (image.bits == 8) {
    image.pixels[row + column] = static_cast<char>(index);
    return;
  }
  char& byte = image.pixels[row + column / 2];
  const auto old = static_cast<unsigned char>(byte);
  byte = static_cast<char>(column % 2 == 0 ? (old & 0xF0u) | index : (old & 0x0Fu) | index << 4);
}

unsigned char* RawAt(TimImage& image, int x, int y, std::size_t pixel_size) {
  return reinterpret_cast<unsigned char*>(image.pixels.data()) +
         static_cast<std::size_t>(y) * RowBytes(image) + static_cast<std::size_t>(x) * pixel_size;
}

const unsigned char* RawAt(const TimImage& image, int x, int y, std::size_t pixel_size) {
  return reinterpret_cast<const unsigned char*>(image.pixels.data()) +
         static_cast<std::size_t>(y) * RowBytes(image) + static_cast<std::size_t>(x) * pixel_size;
}

// Entries of the first palette a pixel can reach: the CLUT's width, at most
// what the mode can index.
std::uint32_t ReachableEntries(const TimImage& image) {
  return std::min<std::uint32_t>(image.clut_width, std::uint32_t{1} << image.bits);
}

// ---- Edited bitmap to TIM -------------------------------------------------------

std::string Prefix(std::string_view name) {
  return name.empty() ? std::string("Edited image: ") : std::string(name) + ": ";
}

// The bitmap's palette replaces the first palette entry by entry.
void TakePalette(TimImage& result, const Bitmap& edited) {
  const std::vector<Colour>& palette = edited.Palette();
  const std::size_t count = std::min<std::size_t>(palette.size(), result.clut_width);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint16_t& entry = result.clut[i];
    if (palette[i] != WidenColour(entry)) {
      entry = ReplacementColour(NarrowColour(palette[i]), entry);
    }
  }
}

void TakeIndexes(TimImage& result, const Bitmap& edited, std::string_view name) {
  for (int y = 0; y < edited.Height(); ++y) {
    for (int x = 0; x < edited.Width(); ++x) {
      const std::uint32_t index = edited.StoredValue(x, y);
      if (index >= result.clut_width) {
        throw Error(Prefix(name) + "pixel " + Place(x, y) + " uses palette entry " +
                    std::to_string(index) + ", but the image's palette has only " +
                    Plural(result.clut_width, "entry", "entries") +
                    "; use only the palette's colours");
      }
      SetIndexAt(result, x, y, index);
    }
  }
}

// True when the bitmap's palette holds only colours of the TIM's first
// palette but not in its order: an editor re-sorted it. Its pixel indexes
// then point at other entries than the TIM's, so only their colours tell
// what the translator sees.
bool IsReorderedPalette(const TimImage& original, const Bitmap& edited) {
  const std::uint32_t reachable = ReachableEntries(original);
  std::unordered_set<Colour> colours;
  bool in_order = true;
  for (std::uint32_t i = 0; i < reachable; ++i) colours.insert(WidenColour(original.clut[i]));
  const std::vector<Colour>& palette = edited.Palette();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    if (!colours.contains(palette[i])) return false;
    if (i >= reachable || palette[i] != WidenColour(original.clut[i])) in_order = false;
  }
  return !in_order;
}

void MapColoursToPalette(TimImage& result, const Bitmap& edited, std::string_view name) {
  const ColourMatcher matcher(edited);
  const std::uint32_t reachable = ReachableEntries(result);
  std::vector<std::uint32_t> keys(reachable);
  std::unordered_map<std::uint32_t, std::uint32_t> lowest;
  for (std::uint32_t i = 0; i < reachable; ++i) {
    keys[i] = matcher.KeyOf(result.clut[i]);
    lowest.emplace(keys[i], i);  // keeps the first index of each colour
  }
  for (int y = 0; y < edited.Height(); ++y) {
    for (int x = 0; x < edited.Width(); ++x) {
      const std::uint32_t key = matcher.PixelKey(x, y);
      const std::uint32_t original = IndexAt(result, x, y);
      if (original < reachable && keys[original] == key) continue;
      const auto found = lowest.find(key);
      if (found == lowest.end()) {
        throw Error(Prefix(name) + "pixel " + Place(x, y) + " has the colour " +
                    HexColour(edited.Pixel(x, y)) +
                    ", which the image's palette does not hold; use only the palette's colours");
      }
      SetIndexAt(result, x, y, found->second);
    }
  }
}

void TakeSixteenBitPixels(TimImage& result, const Bitmap& edited) {
  const ColourMatcher matcher(edited);
  for (int y = 0; y < edited.Height(); ++y) {
    for (int x = 0; x < edited.Width(); ++x) {
      unsigned char* raw = RawAt(result, x, y, 2);
      const std::uint16_t original = ReadU16LE(raw);
      if (matcher.PixelKey(x, y) == matcher.KeyOf(original)) continue;
      WriteU16LE(raw, ReplacementColour(matcher.Narrowed(x, y), original));
    }
  }
}

void TakeTwentyFourBitPixels(TimImage& result, const Bitmap& edited) {
  for (int y = 0; y < edited.Height(); ++y) {
    for (int x = 0; x < edited.Width(); ++x) {
      const Colour colour = edited.Pixel(x, y);
      unsigned char* raw = RawAt(result, x, y, 3);
      raw[0] = static_cast<unsigned char>(colour);
      raw[1] = static_cast<unsigned char>(colour >> 8);
      raw[2] = static_cast<unsigned char>(colour >> 16);
    }
  }
}

// ---- Warnings ---------------------------------------------------------------------

std::string PaletteCountWords(int count) {
  return count == 0 ? "no palette" : Plural(count, "palette", "palettes");
}

}  // namespace

int TimImage::PixelWidth() const { return static_cast<int>(PixelWidthOf(bits, width_words)); }

TimImage DecodeTim(std::string_view bytes, std::string_view name) {
  const ByteReader reader(bytes);
  Layout layout;
  const std::string problem = ReadLayout(reader, layout);
  if (!problem.empty()) FailInvalid(name, problem);

  TimImage image;
  image.bits = layout.bits;
  image.upper_flags = layout.flags & kUpperFlags;
  image.has_clut = layout.has_clut;
  if (layout.has_clut) {
    image.clut_x = layout.clut_x;
    image.clut_y = layout.clut_y;
    image.clut_width = layout.clut_width;
    image.clut_height = layout.clut_height;
    const std::size_t count = std::size_t{layout.clut_width} * layout.clut_height;
    image.clut.resize(count);
    for (std::size_t i = 0; i < count; ++i) image.clut[i] = reader.U16At(layout.clut_at + i * 2);
  }
  image.image_x = layout.image_x;
  image.image_y = layout.image_y;
  image.width_words = layout.width_words;
  image.height = layout.height;
  image.pixels = std::string(reader.BytesAt(layout.pixels_at, layout.pixel_bytes));
  return image;
}

bool IsWellFormedTim(std::string_view bytes) {
  Layout layout;
  return ReadLayout(ByteReader(bytes), layout).empty();
}

std::string EncodeTim(const TimImage& image) {
  CheckImage(image, {});
  const std::size_t clut_block = image.has_clut ? kBlockHeaderSize + image.clut.size() * 2 : 0;
  std::string file(kFileHeaderSize + clut_block + kBlockHeaderSize + image.pixels.size(), '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(file.data());
  WriteU32LE(bytes, kTimMagic);
  WriteU32LE(bytes + 4,
             image.upper_flags | ModeOfBits(image.bits) | (image.has_clut ? kClutFlag : 0));
  unsigned char* at = bytes + kFileHeaderSize;
  if (image.has_clut) {
    WriteU32LE(at, static_cast<std::uint32_t>(clut_block));
    WriteU16LE(at + 4, image.clut_x);
    WriteU16LE(at + 6, image.clut_y);
    WriteU16LE(at + 8, image.clut_width);
    WriteU16LE(at + 10, image.clut_height);
    at += kBlockHeaderSize;
    for (const std::uint16_t entry : image.clut) {
      WriteU16LE(at, entry);
      at += 2;
    }
  }
  WriteU32LE(at, static_cast<std::uint32_t>(kBlockHeaderSize + image.pixels.size()));
  WriteU16LE(at + 4, image.image_x);
  WriteU16LE(at + 6, image.image_y);
  WriteU16LE(at + 8, image.width_words);
  WriteU16LE(at + 10, image.height);
  file.replace(file.size() - image.pixels.size(), image.pixels.size(), image.pixels);
  return file;
}

Bitmap TimToBitmap(const TimImage& image, std::string_view name) {
  CheckImage(image, name);
  const int width = image.PixelWidth();
  const int height = image.height;
  if (std::int64_t{width} * height > kMaxBitmapPixels) {
    FailInvalid(name, "its " + Pair(width, height) + " pixels are too many to edit as a bitmap");
  }
  if (image.bits == 16 || image.bits == 24) {
    Bitmap bitmap(width, height, PixelFormat::kRgb24);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (image.bits == 16) {
          bitmap.SetPixel(x, y, WidenColour(ReadU16LE(RawAt(image, x, y, 2))));
        } else {
          const unsigned char* raw = RawAt(image, x, y, 3);
          bitmap.SetPixel(x, y, Rgb(raw[0], raw[1], raw[2]));
        }
      }
    }
    return bitmap;
  }
  const std::uint32_t reachable = ReachableEntries(image);
  std::vector<Colour> palette(reachable);
  for (std::uint32_t i = 0; i < reachable; ++i) palette[i] = WidenColour(image.clut[i]);
  Bitmap bitmap(0, 0, image.bits == 4 ? PixelFormat::kIndexed4 : PixelFormat::kIndexed8);
  bitmap.SetPalette(std::move(palette));
  bitmap.SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t index = IndexAt(image, x, y);
      if (index >= reachable) {
        FailInvalid(name, "pixel " + Place(x, y) + " uses palette entry " + std::to_string(index) +
                              ", but the CLUT has only " +
                              Plural(image.clut_width, "entry", "entries"));
      }
      bitmap.SetStoredValue(x, y, index);
    }
  }
  return bitmap;
}

TimImage TimFromEditedBitmap(const TimImage& original, const Bitmap& edited,
                             std::string_view image_name) {
  CheckImage(original, image_name);
  const int width = original.PixelWidth();
  if (edited.Width() != width || edited.Height() != original.height) {
    throw Error(Prefix(image_name) + "the image is " + Pair(edited.Width(), edited.Height()) +
                ", but the original image is " + Pair(width, original.height) +
                "; keep the original size");
  }
  TimImage result = original;
  switch (result.bits) {
    case 4:
    case 8: {
      const PixelFormat own = result.bits == 4 ? PixelFormat::kIndexed4 : PixelFormat::kIndexed8;
      if (edited.Format() == own && !IsReorderedPalette(result, edited)) {
        TakePalette(result, edited);
        TakeIndexes(result, edited, image_name);
      } else {
        MapColoursToPalette(result, edited, image_name);
      }
      break;
    }
    case 16:
      TakeSixteenBitPixels(result, edited);
      break;
    default:
      TakeTwentyFourBitPixels(result, edited);
      break;
  }
  return result;
}

std::vector<std::string> TimReplacementWarnings(std::string_view entry_name,
                                                std::string_view original_bytes,
                                                std::string_view replacement_bytes) {
  Layout was;
  if (!ReadLayout(ByteReader(original_bytes), was).empty()) return {};
  const std::string name(entry_name);
  Layout now;
  const std::string problem = ReadLayout(ByteReader(replacement_bytes), now);
  if (!problem.empty()) {
    return {name + ": the replacement is not a well-formed TIM image (" + problem +
            "); the game may not read it"};
  }

  std::vector<std::string> warnings;
  if (was.bits != now.bits) {
    const std::string expected = std::to_string(was.bits) + "-bit";
    warnings.push_back(name + ": " + expected + " image replaced by a " + std::to_string(now.bits) +
                       "-bit one; the game expects " + expected);
  }
  const std::int64_t was_width = PixelWidthOf(was.bits, was.width_words);
  const std::int64_t now_width = PixelWidthOf(now.bits, now.width_words);
  if (was_width != now_width || was.height != now.height) {
    warnings.push_back(name + ": image of " + Pair(was_width, was.height) + " replaced by one of " +
                       Pair(now_width, now.height) + "; the game expects " +
                       Pair(was_width, was.height));
  }
  const int was_palettes = was.has_clut ? was.clut_height : 0;
  const int now_palettes = now.has_clut ? now.clut_height : 0;
  if (was_palettes != now_palettes) {
    warnings.push_back(name + ": " + PaletteCountWords(was_palettes) + " replaced by " +
                       PaletteCountWords(now_palettes) + "; the game expects " +
                       PaletteCountWords(was_palettes));
  }
  if (was.has_clut && now.has_clut && was.clut_width != now.clut_width) {
    warnings.push_back(name + ": a palette of " + Plural(was.clut_width, "colour", "colours") +
                       " replaced by one of " + Plural(now.clut_width, "colour", "colours") +
                       "; the game expects " + Plural(was.clut_width, "colour", "colours"));
  }
  if (was.image_x != now.image_x || was.image_y != now.image_y) {
    warnings.push_back(name + ": image placed at " + Place(was.image_x, was.image_y) +
                       " in the frame buffer replaced by one placed at " +
                       Place(now.image_x, now.image_y));
  }
  if (was.has_clut && now.has_clut && (was.clut_x != now.clut_x || was.clut_y != now.clut_y)) {
    warnings.push_back(name + ": palette placed at " + Place(was.clut_x, was.clut_y) +
                       " in the frame buffer replaced by one placed at " +
                       Place(now.clut_x, now.clut_y));
  }
  return warnings;
}

}  // namespace eitool

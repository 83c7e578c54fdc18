#include "core/bitmap/tim_bitmap.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/bitmap/tim_parts.h"
#include "core/platform/bytes.h"
#include "core/platform/error.h"
#include "core/platform/text_format.h"

namespace eitool {

using tim::CheckTimImage;
using tim::FailInvalidTim;
using tim::IsPalettedTim;
using tim::Pair;
using tim::PixelWidthOf;
using tim::Place;

namespace {

constexpr std::uint16_t kStp = 0x8000;
constexpr std::uint16_t kOpaqueBlack = 0x8000;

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
                    ColourName(edited.Pixel(x, y)) +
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

}  // namespace

Bitmap TimToBitmap(const TimImage& image, std::string_view name) {
  CheckTimImage(image, name);
  const int width = image.PixelWidth();
  const int height = image.height;
  if (std::int64_t{width} * height > kMaxBitmapPixels) {
    FailInvalidTim(name, "its " + Pair(width, height) + " pixels are too many to edit as a bitmap");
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
        FailInvalidTim(name, "pixel " + Place(x, y) + " uses palette entry " +
                                 std::to_string(index) + ", but the CLUT has only " +
                                 Plural(image.clut_width, "entry", "entries"));
      }
      bitmap.SetStoredValue(x, y, index);
    }
  }
  return bitmap;
}

TimImage TimFromEditedBitmap(const TimImage& original, const Bitmap& edited,
                             std::string_view image_name) {
  CheckTimImage(original, image_name);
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

}  // namespace eitool

/*
 * Turns the bytes of a TIM file into a TimImage and back, and compares two files by their headers.
 * Reading has two passes: ReadLayout checks the headers and sizes and notes in a Layout where
 * everything lies, then DecodeTim copies from those places. IsWellFormedTim and
 * TimReplacementWarnings stop after the first pass. The checks hand problems back as strings,
 * empty meaning none, and FailInvalidTim turns such a string into an Error. An image held in
 * memory goes through CheckTimImage instead, which EncodeTim and the bitmap conversions call
 * before they touch its data.
 */
#include "core/bitmap/tim_codec.h"

#include <string>
#include <utility>

#include "core/bitmap/tim_parts.h"
#include "core/platform/byte_reader.h"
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

// The low flag byte is split by these masks: 0x09, for example, is mode 1 (8-bit) with the CLUT
// flag set.
constexpr std::uint32_t kModeMask = 0x7;
constexpr std::uint32_t kClutFlag = 0x8;
// Bits 4-7 share the flag byte with the mode: set, they mean a variant of the
// format this reader does not know. Bits 8-31 are kept (see TimImage).
constexpr std::uint32_t kUnknownLowFlags = 0xF0;
// DecodeTim keeps just these bits in upper_flags and ProblemOf refuses others there, so EncodeTim
// can OR the mode and CLUT bits in without a clash.
constexpr std::uint32_t kUpperFlags = 0xFFFFFF00;
constexpr std::uint64_t kFileHeaderSize = 8;
// A u32 length and four u16 fields. The length stored in a block counts these 12 bytes too.
constexpr std::uint64_t kBlockHeaderSize = 12;

// Modes 4 to 7 give 0, which ReadLayout reports as unsupported.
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

// The inverse of BitsOfMode. Every depth other than 4, 8 and 16 comes out as mode 3, so the depth
// must have been checked before; EncodeTim does so through CheckTimImage.
std::uint32_t ModeOfBits(int bits) { return bits == 4 ? 0 : bits == 8 ? 1 : bits == 16 ? 2 : 3; }

// ---- Reading -------------------------------------------------------------------

// Where the parts of a well-formed file lie; read before anything is copied.
struct Layout {
  std::uint32_t flags = 0;
  // Set before the image block is read, because ReadImageBlock needs the depth to work out the
  // width in pixels.
  int bits = 0;
  bool has_clut = false;
  // The CLUT fields stay 0 when has_clut is false.
  std::uint16_t clut_x = 0;
  std::uint16_t clut_y = 0;
  std::uint16_t clut_width = 0;
  std::uint16_t clut_height = 0;
  std::uint64_t clut_at = 0;  // first entry
  std::uint16_t image_x = 0;
  std::uint16_t image_y = 0;
  std::uint16_t width_words = 0;
  std::uint16_t height = 0;
  // Offsets count from the start of the file. Sizes and offsets are 64-bit because a block of
  // 65535 x 65535 words takes 8,589,672,450 bytes, more than 32 bits can hold.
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
  // Checking the whole header once covers the five field reads below.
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
  // Widened before multiplying, so the product cannot wrap round to a small number that matches
  // the 32-bit length. A CLUT of 16 x 2 entries takes 64 bytes, so its block must claim exactly
  // 76.
  const std::uint64_t entry_bytes = std::uint64_t{layout.clut_width} * layout.clut_height * 2;
  if (length != kBlockHeaderSize + entry_bytes) {
    return "the CLUT block claims " + std::to_string(length) + " bytes, but " +
           Pair(layout.clut_width, layout.clut_height) + " entries and the header take " +
           std::to_string(kBlockHeaderSize + entry_bytes);
  }
  // ReadLayout also works out the start of the image block from this offset.
  layout.clut_at = at + kBlockHeaderSize;
  if (!reader.Holds(layout.clut_at, entry_bytes)) {
    return RunsPast("the CLUT", entry_bytes, layout.clut_at, reader.Size());
  }
  return {};
}

// Reads the image block at `at` and returns the problem, or empty. layout.bits must already hold a
// supported depth. The block has to be the last thing in the file.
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
  // With the width already known not to be 0, only a 24-bit image can fail here: 1 word is 2
  // bytes, and 2 / 3 rounds down to 0 pixels.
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
  // The check above puts `end` at or before the end of the file, so the unsigned subtraction below
  // cannot wrap. Refusing extra bytes also means that decoding a file drops nothing EncodeTim
  // would have to write back.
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
    return "it does not start with the TIM magic 0x00000010 (it starts with 0x" + Hex(magic, 8) +
           ")";
  }
  layout.flags = reader.U32At(4);
  const std::uint32_t mode = layout.flags & kModeMask;
  layout.bits = BitsOfMode(mode);
  if (layout.bits == 0) {
    return "pixel mode " + std::to_string(mode) + (mode == 4 ? " (mixed)" : "") +
           " is not supported";
  }
  // Flags of 0x18 pass the mode check as 4-bit with a CLUT, but fail here because of bit 4.
  if ((layout.flags & kUnknownLowFlags) != 0) {
    return "unknown flag bits 0x" + Hex(layout.flags & kUnknownLowFlags, 2) + " are set";
  }
  layout.has_clut = (layout.flags & kClutFlag) != 0;
  // The reverse is accepted: a 16- or 24-bit file may carry a CLUT, and its block is then read and
  // checked like any other.
  if (IsPalettedTim(layout.bits) && !layout.has_clut) {
    return "the image is " + std::to_string(layout.bits) +
           "-bit and needs a CLUT, but the file has none";
  }
  // The image block follows the file header directly or comes after the CLUT. With one palette of
  // 16 entries, the entries start at 8 + 12 = 20 and take 32 bytes, so the image block starts at
  // 52.
  std::uint64_t at = kFileHeaderSize;
  if (layout.has_clut) {
    std::string problem = ReadClutBlock(reader, at, layout);
    if (!problem.empty()) return problem;
    at = layout.clut_at + std::uint64_t{layout.clut_width} * layout.clut_height * 2;
  }
  return ReadImageBlock(reader, at, layout);
}

// The problem of a TimImage whose fields disagree, or empty. Guards every
// function taking one, since callers may build or change one by hand.
std::string ProblemOf(const TimImage& image) {
  // Comes first because PixelWidthOf, used further down, treats any unknown depth as 24-bit.
  if (image.bits != 4 && image.bits != 8 && image.bits != 16 && image.bits != 24) {
    return std::to_string(image.bits) + " bits per pixel are not a TIM mode";
  }
  if ((image.upper_flags & ~kUpperFlags) != 0) return "the upper flags overlap the low flag byte";
  if (IsPalettedTim(image.bits) && !image.has_clut) {
    return "the image is " + std::to_string(image.bits) + "-bit and needs a CLUT";
  }
  if (image.has_clut) {
    if (image.clut_width == 0 || image.clut_height == 0) return "the CLUT is empty";
    // The bitmap conversions index clut up to clut_width without looking at its size, so the two
    // must agree here. The pixel size check below does the same for code that computes positions
    // from width_words and height.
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

// How a warning names a count of palettes.
std::string PaletteCountWords(int count) {
  return count == 0 ? "no palette" : Plural(count, "palette", "palettes");
}

}  // namespace

namespace tim {

bool IsPalettedTim(int bits) { return bits == 4 || bits == 8; }

// A 24-bit row is rounded down to whole pixels: 4 words are 8 bytes, which hold 2 pixels and leave
// 2 bytes over.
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

// Never returns, so callers go on after the call as if the problem were ruled out. An empty name
// gets its own wording, which avoids a gap in the message.
[[noreturn]] void FailInvalidTim(std::string_view name, const std::string& problem) {
  if (name.empty()) throw Error("TIM image is not valid: " + problem);
  throw Error("TIM image " + std::string(name) + " is not valid: " + problem);
}

// `name` serves the error message alone and may be empty.
void CheckTimImage(const TimImage& image, std::string_view name) {
  const std::string problem = ProblemOf(image);
  if (!problem.empty()) FailInvalidTim(name, problem);
}

}  // namespace tim

// The largest width, 65535 words at 4 bits, is 262140 pixels, so the cast loses nothing.
int TimImage::PixelWidth() const { return static_cast<int>(PixelWidthOf(bits, width_words)); }

TimImage DecodeTim(std::string_view bytes, std::string_view name) {
  const ByteReader reader(bytes);
  Layout layout;
  const std::string problem = ReadLayout(reader, layout);
  if (!problem.empty()) FailInvalidTim(name, problem);

  // From here on the sizes in the layout are known to fit the file, so the memory taken below is
  // bounded by the input.
  TimImage image;
  image.bits = layout.bits;
  // The low byte is dropped because bits and has_clut carry its meaning; EncodeTim builds it again
  // from them.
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
  // The rows stay raw bytes, padding included, while the CLUT entries above become numbers. The
  // image owns this string and does not depend on the caller's bytes.
  image.pixels = std::string(reader.BytesAt(layout.pixels_at, layout.pixel_bytes));
  return image;
}

// Runs the same layout pass as DecodeTim, so the two cannot disagree on the rules, and copies no
// pixels.
bool IsWellFormedTim(std::string_view bytes) {
  Layout layout;
  return ReadLayout(ByteReader(bytes), layout).empty();
}

std::string EncodeTim(const TimImage& image) {
  CheckTimImage(image, {});
  // The block's full length, header included, as its length field needs it; 0 without a CLUT adds
  // nothing to the file size.
  const std::size_t clut_block = image.has_clut ? kBlockHeaderSize + image.clut.size() * 2 : 0;
  // The full size is taken at once, so the pointers into the string stay valid while the fields
  // are written. A 16 x 16 image at 4 bits with one palette of 16 entries takes 8 + 44 + 12 + 128
  // = 192 bytes.
  std::string file(kFileHeaderSize + clut_block + kBlockHeaderSize + image.pixels.size(), '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(file.data());
  WriteU32LE(bytes, kTimMagic);
  // The three parts share no bits: a 4-bit image with a CLUT and no upper flags gives 0x08, an
  // 8-bit one 0x09.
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
  // `at` now stands at the image block: past the last CLUT entry, or still right behind the file
  // header when there is no CLUT.
  WriteU32LE(at, static_cast<std::uint32_t>(kBlockHeaderSize + image.pixels.size()));
  WriteU16LE(at + 4, image.image_x);
  WriteU16LE(at + 6, image.image_y);
  WriteU16LE(at + 8, image.width_words);
  WriteU16LE(at + 10, image.height);
  // The pixels are the tail of the file, and as many bytes are replaced as are put in, so the size
  // stays the same.
  file.replace(file.size() - image.pixels.size(), image.pixels.size(), image.pixels);
  return file;
}

// Compares the two layouts only. Colours and pixels are not looked at, so a replacement of the
// same shape and places gives an empty list whatever it shows.
std::vector<std::string> TimReplacementWarnings(std::string_view entry_name,
                                                std::string_view original_bytes,
                                                std::string_view replacement_bytes) {
  Layout was;
  if (!ReadLayout(ByteReader(original_bytes), was).empty()) return {};
  const std::string name(entry_name);
  Layout now;
  const std::string problem = ReadLayout(ByteReader(replacement_bytes), now);
  // Returns at once, since `now` may be filled only up to the point of the problem and comparing
  // it would give misleading warnings.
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
  // Widths are compared in pixels, not words. A 4-bit image of 64 words and an 8-bit one of 128
  // are both 256 pixels wide, so such a swap is reported as a change of mode but not of size.
  const std::int64_t was_width = PixelWidthOf(was.bits, was.width_words);
  const std::int64_t now_width = PixelWidthOf(now.bits, now.width_words);
  if (was_width != now_width || was.height != now.height) {
    warnings.push_back(name + ": image of " + Pair(was_width, was.height) + " replaced by one of " +
                       Pair(now_width, now.height) + "; the game expects " +
                       Pair(was_width, was.height));
  }
  // A missing CLUT counts as 0 palettes, so gaining or losing one is reported here. The palette
  // size and palette place checks below need a CLUT on both sides, which keeps that one change
  // from being reported again.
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

/*
 * Builds game files as byte strings in memory, appending numbers low byte first through PutU16 and
 * PutU32. Pixel values come from position and `variant` alone, so the images are repeatable.
 * Finished strings can become the data of an Item, which MakePackage places behind the directory
 * from MakeDirectory. MakeFont instead draws on a Bitmap and encodes it at the end. The builders
 * share no state, and the disk is touched just by WriteFile and ReadFile.
 */
#include "samplegen/sample_kit.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/bitmap/bitmap.h"
#include "core/bitmap/bmp_codec.h"
#include "core/platform/native_path.h"

namespace samplekit {

namespace {

// Keeps the low 16 bits and drops the rest, so callers must pass values that fit.
void PutU16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(std::string& out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

// 15-bit PlayStation colour: 5 bits each of red, green and blue.
std::uint32_t PsColour(int r, int g, int b) {
  // Masking makes each channel wrap at 32 instead of spilling into its neighbour: 33 becomes 1,
  // and -1 becomes 31.
  return static_cast<std::uint32_t>((r & 31) | (g & 31) << 5 | (b & 31) << 10);
}

// Block header shared by the colour table and the pixel data.
void PutBlock(std::string& out, int x, int y, int words_wide, int high, const std::string& data) {
  // The length counts the 12-byte header itself: 4 bytes of length plus four 16-bit fields.
  PutU32(out, static_cast<std::uint32_t>(12 + data.size()));
  PutU16(out, static_cast<std::uint32_t>(x));
  PutU16(out, static_cast<std::uint32_t>(y));
  PutU16(out, static_cast<std::uint32_t>(words_wide));
  PutU16(out, static_cast<std::uint32_t>(high));
  out += data;
}

std::string ColourTable(int colours, int variant) {
  std::string table;
  for (int i = 0; i < colours; ++i) PutU16(table, PsColour(i + variant, 31 - i, i * 3));
  return table;
}

}  // namespace

std::string MakeTim(int bits, int width, int height, int variant) {
  if (bits != 4 && bits != 8 && bits != 16) throw std::invalid_argument("TIM depth");
  std::string out;
  PutU32(out, 0x10);
  const std::uint32_t mode = bits == 4 ? 0 : bits == 8 ? 1 : 2;
  const bool has_table = bits != 16;
  // The value 8 flags a colour table, giving 8 for 4 bits, 9 for 8 bits and 2 for 16 bits.
  PutU32(out, mode | (has_table ? 8u : 0u));
  if (has_table) {
    const int colours = bits == 4 ? 16 : 256;
    PutBlock(out, 320, 480 + variant % 16, colours, 1, ColourTable(colours, variant));
  }
  std::string pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int value = x + y + variant;
      if (bits == 16) {
        PutU16(pixels, PsColour(value, x, y));
      } else if (bits == 8) {
        pixels += static_cast<char>(value & 0xFF);
      } else if (x % 2 == 0) {
        // One byte holds two pixels, the left one in the low half. It is written at even x, and
        // value + 1 is the gradient at x + 1.
        pixels += static_cast<char>((value & 0x0F) | ((value + 1) & 0x0F) << 4);
      }
    }
  }
  // Block widths count 16-bit words, not pixels: 32 pixels take 8 words at 4 bits and 16 at 8
  // bits.
  const int words_wide = bits == 16 ? width : bits == 8 ? width / 2 : width / 4;
  PutBlock(out, 512, 0, words_wide, height, pixels);
  return out;
}

std::string MakeBmp24(int width, int height, int variant) {
  // BMP rows are padded to a multiple of 4 bytes: 10 pixels need 30 bytes and take 32.
  const int row = (width * 3 + 3) / 4 * 4;
  const auto image_size = static_cast<std::uint32_t>(row * height);
  std::string out = "BM";
  PutU32(out, 54 + image_size);
  PutU32(out, 0);
  PutU32(out, 54);
  PutU32(out, 40);
  PutU32(out, static_cast<std::uint32_t>(width));
  PutU32(out, static_cast<std::uint32_t>(height));
  PutU16(out, 1);
  PutU16(out, 24);
  PutU32(out, 0);
  PutU32(out, image_size);
  PutU32(out, 2835);
  PutU32(out, 2835);
  PutU32(out, 0);
  PutU32(out, 0);
  for (int y = 0; y < height; ++y) {
    std::string line;
    for (int x = 0; x < width; ++x) {
      line += static_cast<char>((x * 4 + variant) & 0xFF);
      line += static_cast<char>((y * 4) & 0xFF);
      line += static_cast<char>((x + y + variant) & 0xFF);
    }
    line.resize(static_cast<std::size_t>(row), '\0');
    out += line;
  }
  return out;
}

std::string MakeDirectory(const std::vector<Item>& items, std::uint32_t gap) {
  std::string out;
  // Offsets count from the package start, so the first is past the directory and gap. With two
  // items, no gap and 532 bytes of data in the first, they are 48 and 580.
  std::uint32_t offset = static_cast<std::uint32_t>(24 * items.size()) + gap;
  for (const Item& item : items) {
    // Longer names are cut; a name of exactly 16 bytes has no terminating zero.
    std::string name = item.name.substr(0, 16);
    name.resize(16, '\0');
    out += name;
    PutU32(out, offset);
    PutU32(out, static_cast<std::uint32_t>(item.data.size()));
    offset += static_cast<std::uint32_t>(item.data.size());
  }
  return out;
}

std::string MakePackage(const std::vector<Item>& items, std::uint32_t gap) {
  // The directory must get the same gap as the padding below, or its offsets miss the data.
  std::string out = MakeDirectory(items, gap);
  out.append(gap, '\0');
  for (const Item& item : items) out += item.data;
  return out;
}

TextTable MakeTextTable(const std::vector<std::string>& texts) {
  TextTable table;
  for (const std::string& text : texts) {
    // Taken before the text is appended, so it marks the string's start: after "New Game" and its
    // zero the next offset is 9. Starts must fit in 16 bits.
    PutU16(table.offsets, static_cast<std::uint32_t>(table.block.size()));
    // A space becomes 1 and 'N' (78) becomes 47. Byte 31 would become 0 and end the string early.
    for (const char c : text) table.block += static_cast<char>(static_cast<unsigned char>(c) - 31);
    table.block += '\0';
  }
  return table;
}

Font MakeFont(int glyph_count, int glyph_width, int glyph_height, int bits, int per_row) {
  using eitool::Bitmap;
  // Rounds up so a partly filled last row still gets space; per_row must not be zero.
  const int rows = (glyph_count + per_row - 1) / per_row;
  const int cell_w = glyph_width + 1;
  const int cell_h = glyph_height + 1;
  const eitool::PixelFormat format =
      bits == 8 ? eitool::PixelFormat::kIndexed8 : eitool::PixelFormat::kRgb24;
  // Room below the glyphs for the new ones a rebuild packs there.
  Bitmap atlas(per_row * cell_w, rows * cell_h * 2 + glyph_height + 2, format);
  const eitool::Colour paper = eitool::Rgb(16, 16, 48);
  const eitool::Colour ink = eitool::Rgb(240, 240, 200);
  if (bits == 8) {
    std::vector<eitool::Colour> palette = {paper, ink, eitool::kWhite, eitool::kBlack};
    for (int i = 4; i < 256; ++i)
      palette.push_back(eitool::Rgb(static_cast<std::uint8_t>(i), 0, 0));
    atlas.SetPalette(palette);
  }
  atlas.FillRect({0, 0, atlas.Width(), atlas.Height()}, paper);

  Font font;
  font.metrics = "EITOOL FONT 1.0\n";
  // Metrics are shifted from atlas pixels by this origin, so a reader must subtract it. Glyph 17
  // of an 8 x 12 font, 16 per row, is drawn at (9, 13) but stored as (17, 17).
  const int origin_x = 8;
  const int origin_y = 4;
  for (int k = 0; k < glyph_count; ++k) {
    const int left = (k % per_row) * cell_w;
    const int top = (k / per_row) * cell_h;
    const int stem = left + glyph_width / 2;
    atlas.DrawVerticalLine(stem, top + 1, top + glyph_height - 1, ink);
    // The bar starts below the top row, keeping the corner blank, and its position repeats every
    // glyph_height - 2 glyphs. The max avoids a modulo by zero at height 2.
    const int bar = top + 1 + k % std::max(1, glyph_height - 2);
    atlas.FillRect({left + 1, bar, left + glyph_width - 1, bar + 1}, ink);
    PutU16(font.metrics, static_cast<std::uint32_t>(origin_x + left));
    PutU16(font.metrics, static_cast<std::uint32_t>(origin_y + top));
    PutU16(font.metrics, static_cast<std::uint32_t>(glyph_width));
    PutU16(font.metrics, static_cast<std::uint32_t>(glyph_height));
  }
  font.atlas = eitool::EncodeBmp(atlas);
  return font;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(eitool::ToNativePath(path), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state, so this one check covers opening as well as
  // the write call.
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(eitool::ToNativePath(path), std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream contents;
  // An empty file makes this insertion set the fail bit on `contents`, not on `file`; the result
  // is then an empty string, not an error.
  contents << file.rdbuf();
  return contents.str();
}

}  // namespace samplekit

#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small builders of valid game files, for samples, tests and benchmarks.
namespace samplekit {

/// A PlayStation TIM image of 4, 8 or 16 bits per pixel (with a colour
/// table for 4 and 8 bits) showing a diagonal gradient varied by `variant`.
/// `width` must be a multiple of 4 for 4 bits and of 2 for 8 bits.
std::string MakeTim(int bits, int width, int height, int variant = 0);

/// A bottom-up 24-bit BMP image with a gradient varied by `variant`.
std::string MakeBmp24(int width, int height, int variant = 0);

/// One entry of a package: its stored name (up to 16 bytes) and its data.
struct Item {
  std::string name;
  std::string data;
};

/// The 24-byte directory of a package whose data lie back to back in
/// directory order, `gap` bytes after the directory.
std::string MakeDirectory(const std::vector<Item>& items, std::uint32_t gap = 0);

/// A whole package: directory, `gap` zero bytes, then the data.
std::string MakePackage(const std::vector<Item>& items, std::uint32_t gap = 0);

/// A text table of `texts` (Windows-1251 bytes) as its offset table and
/// string block: strings back to back, each shifted down by 31 and ended by 0.
struct TextTable {
  std::string offsets;
  std::string block;
};
TextTable MakeTextTable(const std::vector<std::string>& texts);

/// A bitmap font: its metrics file (16-byte header, then X, Y, Width,
/// Height per glyph) and its atlas as BMP bytes. Glyphs of `glyph_width` x
/// `glyph_height` pixels sit in rows of `per_row`, one pixel apart, each
/// drawn as a stem with a bar whose row differs from glyph to glyph, their
/// top-left pixel left blank as in a real font; the atlas is 8-bit paletted
/// or 24-bit (`bits`), with rows to spare below the glyphs.
struct Font {
  std::string metrics;
  std::string atlas;
};
Font MakeFont(int glyph_count, int glyph_width, int glyph_height, int bits, int per_row = 16);

/// Writes bytes to a file, replacing it; throws std::runtime_error on failure.
void WriteFile(const std::string& path, const std::string& bytes);

/// Reads a whole file; throws std::runtime_error on failure.
std::string ReadFile(const std::string& path);

}  // namespace samplekit

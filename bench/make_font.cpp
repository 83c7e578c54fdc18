// Writes a bitmap font (metrics file NAME.TAB and atlas NAME.bmp) for the font
// benchmark, and prints the sizes of its atlas and of the glyph sheet an
// export of it writes.
//
// Usage: make-font OUT.TAB GLYPHS WIDTH HEIGHT BITS [PER_ROW [TALL]]
//   GLYPHS glyphs of WIDTH x HEIGHT pixels, PER_ROW to a row of the atlas
//   (default 64), in an 8-bit paletted or a 24-bit atlas (BITS 8 or 24).
//   With TALL, only the first 98 glyphs (those a rebuild keeps or replaces)
//   are drawn so; the atlas is TALL rows high, and every later glyph is a
//   blank one reaching from below the drawn glyphs to the atlas's last row,
//   its columns moving along the atlas: a font of tall glyphs, whose metrics
//   file may be as large as the tool reads (131,070 glyphs).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/bitmap/bitmap.h"
#include "core/bitmap/bmp_codec.h"
#include "samplegen/sample_kit.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: make-font OUT.TAB GLYPHS WIDTH HEIGHT BITS [PER_ROW [TALL]]\n");
  return 2;
}

// Glyphs a rebuild keeps or takes from the sheet: drawn in a tall font too.
constexpr int kDrawnGlyphs = 98;

// The font of `glyphs` whose first kDrawnGlyphs are drawn as the sample kit
// draws them and whose others are blank and reach down to row `tall` - 1.
samplekit::Font MakeTallFont(int glyphs, int width, int height, int bits, int per_row, int tall) {
  samplekit::Font font =
      samplekit::MakeFont(std::min(glyphs, kDrawnGlyphs), width, height, bits, per_row);
  eitool::Bitmap atlas = eitool::DecodeBmp(font.atlas);
  const int drawn_rows = (kDrawnGlyphs + per_row - 1) / per_row * (height + 1);
  const eitool::Colour paper = atlas.Pixel(atlas.Width() - 1, atlas.Height() - 1);
  const int old_height = atlas.Height();
  atlas.SetHeight(tall);
  atlas.FillRect({0, old_height, atlas.Width(), tall}, paper);
  // Font coordinates as the sample kit's: the origin at (8, 4).
  const int top = 4 + drawn_rows + 1;
  const int columns = std::max(1, atlas.Width() - width);
  for (int k = kDrawnGlyphs; k < glyphs; ++k) {
    for (const int value : {8 + k % columns, top, width, tall - drawn_rows - 1}) {
      font.metrics.push_back(static_cast<char>(value & 0xFF));
      font.metrics.push_back(static_cast<char>(value >> 8 & 0xFF));
    }
  }
  font.atlas = eitool::EncodeBmp(atlas);
  return font;
}

// A whole positive number, or -1.
long Number(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end == text || *end != '\0' || value <= 0 ? -1 : value;
}

std::string AtlasPath(const std::string& metrics_path) {
  const std::size_t slash = metrics_path.find_last_of('/');
  const std::size_t dot = metrics_path.find_last_of('.');
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_extension ? metrics_path.substr(0, dot) : metrics_path) + ".bmp";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || argc > 8) return Usage();
  const std::string path = argv[1];
  const long glyphs = Number(argv[2]);
  const long width = Number(argv[3]);
  const long height = Number(argv[4]);
  const long bits = Number(argv[5]);
  const long per_row = argc >= 7 ? Number(argv[6]) : 64;
  const long tall = argc == 8 ? Number(argv[7]) : 0;
  if (glyphs < 0 || width < 0 || height < 0 || per_row < 0 || tall < 0 ||
      (bits != 8 && bits != 24)) {
    return Usage();
  }
  if (tall > 0) {
    // Every record's fields are 16-bit; the sheet is never exported.
    if (width > 4000 || height > 4000 || per_row > 4000 || glyphs > 131070 || tall > 65000 ||
        tall <= (kDrawnGlyphs + per_row - 1) / per_row * (height + 1) * 2 + height + 2 ||
        per_row * (width + 1) * tall > eitool::kMaxBitmapPixels) {
      std::fprintf(stderr,
                   "make-font: a tall font takes at most 131,070 glyphs, an atlas of at most "
                   "65,000 rows, taller than its drawn glyphs\n");
      return 2;
    }
    try {
      const samplekit::Font font =
          MakeTallFont(static_cast<int>(glyphs), static_cast<int>(width), static_cast<int>(height),
                       static_cast<int>(bits), static_cast<int>(per_row), static_cast<int>(tall));
      samplekit::WriteFile(path, font.metrics);
      samplekit::WriteFile(AtlasPath(path), font.atlas);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "make-font: %s\n", error.what());
      return 1;
    }
    std::printf("atlas %ld x %ld\n", per_row * (width + 1), tall);
    return 0;
  }
  if (width > 4000 || height > 4000 || glyphs > 65535 || per_row > 65535) {
    std::fprintf(stderr, "make-font: glyphs up to 4000 x 4000 pixels, at most 65,535 of them\n");
    return 2;
  }
  // The atlas as the sample kit lays it out: cells one pixel larger than a
  // glyph, twice the glyph rows' height plus a spare row of glyphs below.
  const std::int64_t rows = (glyphs + per_row - 1) / per_row;
  const std::int64_t atlas_width = per_row * (width + 1);
  const std::int64_t atlas_height = rows * (height + 1) * 2 + height + 2;
  // The glyph sheet an export writes: a band of HEIGHT + 10 rows per glyph,
  // WIDTH + 30 columns.
  const std::int64_t sheet_width = width + 30;
  const std::int64_t sheet_height = glyphs * (height + 10);
  const std::int64_t atlas_pixels = atlas_width * atlas_height;
  const std::int64_t sheet_pixels = sheet_width * sheet_height;
  if (atlas_pixels > eitool::kMaxBitmapPixels || sheet_pixels > eitool::kMaxBitmapPixels) {
    std::fprintf(stderr,
                 "make-font: the atlas (%lld pixels) or the glyph sheet (%lld pixels) would pass "
                 "the bitmap limit of %lld pixels\n",
                 static_cast<long long>(atlas_pixels), static_cast<long long>(sheet_pixels),
                 static_cast<long long>(eitool::kMaxBitmapPixels));
    return 2;
  }
  try {
    const samplekit::Font font =
        samplekit::MakeFont(static_cast<int>(glyphs), static_cast<int>(width),
                            static_cast<int>(height), static_cast<int>(bits),
                            static_cast<int>(per_row));
    samplekit::WriteFile(path, font.metrics);
    samplekit::WriteFile(AtlasPath(path), font.atlas);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make-font: %s\n", error.what());
    return 1;
  }
  // One line for the benchmark script: atlas and sheet sizes.
  std::printf("atlas %lld x %lld sheet %lld x %lld\n", static_cast<long long>(atlas_width),
              static_cast<long long>(atlas_height), static_cast<long long>(sheet_width),
              static_cast<long long>(sheet_height));
  return 0;
}

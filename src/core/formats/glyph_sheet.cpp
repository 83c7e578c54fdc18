#include "core/formats/glyph_sheet.h"

#include <algorithm>

namespace eitool {

std::int32_t ScanGlyphSheet(const Bitmap& sheet, std::vector<GlyphBand>& bands) {
  const Colour marker = sheet.Pixel(0, 0);
  const Colour background = sheet.Pixel(1, 0);
  bands.clear();
  const int width = sheet.Width();
  // Wide enough that stepping past the last row of the tallest sheet cannot overflow.
  const std::int64_t height = sheet.Height();
  std::int64_t y = 0;
  while (y < height) {
    const auto top = static_cast<std::int32_t>(y);
    GlyphBand band{width, top, 0, 0, 0, top};
    bool painted = false;
    // The height bound matters only for a sheet without columns, whose
    // "marker" is the colour outside the bitmap.
    while (y < height && sheet.Pixel(0, static_cast<int>(y)) == marker) {
      if (const auto columns = sheet.ColumnsNotOf(static_cast<int>(y), 1, background)) {
        band.Left = std::min(band.Left, columns->first);
        band.Right = std::max(band.Right, columns->second);
        painted = true;
      }
      ++y;
    }
    if (painted) {
      band.Bottom = static_cast<std::int32_t>(y);
      bands.push_back(band);
    }
    ++y;  // the row that ended the band is never part of one
  }
  return static_cast<std::int32_t>(bands.size());
}

namespace {

bool RowHasPaint(const Bitmap& sheet, int y, Colour background) {
  return sheet.ColumnsNotOf(y, 1, background).has_value();
}

}  // namespace

std::vector<PaintBelowBand> FindPaintBelowBands(const Bitmap& sheet) {
  const Colour marker = sheet.Pixel(0, 0);
  const Colour background = sheet.Pixel(1, 0);
  const int height = sheet.Height();
  std::vector<PaintBelowBand> found;
  int y = 0;
  while (y < height) {
    const int top = y;
    while (y < height && sheet.Pixel(0, y) == marker) ++y;
    PaintBelowBand stray{-1, -1, top, y};
    for (; y < height && sheet.Pixel(0, y) != marker; ++y) {
      if (!RowHasPaint(sheet, y, background)) continue;
      if (stray.FirstRow < 0) stray.FirstRow = y;
      stray.LastRow = y;
    }
    if (stray.FirstRow >= 0) found.push_back(stray);
  }
  return found;
}

}  // namespace eitool

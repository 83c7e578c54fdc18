#pragma once

#include <cstdint>
#include <vector>

#include "core/bitmap/bitmap.h"

// The scanner of an edited glyph sheet: it finds the bands by the marker
// colour in column 0 and measures what is painted in each.
namespace eitool {

/// One band of the sheet that holds painted pixels.
struct GlyphBand {
  std::int32_t Left = 0;      ///< smallest painted column
  std::int32_t Top = 0;       ///< first row of the band
  std::int32_t Right = 0;     ///< largest painted column (inclusive)
  std::int32_t Bottom = 0;    ///< one past the band's last row
  std::int32_t Reserved = 0;  ///< always 0
  std::int32_t StartRow = 0;  ///< the same as Top
};

/// Replaces `bands` with one record per band that holds a painted pixel, top
/// to bottom, and returns their count. The marker colour is that of pixel
/// (0, 0), the background that of pixel (1, 0); a band is a run of rows whose
/// column-0 pixel has the marker colour; a painted pixel is one right of
/// column 0 whose colour is not the background.
std::int32_t ScanGlyphSheet(const Bitmap& sheet, std::vector<GlyphBand>& bands);

}  // namespace eitool

#pragma once

#include <cstdint>
#include <functional>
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

/// Paint between the end of a band's marked rows and the next band, which
/// the scan never looks at: the rows from the first to the last painted one
/// (inclusive), and the band above them (Top and Bottom as in GlyphBand).
struct PaintBelowBand {
  std::int32_t FirstRow = 0;
  std::int32_t LastRow = 0;
  std::int32_t BandTop = 0;
  std::int32_t BandBottom = 0;
};

/// A band whose rows hold no painted pixel, which the records skip: the
/// painted bands below it serve one code earlier each.
struct BlankBand {
  std::int32_t Top = 0;
  std::int32_t Bottom = 0;  ///< one past its last row
};

/// Called with rows `top` to `bottom` (exclusive) before they are looked at;
/// gives where they are: the sheet itself, or a window that holds them.
using NeedSheetRows = std::function<RowWindow(int top, int bottom)>;

/// ScanGlyphSheet, and in `strays` every stretch of unmarked rows below a
/// band that holds a painted pixel (with the same colours and rules), each
/// row looked at once, from the top down: for a sheet read as it is
/// scanned, each block of rows is looked at while it is still in the cache.
/// `sheet` gives the size, the format and the palette; its rows are looked
/// at only where `need` says so. `blanks`, when given, gets the bands
/// without paint, top to bottom.
void ScanGlyphSheet(const Bitmap& sheet, const NeedSheetRows& need, std::vector<GlyphBand>& bands,
                    std::vector<PaintBelowBand>& strays, std::vector<BlankBand>* blanks = nullptr);

}  // namespace eitool

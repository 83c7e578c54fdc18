#include "core/formats/glyph_sheet.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace eitool {

namespace {

// Rows are compared a word of eight pixels at a time; the first differing
// pixel of a word is found from its lowest differing bit, which on a
// little-endian machine belongs to the word's first byte in memory.
static_assert(std::endian::native == std::endian::little);

// The eight bytes at `at` with `pattern`'s bytes taken away: 0 where equal.
std::uint64_t DifferenceAt(const unsigned char* at, std::uint64_t pattern) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word ^ pattern;
}

// Whether the 32 bytes at `at` all equal `pattern`'s byte: four words
// compared at once, one branch for a long stretch of background.
bool ThirtyTwoBytesAre(const unsigned char* at, std::uint64_t pattern) {
  return (DifferenceAt(at, pattern) | DifferenceAt(at + 8, pattern) | DifferenceAt(at + 16, pattern) |
          DifferenceAt(at + 24, pattern)) == 0;
}

// The same for the bytes of [from, end), fewer than eight, read as the last
// bytes of the word that ends at `end` (which the row holds whole): the
// bytes before `from` are left out, as 0.
std::uint64_t DifferenceOfTail(const unsigned char* row, int from, int end, std::uint64_t pattern) {
  const int left_out = 8 - (end - from);
  return DifferenceAt(row + end - 8, pattern) & (~std::uint64_t{0} << (8 * left_out));
}

// The first x in [from, to) whose byte is not `value`, or `to`; 32 bytes a
// step through the background that fills most of a sheet, then eight.
int FirstByteNot(const unsigned char* row, int from, int to, unsigned char value) {
  const std::uint64_t pattern = 0x0101010101010101ull * value;
  int x = from;
  while (to - x >= 32 && ThirtyTwoBytesAre(row + x, pattern)) x += 32;
  for (; to - x >= 8; x += 8) {
    if (const std::uint64_t difference = DifferenceAt(row + x, pattern)) {
      return x + std::countr_zero(difference) / 8;
    }
  }
  if (x == to) return to;
  if (to >= 8) {
    const std::uint64_t difference = DifferenceOfTail(row, x, to, pattern);
    return difference != 0 ? to - 8 + std::countr_zero(difference) / 8 : to;
  }
  while (x < to && row[x] == value) ++x;
  return x;
}

// The last x in [from, to) whose byte is not `value`, or from - 1.
int LastByteNot(const unsigned char* row, int from, int to, unsigned char value) {
  const std::uint64_t pattern = 0x0101010101010101ull * value;
  int end = to;
  while (end - from >= 32 && ThirtyTwoBytesAre(row + end - 32, pattern)) end -= 32;
  for (; end - from >= 8; end -= 8) {
    if (const std::uint64_t difference = DifferenceAt(row + end - 8, pattern)) {
      return end - 1 - std::countl_zero(difference) / 8;
    }
  }
  if (end == from) return from - 1;
  if (end >= 8) {
    const std::uint64_t difference = DifferenceOfTail(row, from, end, pattern);
    return difference != 0 ? end - 1 - std::countl_zero(difference) / 8 : from - 1;
  }
  while (end > from && row[end - 1] == value) --end;
  return end - 1;
}

// A 24-bit colour as a row stores it: blue, green, red.
std::array<unsigned char, 3> StoredBytes(Colour colour) {
  return {static_cast<unsigned char>(colour >> 16), static_cast<unsigned char>(colour >> 8),
          static_cast<unsigned char>(colour)};
}

// Eight pixels of one 24-bit colour: three words, as they lie in a row from
// a pixel's first byte on.
std::array<std::uint64_t, 3> EightPixels(const std::array<unsigned char, 3>& pixel) {
  unsigned char bytes[24];
  for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = pixel[i % 3];
  std::array<std::uint64_t, 3> words{};
  std::memcpy(words.data(), bytes, sizeof bytes);
  return words;
}

bool EightPixelsAre(const unsigned char* at, const std::array<std::uint64_t, 3>& words) {
  std::uint64_t got[3];
  std::memcpy(got, at, sizeof got);
  return got[0] == words[0] && got[1] == words[1] && got[2] == words[2];
}

bool PixelIs(const unsigned char* at, const std::array<unsigned char, 3>& pixel) {
  return at[0] == pixel[0] && at[1] == pixel[1] && at[2] == pixel[2];
}

// The first x in [from, to) whose 24-bit pixel is not `pixel`, or `to`.
int FirstPixelNot(const unsigned char* row, int from, int to, const std::array<unsigned char, 3>& pixel,
                  const std::array<std::uint64_t, 3>& eight) {
  int x = from;
  for (; to - x >= 8; x += 8) {
    if (!EightPixelsAre(row + static_cast<std::size_t>(x) * 3, eight)) break;
  }
  while (x < to && PixelIs(row + static_cast<std::size_t>(x) * 3, pixel)) ++x;
  return x;
}

// The last x in [from, to) whose 24-bit pixel is not `pixel`, or from - 1.
int LastPixelNot(const unsigned char* row, int from, int to, const std::array<unsigned char, 3>& pixel,
                 const std::array<std::uint64_t, 3>& eight) {
  int end = to;
  for (; end - from >= 8; end -= 8) {
    if (!EightPixelsAre(row + static_cast<std::size_t>(end - 8) * 3, eight)) break;
  }
  while (end > from && PixelIs(row + static_cast<std::size_t>(end - 1) * 3, pixel)) --end;
  return end - 1;
}

// The columns of a row from the first to the last painted one; none when
// `first` lies beyond `last`.
struct PaintedSpan {
  int first = 1;
  int last = 0;
};

// Which columns of a row are painted, that is not of the background colour:
// asked of every row of a sheet of thousands of bands. Glyph sheets are
// mostly 8-bit, and there which palette entries show the background is
// worked out once, not once a pixel. In a 24-bit sheet a pixel shows the
// background exactly when its three bytes are the background's, so rows are
// compared eight pixels at a time.
class PaintFinder {
 public:
  // `sheet` gives the format and the palette of the rows asked about.
  PaintFinder(const Bitmap& sheet, Colour background)
      : background_(background),
        // kNoColour, read outside a sheet too small to scan, matches no pixel.
        rgb24_(sheet.Format() == PixelFormat::kRgb24 && background != kNoColour),
        background_pixel_(StoredBytes(background)),
        eight_background_pixels_(EightPixels(background_pixel_)) {
    if (sheet.Format() != PixelFormat::kIndexed8) return;
    const std::vector<Colour>& palette = sheet.Palette();
    int background_entries = 0;
    for (std::size_t index = 0; index < painted_.size(); ++index) {
      painted_[index] = (index < palette.size() ? palette[index] : kBlack) != background;
      if (!painted_[index]) {
        ++background_entries;
        background_index_ = static_cast<unsigned char>(index);
      }
    }
    one_background_entry_ = background_entries == 1;
    indexed_ = true;
    if (one_background_entry_) band_columns_.assign(static_cast<std::size_t>(sheet.Width()), 0);
  }

  // A band's paint is gathered row by row, between StartBand and BandSpan.
  // Where one palette entry alone shows the background, each row is folded
  // into one byte per column, nonzero where any row so far is painted: a
  // few vector steps a row, with no branch, where a sheet one glyph wide
  // made a row's look outside the known span cost more than the row.
  void StartBand() {
    band_span_ = {};
    std::fill(band_columns_.begin(), band_columns_.end(), 0);
    band_last_word_ = 0;
  }

  void AddBandRow(const Bitmap& rows, int y) {
    if (!band_columns_.empty()) {
      FoldRow(rows.Row(y), rows.Width());
    } else if (band_span_.first <= band_span_.last) {
      Widen(rows, y, band_span_);
    } else {
      band_span_ = PaintedColumns(rows, y);
    }
  }

  // A word at a time, column 0 (the markers) included: BandSpan leaves it
  // out. The last bytes of a row whose width is no multiple of eight are
  // folded as the row's last word, into a word of their own: folded into
  // the columns, it would overlap the word just stored there and stall.
  void FoldRow(const unsigned char* row, int width) {
    unsigned char* columns = band_columns_.data();
    const std::uint64_t pattern = 0x0101010101010101ull * background_index_;
    if (width < 8) {
      for (int x = 0; x < width; ++x) columns[x] |= static_cast<unsigned char>(row[x] ^ background_index_);
      return;
    }
    int x = 0;
    for (; width - x >= 8; x += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, columns + x, sizeof word);
      word |= DifferenceAt(row + x, pattern);
      std::memcpy(columns + x, &word, sizeof word);
    }
    if (x < width) band_last_word_ |= DifferenceAt(row + width - 8, pattern);
  }

  // The first and the last painted column of the band's rows from column 1
  // on; empty when none is painted.
  PaintedSpan BandSpan() {
    if (band_columns_.empty()) return band_span_;
    unsigned char* columns = band_columns_.data();
    const int width = static_cast<int>(band_columns_.size());
    if (width >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, columns + width - 8, sizeof word);
      word |= band_last_word_;
      std::memcpy(columns + width - 8, &word, sizeof word);
    }
    const int first = FirstByteNot(columns, 1, width, 0);
    if (first >= width) return {};
    return {first, LastByteNot(columns, first, width, 0)};
  }

  // The first and the last painted column of row y of `rows` from column 1
  // on. Asked of every row: a plain pair, whose empty form is a first
  // column beyond the last, passes in registers where an optional did not.
  PaintedSpan PaintedColumns(const Bitmap& rows, int y) const {
    if (!rgb24_ && !indexed_) {
      const auto columns = rows.ColumnsNotOf(y, 1, background_);
      return columns ? PaintedSpan{columns->first, columns->second} : PaintedSpan{};
    }
    const int width = rows.Width();
    const int first = FirstPainted(rows, y, 1, width);
    if (first >= width) return {};
    return {first, LastPainted(rows, y, first, width)};
  }

  // Whether row y holds a painted column from column 1 on.
  bool AnyPaint(const Bitmap& rows, int y) const {
    return FirstPainted(rows, y, 1, rows.Width()) < rows.Width();
  }

  // Widens `span` (not empty) to take in every painted column of row y,
  // looking only at the columns outside it: inside a band whose paint has
  // been found, a row matters only where its paint reaches further out.
  void Widen(const Bitmap& rows, int y, PaintedSpan& span) const {
    if (!rgb24_ && !indexed_) {  // other formats: the whole row, in one look
      const PaintedSpan row = PaintedColumns(rows, y);
      if (row.first <= row.last) span = {std::min(span.first, row.first), std::max(span.last, row.last)};
      return;
    }
    const int width = rows.Width();
    if (span.first > 1) span.first = std::min(span.first, FirstPainted(rows, y, 1, span.first));
    if (span.last < width - 1) {
      span.last = std::max(span.last, LastPainted(rows, y, span.last + 1, width));
    }
  }

 private:
  // The first painted x in [from, to), or `to`.
  int FirstPainted(const Bitmap& rows, int y, int from, int to) const {
    const unsigned char* row = rows.Row(y);
    if (rgb24_) return FirstPixelNot(row, from, to, background_pixel_, eight_background_pixels_);
    if (!indexed_) {
      const auto columns = rows.ColumnsNotOf(y, from, background_);
      return columns ? std::min(columns->first, to) : to;
    }
    if (one_background_entry_) return FirstByteNot(row, from, to, background_index_);
    int x = from;
    while (x < to && !painted_[row[x]]) ++x;
    return x;
  }

  // The last painted x in [from, to), or from - 1, in an 8- or 24-bit row.
  int LastPainted(const Bitmap& rows, int y, int from, int to) const {
    const unsigned char* row = rows.Row(y);
    if (rgb24_) return LastPixelNot(row, from, to, background_pixel_, eight_background_pixels_);
    if (one_background_entry_) return LastByteNot(row, from, to, background_index_);
    int x = to - 1;
    while (x >= from && !painted_[row[x]]) --x;
    return x;
  }

  Colour background_;
  bool rgb24_ = false;
  std::array<unsigned char, 3> background_pixel_;
  std::array<std::uint64_t, 3> eight_background_pixels_;
  bool indexed_ = false;
  std::array<bool, 256> painted_{};
  bool one_background_entry_ = false;  // then only background_index_ shows it
  unsigned char background_index_ = 0;
  PaintedSpan band_span_;                   // the band's paint so far, see AddBandRow
  std::vector<unsigned char> band_columns_;  // or, where one entry shows the background, its columns
  std::uint64_t band_last_word_ = 0;         // and the row's last eight columns, see FoldRow
};

// Whether a row's column-0 pixel has the marker colour: asked of every row
// of a sheet, in an 8-bit one through a table of the palette's entries.
class MarkerColumn {
 public:
  // `sheet` gives the format and the palette of the rows asked about.
  MarkerColumn(const Bitmap& sheet, Colour marker) : marker_(marker) {
    if (sheet.Format() != PixelFormat::kIndexed8 || sheet.Width() == 0) return;
    const std::vector<Colour>& palette = sheet.Palette();
    for (std::size_t index = 0; index < marks_.size(); ++index) {
      marks_[index] = (index < palette.size() ? palette[index] : kBlack) == marker;
    }
    indexed_ = true;
  }

  // Row y of `rows`, which lies inside them.
  bool Marked(const Bitmap& rows, int y) const {
    if (indexed_) return marks_[rows.Row(y)[0]];
    return rows.Pixel(0, y) == marker_;
  }

 private:
  Colour marker_;
  bool indexed_ = false;
  std::array<bool, 256> marks_{};
};

}  // namespace

void ScanGlyphSheet(const Bitmap& sheet, const NeedSheetRows& need, std::vector<GlyphBand>& bands,
                    std::vector<PaintBelowBand>& strays) {
  bands.clear();
  strays.clear();
  const int height = sheet.Height();
  if (height == 0) return;
  const int rows_at_once = static_cast<int>(
      std::clamp<std::size_t>((std::size_t{1} << 20) / std::max<std::size_t>(sheet.Stride(), 1), 1,
                              static_cast<std::size_t>(height)));
  int needed_to = std::min(rows_at_once, height);
  RowWindow window = need(0, needed_to);
  const MarkerColumn markers(sheet, window.Rows->Pixel(0, 0));
  PaintFinder paint(sheet, window.Rows->Pixel(1, 0));
  // Each row is looked at once: a run of marked rows is a band, and the
  // unmarked rows after it are looked at for paint the band cuts off.
  GlyphBand band{sheet.Width(), 0, 0, 0, 0, 0};
  PaintBelowBand stray{-1, -1, 0, 0};
  bool in_band = true;
  const auto end_band = [&](int bottom) {
    const PaintedSpan span = paint.BandSpan();
    if (span.first > span.last) return;
    band.Left = span.first;
    band.Right = span.last;
    band.Bottom = bottom;
    bands.push_back(band);
  };
  paint.StartBand();
  for (int y = 0; y < height; ++y) {
    if (y == needed_to) {
      needed_to = static_cast<int>(std::min<std::int64_t>(std::int64_t{y} + rows_at_once, height));
      window = need(y, needed_to);
    }
    const Bitmap& rows = *window.Rows;
    const int row = y - window.Top;
    const bool marked = markers.Marked(rows, row);
    if (marked && !in_band) {
      if (stray.FirstRow >= 0) strays.push_back(stray);
      band = GlyphBand{sheet.Width(), y, 0, 0, 0, y};
      paint.StartBand();
      in_band = true;
    } else if (!marked && in_band) {
      end_band(y);
      stray = PaintBelowBand{-1, -1, band.Top, y};
      in_band = false;
    }
    if (in_band) {
      paint.AddBandRow(rows, row);
    } else if (paint.AnyPaint(rows, row)) {
      if (stray.FirstRow < 0) stray.FirstRow = y;
      stray.LastRow = y;
    }
  }
  if (in_band) end_band(height);
  if (!in_band && stray.FirstRow >= 0) strays.push_back(stray);
}

std::int32_t ScanGlyphSheet(const Bitmap& sheet, std::vector<GlyphBand>& bands) {
  std::vector<PaintBelowBand> strays;
  ScanGlyphSheet(sheet, [&sheet](int, int) { return RowWindow{&sheet, 0}; }, bands, strays);
  return static_cast<std::int32_t>(bands.size());
}

}  // namespace eitool

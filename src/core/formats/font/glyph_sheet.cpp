#include "core/formats/font/glyph_sheet.h"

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
  return (DifferenceAt(at, pattern) | DifferenceAt(at + 8, pattern) |
          DifferenceAt(at + 16, pattern) | DifferenceAt(at + 24, pattern)) == 0;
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

bool EightPixelsAre(const unsigned char* at, const std::array<std::uint64_t, 3>& words) {
  std::uint64_t got[3];
  std::memcpy(got, at, sizeof got);
  return got[0] == words[0] && got[1] == words[1] && got[2] == words[2];
}

bool PixelIs(const unsigned char* at, const std::array<unsigned char, 3>& pixel) {
  return at[0] == pixel[0] && at[1] == pixel[1] && at[2] == pixel[2];
}

// The first x in [from, to) whose 24-bit pixel is not `pixel`, or `to`.
int FirstPixelNot(const unsigned char* row, int from, int to,
                  const std::array<unsigned char, 3>& pixel,
                  const std::array<std::uint64_t, 3>& eight) {
  int x = from;
  for (; to - x >= 8; x += 8) {
    if (!EightPixelsAre(row + static_cast<std::size_t>(x) * 3, eight)) break;
  }
  while (x < to && PixelIs(row + static_cast<std::size_t>(x) * 3, pixel)) ++x;
  return x;
}

// The last x in [from, to) whose 24-bit pixel is not `pixel`, or from - 1.
int LastPixelNot(const unsigned char* row, int from, int to,
                 const std::array<unsigned char, 3>& pixel,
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
        background_pixel_(StoredBytes(background)) {
    if (rgb24_) PrepareFolding(sheet.Width());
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
    if (one_background_entry_) PrepareFolding(sheet.Width());
  }

  // A band's paint is gathered row by row, between StartBand and BandSpan.
  // In a 24-bit sheet, and in an 8-bit one where one palette entry alone
  // shows the background, each row's bytes are folded into one byte per
  // byte of a row, nonzero where any row so far differs from the
  // background: a few steps of a word a row, with no branch, where a sheet
  // one glyph wide made a row's look outside the known span cost more than
  // the row.
  void StartBand() {
    band_span_ = {};
    band_last_word_ = 0;
    std::fill(band_bytes_.begin(), band_bytes_.end(), 0);
  }

  void AddBandRow(const Bitmap& rows, int y) {
    if (!band_bytes_.empty()) {
      FoldRow(rows.Row(y));
    } else if (band_span_.first <= band_span_.last) {
      Widen(rows, y, band_span_);
    } else {
      band_span_ = PaintedColumns(rows, y);
    }
  }

  // A word at a time, column 0 (the markers) included: BandSpan leaves it
  // out. The background repeats every 24 bytes (eight 24-bit pixels, or 24
  // 8-bit ones), so three words of it serve every word of a row. The last
  // bytes of a row whose length is no multiple of eight are folded as the
  // row's last word, into a word of their own: folded into the others, it
  // would overlap the word just stored there and stall.
  void FoldRow(const unsigned char* row) {
    unsigned char* folded = band_bytes_.data();
    const std::size_t length = band_bytes_.size();
    if (length < 8) {
      for (std::size_t b = 0; b < length; ++b) {
        folded[b] |= static_cast<unsigned char>(row[b] ^ background_bytes_[b]);
      }
      return;
    }
    const auto fold_word_at = [folded, row](std::size_t at, std::uint64_t background) {
      std::uint64_t bits = 0;
      std::memcpy(&bits, folded + at, sizeof bits);
      bits |= DifferenceAt(row + at, background);
      std::memcpy(folded + at, &bits, sizeof bits);
    };
    std::size_t b = 0;
    if (bytes_per_pixel_ == 1) {  // one word of background serves all: a loop the compiler widens
      for (; length - b >= 8; b += 8) fold_word_at(b, background_words_[0]);
    } else {
      for (; length - b >= 24; b += 24) {
        fold_word_at(b, background_words_[0]);
        fold_word_at(b + 8, background_words_[1]);
        fold_word_at(b + 16, background_words_[2]);
      }
      for (std::size_t word = 0; length - b >= 8; b += 8, ++word)
        fold_word_at(b, background_words_[word]);
    }
    if (b < length) band_last_word_ |= DifferenceAt(row + length - 8, last_background_word_);
  }

  // The first and the last painted column of the band's rows from column 1
  // on; empty when none is painted.
  PaintedSpan BandSpan() {
    if (band_bytes_.empty()) return band_span_;
    unsigned char* folded = band_bytes_.data();
    const int length = static_cast<int>(band_bytes_.size());
    if (length >= 8) {
      std::uint64_t bits = 0;
      std::memcpy(&bits, folded + length - 8, sizeof bits);
      bits |= band_last_word_;
      std::memcpy(folded + length - 8, &bits, sizeof bits);
    }
    const int first = FirstByteNot(folded, bytes_per_pixel_, length, 0);
    if (first >= length) return {};
    return {first / bytes_per_pixel_, LastByteNot(folded, first, length, 0) / bytes_per_pixel_};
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
      if (row.first <= row.last)
        span = {std::min(span.first, row.first), std::max(span.last, row.last)};
      return;
    }
    const int width = rows.Width();
    if (span.first > 1) span.first = std::min(span.first, FirstPainted(rows, y, 1, span.first));
    if (span.last < width - 1) {
      span.last = std::max(span.last, LastPainted(rows, y, span.last + 1, width));
    }
  }

 private:
  // Rows are to be folded (see StartBand): the background's bytes as a row
  // repeats them, and a word of them from each place a word of a row starts
  // (in a 24-bit row, also the eight pixels FirstPixelNot and LastPixelNot
  // compare at a time).
  void PrepareFolding(int width) {
    bytes_per_pixel_ = rgb24_ ? 3 : 1;
    band_bytes_.assign(static_cast<std::size_t>(width) * bytes_per_pixel_, 0);
    for (std::size_t i = 0; i < background_bytes_.size(); ++i) {
      background_bytes_[i] = rgb24_ ? background_pixel_[i % 3] : background_index_;
    }
    for (std::size_t i = 0; i < background_words_.size(); ++i) {
      std::memcpy(&background_words_[i], background_bytes_.data() + 8 * i, sizeof(std::uint64_t));
    }
    const std::size_t last_at = band_bytes_.size() >= 8 ? (band_bytes_.size() - 8) % 24 : 0;
    std::memcpy(&last_background_word_, background_bytes_.data() + last_at,
                sizeof last_background_word_);
  }

  // The first painted x in [from, to), or `to`.
  int FirstPainted(const Bitmap& rows, int y, int from, int to) const {
    const unsigned char* row = rows.Row(y);
    if (rgb24_) return FirstPixelNot(row, from, to, background_pixel_, background_words_);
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
    if (rgb24_) return LastPixelNot(row, from, to, background_pixel_, background_words_);
    if (one_background_entry_) return LastByteNot(row, from, to, background_index_);
    int x = to - 1;
    while (x >= from && !painted_[row[x]]) --x;
    return x;
  }

  Colour background_;
  bool rgb24_ = false;
  std::array<unsigned char, 3> background_pixel_;
  bool indexed_ = false;
  std::array<bool, 256> painted_{};
  bool one_background_entry_ = false;  // then only background_index_ shows it
  unsigned char background_index_ = 0;
  PaintedSpan band_span_;  // the band's paint so far, see AddBandRow
  // Or, where rows are folded, the fold of the band's rows so far and of
  // their last eight bytes, and the background's words to fold them with.
  std::vector<unsigned char> band_bytes_;
  std::uint64_t band_last_word_ = 0;
  std::array<unsigned char, 32> background_bytes_{};
  std::array<std::uint64_t, 3> background_words_{};
  std::uint64_t last_background_word_ = 0;
  int bytes_per_pixel_ = 1;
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
                    std::vector<PaintBelowBand>& strays, std::vector<BlankBand>* blanks) {
  bands.clear();
  strays.clear();
  if (blanks) blanks->clear();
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
    if (span.first > span.last) {
      if (blanks) blanks->push_back({band.Top, bottom});
      return;
    }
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
  ScanGlyphSheet(
      sheet,
      [&sheet](int, int) {
        return RowWindow{&sheet, 0};
      },
      bands, strays);
  return static_cast<std::int32_t>(bands.size());
}

}  // namespace eitool

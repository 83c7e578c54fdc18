#include "core/formats/font/glyph_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace eitool {
namespace {

constexpr Colour kInk = Rgb(200, 30, 30);
constexpr Colour kPaper = kBlack;

// A sheet of `height` rows with the background at (1, 0); markers and paint
// are added by each test.
Bitmap Sheet(int width, int height, Colour background = kPaper) {
  Bitmap sheet(width, height, PixelFormat::kRgb24);
  sheet.FillRect({0, 0, width, height}, background);
  return sheet;
}

void Marker(Bitmap& sheet, int top, int bottom) { sheet.DrawVerticalLine(0, top, bottom, kWhite); }

struct Expected {
  int left, top, right, bottom;
};

void ExpectBands(const Bitmap& sheet, const std::vector<Expected>& expected) {
  std::vector<GlyphBand> bands{{9, 9, 9, 9, 9, 9}};  // emptied first
  EXPECT_EQ(ScanGlyphSheet(sheet, bands), static_cast<std::int32_t>(expected.size()));
  ASSERT_EQ(bands.size(), expected.size());
  for (std::size_t n = 0; n < bands.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(bands[n].Left, expected[n].left);
    EXPECT_EQ(bands[n].Top, expected[n].top);
    EXPECT_EQ(bands[n].Right, expected[n].right);
    EXPECT_EQ(bands[n].Bottom, expected[n].bottom);
    EXPECT_EQ(bands[n].Reserved, 0);
    EXPECT_EQ(bands[n].StartRow, expected[n].top);
  }
}

void ExpectSameBands(const std::vector<GlyphBand>& bands, const std::vector<GlyphBand>& expected) {
  ASSERT_EQ(bands.size(), expected.size());
  for (std::size_t n = 0; n < bands.size(); ++n) {
    EXPECT_EQ(bands[n].Left, expected[n].Left) << n;
    EXPECT_EQ(bands[n].Top, expected[n].Top) << n;
    EXPECT_EQ(bands[n].Right, expected[n].Right) << n;
    EXPECT_EQ(bands[n].Bottom, expected[n].Bottom) << n;
  }
}

TEST(GlyphSheetScanner, MeasuresPaintedExtentWithinMarkerRuns) {
  Bitmap sheet = Sheet(20, 30);
  Marker(sheet, 0, 5);
  sheet.SetPixel(3, 1, kInk);
  sheet.SetPixel(7, 4, kInk);
  Marker(sheet, 6, 9);  // one row of another colour between two runs: two bands
  sheet.SetPixel(19, 7, kInk);
  Marker(sheet, 12, 16);  // blank band: no record
  Marker(sheet, 20, 30);  // reaches the last row
  sheet.SetPixel(2, 29, kInk);
  sheet.SetPixel(5, 10, kInk);  // outside any band: never looked at
  ExpectBands(sheet, {{3, 0, 7, 5}, {19, 6, 19, 9}, {2, 20, 2, 30}});
}

TEST(GlyphSheetScanner, ColoursComeFromTheFirstTwoPixels) {
  Bitmap sheet = Sheet(10, 4);
  Marker(sheet, 0, 4);
  sheet.SetPixel(4, 2, kInk);
  ExpectBands(sheet, {{4, 0, 4, 4}});
  sheet.SetPixel(1, 0, kInk);  // now the ink is background and the black is paint
  ExpectBands(sheet, {{1, 0, 9, 4}});
}

TEST(GlyphSheetScanner, ABackgroundEqualToTheMarkerRunsBandsUpToEachEndPixel) {
  // Bands of H = 4 rows every 14 rows, as exported; the background is white too.
  const int h = 4;
  Bitmap sheet = Sheet(8, 3 * (h + 10), kWhite);
  for (int k = 0; k < 3; ++k) {
    const int top = k * (h + 10);
    sheet.SetPixel(0, top + h + 1, kBlack);
    sheet.SetPixel(2, top + 1, kInk);
  }
  ExpectBands(sheet, {{2, 0, 2, h + 1}, {2, 14 - 8, 2, 14 + h + 1}, {2, 28 - 8, 2, 28 + h + 1}});
}

// An 8-bit sheet is scanned through its palette, eight background bytes a
// step: paint at either end of a row, at and beside the steps' edges, and a
// second palette entry of the background colour (which is no paint).
TEST(GlyphSheetScanner, EightBitSheetsFindPaintAnywhereInARow) {
  constexpr std::uint32_t kPaintIndex = 100;
  constexpr std::uint32_t kSecondPaperIndex = 7;
  struct Case {
    int width;
    std::vector<int> painted;
    std::vector<int> second_paper;
  };
  const Case cases[] = {
      {2, {1}, {}},    {9, {8}, {}},         {9, {1, 8}, {}},     {17, {9}, {}},
      {17, {16}, {}},  {40, {7, 8, 31}, {}}, {40, {39}, {}},      {40, {}, {}},
      {17, {3}, {12}}, {17, {}, {1, 16}},    {40, {20}, {1, 39}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "width " << c.width << ", paint at " << testing::PrintToString(c.painted));
    for (const bool second_entry : {false, true}) {
      Bitmap sheet(c.width, 3, PixelFormat::kIndexed8);
      std::vector<Colour> palette = DefaultPalette(PixelFormat::kIndexed8);
      if (second_entry) palette[kSecondPaperIndex] = kPaper;
      sheet.SetPalette(palette);
      Marker(sheet, 0, 3);
      for (const int x : c.painted) sheet.SetStoredValue(x, 1, kPaintIndex);
      for (const int x : c.second_paper) sheet.SetStoredValue(x, 2, kSecondPaperIndex);
      std::vector<int> paint = c.painted;
      if (!second_entry) paint.insert(paint.end(), c.second_paper.begin(), c.second_paper.end());
      if (paint.empty()) {
        ExpectBands(sheet, {});
      } else {
        ExpectBands(sheet, {{*std::min_element(paint.begin(), paint.end()), 0,
                             *std::max_element(paint.begin(), paint.end()), 3}});
      }
    }
  }
}

// A 24-bit sheet is scanned eight pixels a step by their bytes: paint at
// either end of a row and at and beside the steps' edges, in colours that
// differ from a background of three different channels in one channel only.
TEST(GlyphSheetScanner, TwentyFourBitSheetsFindPaintAnywhereInARow) {
  constexpr Colour kBackground = Rgb(10, 20, 30);
  const Colour near_colours[] = {Rgb(11, 20, 30), Rgb(10, 21, 30), Rgb(10, 20, 31)};
  struct Case {
    int width;
    std::vector<int> painted;
  };
  const Case cases[] = {
      {2, {1}},   {9, {8}},         {9, {1, 8}}, {10, {9}},      {17, {9}},     {17, {16}},
      {25, {24}}, {40, {7, 8, 31}}, {40, {39}},  {40, {}},       {41, {1, 40}}, {41, {17}},
      {27, {26}}, {30, {27}},       {30, {29}},  {31, {26, 30}},
  };
  for (const Case& c : cases) {
    for (const Colour paint : near_colours) {
      SCOPED_TRACE(testing::Message() << "width " << c.width << ", paint at "
                                      << testing::PrintToString(c.painted) << " of " << paint);
      Bitmap sheet = Sheet(c.width, 3, kBackground);
      Marker(sheet, 0, 3);
      for (const int x : c.painted) sheet.SetPixel(x, 1, paint);
      if (c.painted.empty()) {
        ExpectBands(sheet, {});
      } else {
        ExpectBands(sheet, {{*std::min_element(c.painted.begin(), c.painted.end()), 0,
                             *std::max_element(c.painted.begin(), c.painted.end()), 3}});
      }
    }
  }
}

// The scan's rule pixel by pixel, as the header states it: the marker colour
// is pixel (0, 0), the background pixel (1, 0); a band is a run of rows whose
// column-0 pixel is the marker; a painted pixel is one right of column 0 not
// of the background; paint below a band lies in the unmarked rows after it.
void ScanPixelByPixel(const Bitmap& sheet, std::vector<GlyphBand>& bands,
                      std::vector<PaintBelowBand>& strays) {
  const Colour marker = sheet.Pixel(0, 0);
  const Colour background = sheet.Pixel(1, 0);
  int top = 0;
  for (int y = 0; y < sheet.Height();) {
    const bool marked = sheet.Pixel(0, y) == marker;
    int end = y;
    while (end < sheet.Height() && (sheet.Pixel(0, end) == marker) == marked) ++end;
    int left = sheet.Width(), right = -1, first = -1, last = -1;
    for (int row = y; row < end; ++row) {
      for (int x = 1; x < sheet.Width(); ++x) {
        if (sheet.Pixel(x, row) == background) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        if (first < 0) first = row;
        last = row;
      }
    }
    if (marked && right >= 0) bands.push_back({left, y, right, end, 0, y});
    if (marked) top = y;
    if (!marked && first >= 0) strays.push_back({first, last, top, y});
    y = end;
  }
}

// Bands whose paint widens from row to row, to the left and to the right,
// across the scan's steps of 32 and of 8 bytes and their ends, in 8-bit
// sheets (one or two palette entries of the background) and 24-bit ones,
// come out as the pixel-by-pixel rule gives them, with the paint below them.
TEST(GlyphSheetScanner, RandomSheetsAgreeWithThePixelByPixelRule) {
  std::uint32_t seed = 12345;
  const auto next = [&seed](int below) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
  };
  for (int sheet_number = 0; sheet_number < 300; ++sheet_number) {
    const int width = 2 + next(140);
    const int height = 1 + next(60);
    const auto format = sheet_number % 3 == 0 ? PixelFormat::kRgb24 : PixelFormat::kIndexed8;
    SCOPED_TRACE(testing::Message()
                 << "sheet " << sheet_number << ", " << width << " x " << height);
    Bitmap sheet(width, height, format);
    if (format == PixelFormat::kIndexed8) {
      std::vector<Colour> palette = DefaultPalette(format);
      palette[0] = kPaper;
      palette[1] = kWhite;
      palette[2] = kInk;
      if (sheet_number % 3 == 2) palette[3] = kPaper;  // a second entry of the background
      sheet.SetPalette(palette);
    }
    // A 24-bit background of three different channels: a row's bytes are
    // compared with the background's a word at a time, from any channel on.
    sheet.FillRect({0, 0, width, height}, format == PixelFormat::kRgb24 ? Rgb(10, 20, 30) : kPaper);
    for (int y = 0; y < height; ++y) {
      if (y == 0 || next(4) != 0) sheet.SetPixel(0, y, kWhite);
      for (int dots = next(3); dots > 0; --dots) sheet.SetPixel(1 + next(width), y, kInk);
      if (sheet_number % 3 == 2 && next(2) == 0) sheet.SetStoredValue(1 + next(width), y, 3);
    }
    std::vector<GlyphBand> bands;
    std::vector<PaintBelowBand> strays;
    ScanGlyphSheet(
        sheet,
        [&sheet](int, int) {
          return RowWindow{&sheet, 0};
        },
        bands, strays);
    std::vector<GlyphBand> expected_bands;
    std::vector<PaintBelowBand> expected_strays;
    ScanPixelByPixel(sheet, expected_bands, expected_strays);
    ExpectSameBands(bands, expected_bands);
    ASSERT_EQ(strays.size(), expected_strays.size());
    for (std::size_t n = 0; n < strays.size(); ++n) {
      EXPECT_EQ(strays[n].FirstRow, expected_strays[n].FirstRow) << n;
      EXPECT_EQ(strays[n].LastRow, expected_strays[n].LastRow) << n;
      EXPECT_EQ(strays[n].BandTop, expected_strays[n].BandTop) << n;
      EXPECT_EQ(strays[n].BandBottom, expected_strays[n].BandBottom) << n;
    }
  }
}

// A sheet read as it is scanned: each row must be asked for before it is
// looked at. Rows that arrive only when asked for (garbage until then)
// give the bands and the cut-off paint of the whole sheet, and the rows are
// asked for once each, top down, across blocks of a megabyte.
TEST(GlyphSheetScanner, RowsAreAskedForBeforeTheyAreLookedAt) {
  constexpr Colour kGarbage = Rgb(1, 2, 3);
  constexpr int kWidth = 1024;  // 8-bit: a block of 1024 rows
  constexpr int kHeight = 2600;
  Bitmap whole(kWidth, kHeight, PixelFormat::kIndexed8);
  whole.SetPalette({kPaper, kWhite, kBlack, kInk, kGarbage});
  whole.FillRect({0, 0, kWidth, kHeight}, kPaper);
  for (int top = 0; top + 30 <= kHeight; top += 41) {  // bands across the blocks' edges
    Marker(whole, top, top + 30);
    whole.SetPixel(2 + top % 900, top + 29, kInk);
    if (top % 3 == 0) whole.SetPixel(5, top + 31, kInk);  // paint below the band
  }
  Bitmap arriving = whole;
  arriving.FillRect({0, 0, kWidth, kHeight}, kGarbage);
  std::vector<std::pair<int, int>> asked;
  std::vector<GlyphBand> bands;
  std::vector<PaintBelowBand> strays;
  // The first block arrives in the sheet itself, the others in a window
  // that holds only them.
  Bitmap window;
  ScanGlyphSheet(
      arriving,
      [&](int top, int bottom) {
        asked.emplace_back(top, bottom);
        if (top == 0) {
          arriving.CopyRect(0, top, whole, {0, top, kWidth, bottom});
          return RowWindow{&arriving, 0};
        }
        window = Bitmap(kWidth, bottom - top, PixelFormat::kIndexed8);
        window.SetPalette(whole.Palette());
        window.CopyRect(0, 0, whole, {0, top, kWidth, bottom});
        return RowWindow{&window, top};
      },
      bands, strays);

  std::vector<GlyphBand> expected_bands;
  std::vector<PaintBelowBand> expected_strays;
  ScanGlyphSheet(
      whole,
      [&whole](int, int) {
        return RowWindow{&whole, 0};
      },
      expected_bands, expected_strays);
  ExpectSameBands(bands, expected_bands);
  ASSERT_GT(bands.size(), 60u);
  ASSERT_EQ(strays.size(), expected_strays.size());
  ASSERT_GT(strays.size(), 15u);
  for (std::size_t n = 0; n < strays.size(); ++n) {
    EXPECT_EQ(strays[n].FirstRow, expected_strays[n].FirstRow) << n;
    EXPECT_EQ(strays[n].BandTop, expected_strays[n].BandTop) << n;
  }
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{0, 1024}, {1024, 2048}, {2048, 2600}}));
}

TEST(GlyphSheetScanner, SheetsWithoutContentGiveNothing) {
  std::vector<GlyphBand> bands{{1, 1, 1, 1, 0, 1}};
  Bitmap blank = Sheet(10, 10);
  Marker(blank, 0, 10);
  EXPECT_EQ(ScanGlyphSheet(blank, bands), 0);
  EXPECT_TRUE(bands.empty());
  EXPECT_EQ(ScanGlyphSheet(Bitmap(0, 5, PixelFormat::kRgb24), bands), 0);
  EXPECT_EQ(ScanGlyphSheet(Bitmap(1, 5, PixelFormat::kIndexed8), bands), 0);
  EXPECT_EQ(ScanGlyphSheet(Bitmap(), bands), 0);
}

}  // namespace
}  // namespace eitool

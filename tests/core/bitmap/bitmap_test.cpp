/*
 * Tests Bitmap one group at a time: single pixels, then size, format and palette, then drawing.
 * Most tests paint a small bitmap with known stored values or colours, make one call and compare
 * the pixels with a result worked out separately by a plain per-pixel rule. Many repeat this for
 * several pixel formats, because packed formats share bytes between pixels and paletted ones store
 * indexes. StoredValue checks the raw bits or index, Pixel the colour they stand for; a test picks
 * the one whose change would be a fault.
 */
#include "core/bitmap/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/error.h"
#include "support/test_support.h"

namespace eitool {
namespace {

// The loops over formats draw on this list, so a format left out of it is not covered by them.
const PixelFormat kAllFormats[] = {PixelFormat::kIndexed1, PixelFormat::kIndexed4,
                                   PixelFormat::kIndexed8, PixelFormat::kRgb555,
                                   PixelFormat::kRgb565,   PixelFormat::kRgb24,
                                   PixelFormat::kRgb32};

constexpr Colour kRed = Rgb(255, 0, 0);
constexpr Colour kGreen = Rgb(0, 255, 0);
constexpr Colour kBlue = Rgb(0, 0, 255);

// The suffix is needed because both 16-bit formats have the same bit count and would read alike in
// a failure message.
std::string NameOf(PixelFormat format) {
  return std::to_string(BitsPerPixel(format)) + "-bit" +
         (format == PixelFormat::kRgb565 ? " 5-6-5" : "");
}

// A different, repeatable stored value for every pixel, using all the bits.
std::uint32_t Pattern(PixelFormat format, int x, int y) {
  std::uint32_t value =
      (static_cast<std::uint32_t>(x) * 7919u + static_cast<std::uint32_t>(y) * 104729u + 12345u) *
      2654435761u;
  // Folds the high bits into the low ones, since the mask below keeps just the low bits of the
  // narrow formats.
  value ^= value >> 15;
  const int bits = BitsPerPixel(format);
  // Shifting a 32-bit 1 by 32 is undefined, so the full width is returned unmasked. For 4 bits the
  // mask is 15.
  return bits == 32 ? value : value & ((1u << bits) - 1);
}

// Writes raw values rather than colours, so no rounding or palette search comes between. A test
// can call Pattern again with the same format and place to get the value it expects.
Bitmap Patterned(int width, int height, PixelFormat format) {
  Bitmap bitmap(width, height, format);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) bitmap.SetStoredValue(x, y, Pattern(format, x, y));
  }
  return bitmap;
}

// Right and bottom are exclusive, so a rectangle whose right is not beyond its left, or whose
// bottom is not beyond its top, contains nothing.
bool Contains(const Rect& area, int x, int y) {
  return x >= area.left && x < area.right && y >= area.top && y < area.bottom;
}

// ---- Reading and writing one pixel ----------------------------------------------

TEST(BitmapPixelTest, ReadsOutsideGiveNoColourAndWritesOutsideChangeNothing) {
  Bitmap bitmap(3, 2, PixelFormat::kRgb24);
  // White everywhere, so that a stray black or zero write from the loop below would show.
  bitmap.FillRect(Rect{0, 0, 3, 2}, kWhite);
  // One step past each edge, the far corner, and the extremes of int, where working out an offset
  // before checking the range would overflow.
  const struct {
    int x, y;
  } outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {3, 2}, {INT_MIN, 0}, {0, INT_MAX}};
  for (const auto& point : outside) {
    EXPECT_EQ(bitmap.Pixel(point.x, point.y), kNoColour) << point.x << ", " << point.y;
    bitmap.SetPixel(point.x, point.y, kBlack);
    bitmap.SetStoredValue(point.x, point.y, 0);
  }
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(bitmap.Pixel(x, y), kWhite);
  }
  EXPECT_EQ(Bitmap().Pixel(0, 0), kNoColour);
}

TEST(BitmapPixelTest, PureColoursSurviveEveryFormat) {
  for (const PixelFormat format : kAllFormats) {
    std::vector<Colour> colours = {kBlue, kRed, kGreen, kWhite, kBlack};
    // A 1-bit palette holds two entries, so just blue and red are left to try there.
    if (format == PixelFormat::kIndexed1) colours.resize(2);
    Bitmap bitmap(1, 1, format);
    // The palette has to be in place before SetPixel, which picks the stored index from it.
    if (IsPaletted(format)) bitmap.SetPalette(colours);
    for (const Colour colour : colours) {
      bitmap.SetPixel(0, 0, colour);
      EXPECT_EQ(bitmap.Pixel(0, 0), colour) << NameOf(format) << " colour " << std::hex << colour;
    }
  }
}

// The codec moves rows as they are, so memory must hold BMP's byte order.
TEST(BitmapPixelTest, StoresDirectColoursInTheBmpLayout) {
  // Values are little-endian: red in 5-5-5 is 31 << 10 = 0x7C00, stored as 00 7C. Green is 31 << 5
  // = 0x03E0 there, but 63 << 5 = 0x07E0 in 5-6-5 with its sixth bit. The 24- and 32-bit formats
  // put blue first, and the fourth byte of 32-bit is zero.
  const struct {
    PixelFormat format;
    Colour colour;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {PixelFormat::kRgb555, kRed, {0x00, 0x7C}},
      {PixelFormat::kRgb555, kGreen, {0xE0, 0x03}},
      {PixelFormat::kRgb565, kGreen, {0xE0, 0x07}},
      {PixelFormat::kRgb565, kBlue, {0x1F, 0x00}},
      {PixelFormat::kRgb24, Rgb(0x11, 0x22, 0x33), {0x33, 0x22, 0x11}},
      {PixelFormat::kRgb32, Rgb(0x11, 0x22, 0x33), {0x33, 0x22, 0x11, 0x00}},
  };
  for (const auto& c : cases) {
    Bitmap bitmap(1, 1, c.format);
    bitmap.SetPixel(0, 0, c.colour);
    // Takes the pixel's own bytes alone; the row may be longer because of padding.
    const std::vector<unsigned char> row(bitmap.Row(0), bitmap.Row(0) + c.bytes.size());
    EXPECT_EQ(row, c.bytes) << NameOf(c.format) << " colour " << std::hex << c.colour;
  }
}

// Each channel is rounded to the nearest level, and a colour read back is
// stored again unchanged (no drift when a sheet is loaded, edited, saved).
TEST(BitmapPixelTest, SixteenBitChannelsRoundToTheNearestLevel) {
  for (const PixelFormat format : {PixelFormat::kRgb555, PixelFormat::kRgb565}) {
    Bitmap bitmap(1, 1, format);
    // Five bits give steps of 255 / 31, about 8.2, so the nearest level is at most 4 away. Six
    // bits give steps of about 4, so at most 2.
    const int green_error = format == PixelFormat::kRgb565 ? 2 : 4;
    for (int level = 0; level < 256; ++level) {
      const auto v = static_cast<std::uint8_t>(level);
      bitmap.SetPixel(0, 0, Rgb(v, v, v));
      const Colour read = bitmap.Pixel(0, 0);
      EXPECT_LE(std::abs(static_cast<int>(read & 0xFF) - level), 4)
          << NameOf(format) << " " << level;
      EXPECT_LE(std::abs(static_cast<int>(read >> 8 & 0xFF) - level), green_error);
      EXPECT_LE(std::abs(static_cast<int>(read >> 16 & 0xFF) - level), 4);
      // The colour just read is already one of the format's levels, so storing it again must not
      // move it.
      bitmap.SetPixel(0, 0, read);
      EXPECT_EQ(bitmap.Pixel(0, 0), read) << NameOf(format) << " " << level;
    }
  }
}

TEST(BitmapPixelTest, PalettedPixelsStoreTheFirstEqualOrElseNearestEntry) {
  Bitmap bitmap(1, 1, PixelFormat::kIndexed8);
  // The order matters: red stands at 1 and 3 to test duplicates, and entries 0 and 5 lie equally
  // far, 10 in one channel, from the tie case (20, 10, 10). For (190, 0, 0), entry 2 is 10 away
  // while pure red is 65 away.
  bitmap.SetPalette({Rgb(10, 10, 10), kRed, Rgb(200, 0, 0), kRed, kBlue, Rgb(30, 10, 10)});
  const struct {
    const char* name;
    Colour colour;
    std::uint32_t index;
  } cases[] = {
      {"exact, first of two equal entries", kRed, 1},
      {"nearest", Rgb(190, 0, 0), 2},
      {"nearest to blue", Rgb(20, 20, 240), 4},
      {"tie goes to the lower index", Rgb(20, 10, 10), 0},
      {"high byte ignored", 0xFF000000 | kBlue, 4},
  };
  for (const auto& c : cases) {
    bitmap.SetPixel(0, 0, c.colour);
    EXPECT_EQ(bitmap.StoredValue(0, 0), c.index) << c.name;
    EXPECT_EQ(bitmap.Pixel(0, 0), bitmap.Palette()[c.index]) << c.name;
  }
}

TEST(BitmapPixelTest, IndexBeyondThePaletteReadsBlack) {
  Bitmap bitmap(1, 1, PixelFormat::kIndexed8);
  bitmap.SetPalette({kWhite, kRed});
  // Indexes are not held to the palette's length. Had this write been dropped, the pixel would
  // still be index 0 and read white, not black.
  bitmap.SetStoredValue(0, 0, 7);
  EXPECT_EQ(bitmap.Pixel(0, 0), kBlack);
}

// ---- Size, format and palette ---------------------------------------------------

// What ColumnsNotOf promises: the first and last column from `from_x` on
// whose Pixel is not `colour`.
std::optional<std::pair<int, int>> ColumnsByPixel(const Bitmap& bitmap, int y, int from_x,
                                                  Colour colour) {
  std::optional<std::pair<int, int>> found;
  // A negative start counts as column 0, and a start at or past the width leaves the loop without
  // a result.
  for (int x = std::max(from_x, 0); x < bitmap.Width(); ++x) {
    if (bitmap.Pixel(x, y) == colour) continue;
    // The first hit sets both ends, later hits move just the second. With paint at columns 3 and 9
    // on the background, a start of 0 gives (3, 9) and a start of 4 gives (9, 9).
    if (!found) found.emplace(x, x);
    found->second = x;
  }
  return found;
}

// Rows of the background with paint at their ends, inside, or nowhere; an
// 8-bit palette with the background twice and indexes past its end (black).
TEST(BitmapPixelTest, ColumnsNotOfAColourAreThoseWhosePixelDiffers) {
  for (const PixelFormat format : kAllFormats) {
    SCOPED_TRACE(NameOf(format));
    Bitmap bitmap(13, 6, format);
    // Index 2 repeats the white of index 0, so a differing index alone must not count. In the row
    // painted {5, 2}, {6, 200}, column 5 still reads as background while column 6 reads black,
    // giving (6, 6).
    if (format == PixelFormat::kIndexed8) bitmap.SetPalette({kWhite, kRed, kWhite, kBlack});
    const Colour background = bitmap.Pixel(0, 0);  // row 0 is unpainted
    const std::vector<std::vector<std::pair<int, std::uint32_t>>> paint = {
        {}, {{0, 1}}, {{12, 1}}, {{3, 1}, {9, 1}}, {{5, 2}, {6, 200}}, {{1, 3}, {11, 1}}};
    for (int y = 0; y < bitmap.Height(); ++y) {
      for (const auto& [x, value] : paint[static_cast<std::size_t>(y)])
        bitmap.SetStoredValue(x, y, value);
    }
    // Goes one row past either end, where the answer must be empty rather than a read outside the
    // pixels.
    for (int y = -1; y <= bitmap.Height(); ++y) {
      // Starts before the row, at and near its beginning, in the middle, on the last column 12, at
      // the width 13 and beyond it.
      for (const int from_x : {-2, 0, 1, 4, 12, 13, 20}) {
        for (const Colour colour : {background, kWhite, kRed}) {
          EXPECT_EQ(bitmap.ColumnsNotOf(y, from_x, colour),
                    y < 0 || y >= bitmap.Height() ? std::nullopt
                                                  : ColumnsByPixel(bitmap, y, from_x, colour))
              << "row " << y << " from " << from_x << " colour " << colour;
        }
      }
    }
  }
}

TEST(BitmapSizeTest, ResizingKeepsWhatFitsAndClearsNewPixels) {
  for (const PixelFormat format : kAllFormats) {
    Bitmap bitmap = Patterned(11, 3, format);
    const std::vector<Colour> palette = bitmap.Palette();
    // In the 1-bit format the two kept columns share their byte with six dropped ones, whose bits
    // must not come back when the row grows again.
    bitmap.SetWidth(2);
    bitmap.SetHeight(2);
    bitmap.SetSize(13, 4);  // regains columns whose old pixels shared bytes with kept ones
    ASSERT_EQ(bitmap.Width(), 13);
    ASSERT_EQ(bitmap.Height(), 4);
    EXPECT_EQ(bitmap.Palette(), palette);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 13; ++x) {
        // Only the 2 x 2 corner survived both cuts. Everything else must be zero, including places
        // that held a pattern value before.
        const std::uint32_t expected = x < 2 && y < 2 ? Pattern(format, x, y) : 0;
        EXPECT_EQ(bitmap.StoredValue(x, y), expected) << NameOf(format) << " at " << x << ", " << y;
      }
    }
  }
}

// Zero-sized bitmaps hold no pixel memory; row copies must not reach for it.
TEST(BitmapSizeTest, ZeroWidthRowsTakeNoBytes) {
  const unsigned char packed[4] = {1, 2, 3, 4};
  Bitmap bitmap(0, 2, PixelFormat::kRgb24);
  // A row of width 0 has a stride of 0, so nothing may be copied from the buffer although it holds
  // four bytes.
  bitmap.SetRow(1, packed);
  bitmap.SetSize(0, 3);
  EXPECT_EQ(bitmap.Stride(), 0u);
  EXPECT_EQ(bitmap.Height(), 3);
  // Growing from no storage at all must still give usable, zeroed pixels.
  bitmap.SetSize(1, 1);
  EXPECT_EQ(bitmap.Pixel(0, 0), kBlack);
}

TEST(BitmapSizeTest, RefusesNegativeAndAbsurdSizes) {
  Bitmap bitmap(2, 2, PixelFormat::kIndexed8);
  // The message pairs the refused width with the current height, 2.
  EXPECT_EQ(test::MessageOf([&] { bitmap.SetWidth(-1); }), "Bitmap size -1 x 2 is invalid");
  // Both sides are allowed by themselves; it is the product, one row beyond 2^15 x 2^13 = 2^28
  // pixels, that is refused.
  EXPECT_EQ(test::MessageOf([&] { bitmap.SetSize(1 << 15, (1 << 13) + 1); }),
            "Bitmap size 32768 x 8193 is too large");
  // This product does not fit in 32 bits, so a check that multiplied in int could wrap round and
  // let it through.
  EXPECT_EQ(test::MessageOf([&] { bitmap.SetSize(INT_MAX, INT_MAX); }),
            "Bitmap size 2147483647 x 2147483647 is too large");
  // Few pixels, but one side beyond what the BMP reader accepts: a bitmap
  // that could be saved but never loaded again.
  EXPECT_EQ(test::MessageOf([&] { bitmap.SetSize(1, kMaxBitmapSide + 1); }),
            "Bitmap size 1 x 16777217 is too large");
  EXPECT_EQ(test::MessageOf([&] { bitmap.SetSize(kMaxBitmapSide + 1, 1); }),
            "Bitmap size 16777217 x 1 is too large");
  // A refused size must leave the bitmap as it was, after all the failed calls above.
  EXPECT_EQ(bitmap.Width(), 2);
  EXPECT_EQ(bitmap.Height(), 2);
}

TEST(BitmapFormatTest, SetPaletteTakesOneToCapacityEntries) {
  // The capacities are 2, 16 and 256 entries. A paletted format needs at least one entry, while a
  // direct-colour format accepts just the empty palette.
  const struct {
    PixelFormat format;
    std::size_t size;
    bool accepted;
  } cases[] = {
      {PixelFormat::kIndexed1, 2, true},  {PixelFormat::kIndexed1, 3, false},
      {PixelFormat::kIndexed4, 16, true}, {PixelFormat::kIndexed8, 1, true},
      {PixelFormat::kIndexed8, 0, false}, {PixelFormat::kIndexed8, 257, false},
      {PixelFormat::kRgb24, 0, true},     {PixelFormat::kRgb24, 1, false},
  };
  for (const auto& c : cases) {
    Bitmap bitmap(1, 1, c.format);
    const std::string message =
        test::MessageOf([&] { bitmap.SetPalette(std::vector<Colour>(c.size, kRed)); });
    if (c.accepted) {
      // This text is what MessageOf returns when the call throws nothing.
      EXPECT_EQ(message, "(no error)") << NameOf(c.format) << " " << c.size;
    } else {
      EXPECT_NE(message.find("does not fit"), std::string::npos) << message;
    }
  }
}

TEST(BitmapFormatTest, NewPaletteKeepsTheStoredIndexes) {
  Bitmap bitmap(1, 1, PixelFormat::kIndexed4);
  bitmap.SetPalette({kBlack, kRed});
  bitmap.SetPixel(0, 0, kRed);
  // Entry 1 turns from red to blue. The pixel is not matched again by colour, so it keeps index 1
  // and changes its look.
  bitmap.SetPalette({kBlack, kBlue, kWhite});
  EXPECT_EQ(bitmap.StoredValue(0, 0), 1u);
  EXPECT_EQ(bitmap.Pixel(0, 0), kBlue);
}

TEST(BitmapFormatTest, ChangingTheFormatKeepsTheColours) {
  Bitmap bitmap(4, 1, PixelFormat::kRgb24);
  // A grey g lies (255 - g)^2 + 2g^2 from pure red, which is least at g = 255 / 3 = 85. Red and
  // this grey therefore meet in one entry of the grey ramp.
  const Colour grey = Rgb(85, 85, 85);
  const Colour colours[] = {kBlack, kWhite, grey, kRed};
  for (int x = 0; x < 4; ++x) bitmap.SetPixel(x, 0, colours[x]);

  bitmap.SetPixelFormat(PixelFormat::kIndexed8);  // the default grey ramp
  EXPECT_EQ(bitmap.Palette(), DefaultPalette(PixelFormat::kIndexed8));
  const Colour as_grey[] = {kBlack, kWhite, grey, grey};  // red's nearest grey is 85
  for (int x = 0; x < 4; ++x) EXPECT_EQ(bitmap.Pixel(x, 0), as_grey[x]) << x;

  bitmap.SetPixelFormat(PixelFormat::kRgb565);
  EXPECT_TRUE(bitmap.Palette().empty());
  // Compares the top five bits of each channel, since 5-6-5 rounds the rest. 85 becomes level 10
  // of 31 and reads back as 82; masked, both are 80.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(bitmap.Pixel(x, 0) & 0xF8F8F8, as_grey[x] & 0xF8F8F8) << x;
}

TEST(BitmapFormatTest, PaletteIsKeptOnlyWhenItFitsTheNewFormat) {
  Bitmap bitmap(2, 1, PixelFormat::kIndexed8);
  bitmap.SetPalette({kRed, kGreen, kBlue, kWhite});
  bitmap.SetPixel(0, 0, kBlue);
  bitmap.SetPixel(1, 0, kWhite);

  // Four entries fit the 16 of a 4-bit palette, so the palette is carried over unchanged.
  bitmap.SetPixelFormat(PixelFormat::kIndexed4);
  EXPECT_EQ(bitmap.Palette(), (std::vector<Colour>{kRed, kGreen, kBlue, kWhite}));
  EXPECT_EQ(bitmap.Pixel(0, 0), kBlue);

  // Four entries do not fit two, so the default black and white takes over and pixels are matched
  // by colour: white moves from index 3 to index 1.
  bitmap.SetPixelFormat(PixelFormat::kIndexed1);
  EXPECT_EQ(bitmap.Palette(), (std::vector<Colour>{kBlack, kWhite}));
  EXPECT_EQ(bitmap.Pixel(1, 0), kWhite);
}

// The font export's way to make a sheet like its atlas: afterwards a copy
// moves stored indexes, even between entries of equal colour.
TEST(BitmapFormatTest, CopyFormatFromGivesFormatAndPalette) {
  Bitmap atlas(2, 1, PixelFormat::kIndexed8);
  atlas.SetPalette({kRed, kRed, kWhite});
  // Entries 0 and 1 are both red. A copy that searched by colour would store 0, the first match,
  // so finding 1 afterwards shows that the index itself was moved.
  atlas.SetStoredValue(0, 0, 1);
  atlas.SetStoredValue(1, 0, 2);

  Bitmap sheet;
  sheet.CopyFormatFrom(atlas);
  // The sheet starts without pixels and gets its size after its format. The copy below lands one
  // column to the right, so atlas column 0 becomes sheet column 1.
  sheet.SetSize(3, 1);
  EXPECT_EQ(sheet.Format(), PixelFormat::kIndexed8);
  EXPECT_EQ(sheet.Palette(), atlas.Palette());
  sheet.CopyRect(1, 0, atlas, Rect{0, 0, 2, 1});
  EXPECT_EQ(sheet.StoredValue(1, 0), 1u);
  EXPECT_EQ(sheet.StoredValue(2, 0), 2u);
}

// ---- Drawing ----------------------------------------------------------------------

TEST(BitmapDrawTest, FillRectFillsTheClippedArea) {
  // In order: inside, over the top left, over the bottom right, covering everything, just right of
  // the bitmap, left beyond right, no height, and just below. The last four must paint nothing.
  const Rect areas[] = {
      {1, 1, 3, 2},   {-2, -1, 2, 2}, {9, 1, 30, 30}, {-5, -5, 50, 50},
      {11, 0, 14, 3}, {3, 1, 2, 3},   {0, 2, 5, 2},   {0, 4, 11, 9},
  };
  for (const PixelFormat format : kAllFormats) {
    for (const Rect& area : areas) {
      Bitmap bitmap(11, 4, format);  // 11 columns: a 1-bit row spans two bytes
      bitmap.FillRect(area, kWhite);
      for (int y = 0; y < 4; ++y) {
        // Looks at the unpainted pixels too. In the 1-bit format an area of columns 1 and 2 lies
        // within one byte, whose other bits must stay black.
        for (int x = 0; x < 11; ++x) {
          EXPECT_EQ(bitmap.Pixel(x, y), Contains(area, x, y) ? kWhite : kBlack)
              << NameOf(format) << " area " << area.left << "," << area.top << "," << area.right
              << "," << area.bottom << " at " << x << ", " << y;
        }
      }
    }
  }
}

TEST(BitmapDrawTest, VerticalLineRunsFromTopToJustAboveBottom) {
  // Covers a line inside, ones cut at the top and at the bottom, columns just left and right of
  // the bitmap, and lines with bottom equal to or above top, which draw nothing.
  const struct {
    int x, top, bottom;
  } lines[] = {{2, 1, 3}, {0, -5, 2}, {4, 2, 99}, {-1, 0, 4}, {5, 0, 4}, {2, 3, 3}, {2, 3, 1}};
  for (const PixelFormat format : {PixelFormat::kIndexed1, PixelFormat::kRgb24}) {
    for (const auto& line : lines) {
      Bitmap bitmap(5, 4, format);
      bitmap.DrawVerticalLine(line.x, line.top, line.bottom, kWhite);
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
          const bool on = x == line.x && y >= line.top && y < line.bottom;
          EXPECT_EQ(bitmap.Pixel(x, y), on ? kWhite : kBlack)
              << NameOf(format) << " line " << line.x << "," << line.top << "," << line.bottom
              << " at " << x << ", " << y;
        }
      }
    }
  }
}

TEST(BitmapDrawTest, CopyRectCopiesPixelForPixelInsideBothBitmaps) {
  // The last two cases matter to the packed formats: with two 4-bit pixels to a byte, going from
  // an even to an odd column swaps the half of the byte a pixel sits in, so whole bytes cannot
  // simply be moved.
  const struct {
    const char* name;
    int dest_x, dest_y;
    Rect area;
  } cases[] = {
      {"inside both", 1, 2, {2, 1, 6, 3}},
      {"area overhangs the source", 2, 2, {-2, -1, 3, 2}},
      {"destination left of and above", -3, -1, {0, 0, 6, 4}},
      {"destination right of and below", 4, 3, {0, 0, 9, 5}},
      {"larger than both", -1, -1, {-10, -10, 100, 100}},
      {"empty", 0, 0, {3, 3, 3, 5}},
      {"odd to even column", 1, 0, {2, 0, 7, 5}},
      {"even to odd column", 2, 1, {3, 0, 8, 5}},
  };
  for (const PixelFormat format : kAllFormats) {
    const Bitmap source = Patterned(9, 5, format);
    for (const auto& c : cases) {
      Bitmap dest(7, 6, format);
      dest.FillRect(Rect{0, 0, 7, 6}, kWhite);
      // Read back rather than written out, because the stored value of white depends on the
      // format.
      const std::uint32_t untouched = dest.StoredValue(0, 0);
      dest.CopyRect(c.dest_x, c.dest_y, source, c.area);
      for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 7; ++x) {
          // Goes back from a destination pixel to its source pixel. Cutting the area must not
          // shift the picture: with the area starting at (-2, -1) and the destination at (2, 2),
          // source pixel (0, 0) belongs at (4, 3), not at (2, 2).
          const int sx = x - c.dest_x + c.area.left;
          const int sy = y - c.dest_y + c.area.top;
          const bool copied = Contains(c.area, sx, sy) && Contains(Rect{0, 0, 9, 5}, sx, sy);
          EXPECT_EQ(dest.StoredValue(x, y), copied ? Pattern(format, sx, sy) : untouched)
              << NameOf(format) << " " << c.name << " at " << x << ", " << y;
        }
      }
    }
  }
}

TEST(BitmapDrawTest, CopyRectInsideOneBitmapHandlesOverlap) {
  for (const PixelFormat format : {PixelFormat::kIndexed4, PixelFormat::kRgb24}) {
    Bitmap bitmap(6, 1, format);
    for (int x = 0; x < 6; ++x) bitmap.SetStoredValue(x, 0, static_cast<std::uint32_t>(x));
    // Shifts five pixels right by one within the same row. Copying from left to right would read
    // pixels already overwritten and spread the first 0 along the whole row.
    bitmap.CopyRect(1, 0, bitmap, Rect{0, 0, 5, 1});
    const std::uint32_t expected[] = {0, 0, 1, 2, 3, 4};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(bitmap.StoredValue(x, 0), expected[x]) << NameOf(format);
  }
}

// A glyph sheet re-saved by a paint program may come back in another format
// or palette: the copy then keeps each pixel's colour.
TEST(BitmapDrawTest, CopyRectBetweenFormatsOrPalettesKeepsColours) {
  Bitmap source(4, 1, PixelFormat::kIndexed8);
  source.SetPalette({kRed, kGreen, kBlue, kWhite});
  for (int x = 0; x < 4; ++x) source.SetStoredValue(x, 0, static_cast<std::uint32_t>(x));

  Bitmap direct(4, 1, PixelFormat::kRgb24);
  direct.CopyRect(0, 0, source, Rect{0, 0, 4, 1});
  Bitmap reordered(4, 1, PixelFormat::kIndexed8);
  // The same colours in reverse order, so moving bare indexes would turn red, index 0, into white.
  reordered.SetPalette({kWhite, kBlue, kGreen, kRed});
  reordered.CopyRect(0, 0, source, Rect{0, 0, 4, 1});
  Bitmap back(4, 1, PixelFormat::kIndexed4);
  back.SetPalette({kWhite, kBlue, kGreen, kRed});
  // The 24-bit source has no indexes to carry over, so each colour has to be looked up in the
  // destination's palette.
  back.CopyRect(0, 0, direct, Rect{0, 0, 4, 1});

  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(direct.Pixel(x, 0), source.Pixel(x, 0)) << x;
    EXPECT_EQ(reordered.Pixel(x, 0), source.Pixel(x, 0)) << x;
    // Colour x of the source stands at 3 - x in the reversed palette: green goes from index 1 to
    // index 2.
    EXPECT_EQ(reordered.StoredValue(x, 0), static_cast<std::uint32_t>(3 - x)) << x;
    EXPECT_EQ(back.Pixel(x, 0), source.Pixel(x, 0)) << x;
  }
}

}  // namespace
}  // namespace eitool

#include "core/formats/font/font.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/bitmap/bmp_codec.h"
#include "core/formats/font/glyph_sheet.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/file_stream.h"
#include "core/platform/paths.h"
#include "core/run/replay.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;

constexpr Colour kPaper = Rgb(0, 0, 128);
constexpr Colour kInk = Rgb(255, 255, 0);
constexpr Colour kOther = Rgb(0, 200, 0);

std::string Metrics(const std::vector<GlyphRect>& glyphs, const std::string& tail = "") {
  std::string bytes = "HEADER-16-BYTES!";
  for (const GlyphRect& glyph : glyphs) {
    unsigned char record[GlyphRect::kSize];
    glyph.Store(record);
    bytes.append(reinterpret_cast<const char*>(record), sizeof record);
  }
  return bytes + tail;
}

std::vector<GlyphRect> ParseMetrics(const std::string& bytes) {
  std::vector<GlyphRect> glyphs;
  for (std::size_t at = 16; at + 8 <= bytes.size(); at += 8) {
    glyphs.push_back(GlyphRect::Parse(std::string_view(bytes).substr(at, GlyphRect::kSize)));
  }
  return glyphs;
}

// An atlas whose glyph k is a solid block of a colour of its own, on paper.
Bitmap Atlas(PixelFormat format, int width, int height, const std::vector<GlyphRect>& glyphs) {
  Bitmap atlas(width, height, format);
  if (IsPaletted(format)) {
    std::vector<Colour> palette = {kPaper, kWhite, kBlack, kInk, kOther};
    for (int k = 0; palette.size() < 256; ++k)
      palette.push_back(Rgb(static_cast<std::uint8_t>(k), 77, 99));
    atlas.SetPalette(palette);
  }
  atlas.FillRect({0, 0, width, height}, kPaper);
  const GlyphRect origin = glyphs.empty() ? GlyphRect{} : glyphs[0];
  for (std::size_t k = 0; k < glyphs.size(); ++k) {
    const int left = glyphs[k].X - origin.X;
    const int top = glyphs[k].Y - origin.Y;
    atlas.FillRect({left, top, left + glyphs[k].Width, top + glyphs[k].Height},
                   k % 2 == 0 ? kInk : kOther);
  }
  return atlas;
}

class FontTest : public ::testing::TestWithParam<PixelFormat> {
 protected:
  FontTest() : bench(observer) {
    bench.WorkDir = dir / "work";
    fs::create_directory(bench.WorkDir);
  }

  std::string WriteFont(const std::vector<GlyphRect>& glyphs, const Bitmap& atlas,
                        const std::string& tail = "") {
    fs::create_directories(dir / "game");
    SaveBmp(atlas, dir / "game/font.bmp");
    return dir.Write("game/font.tab", Metrics(glyphs, tail));
  }

  Bitmap ExportSheet(const std::vector<GlyphRect>& glyphs, int atlas_width = 64,
                     int atlas_height = 64) {
    test::Extract(bench, ExtractFont,
                  WriteFont(glyphs, Atlas(GetParam(), atlas_width, atlas_height, glyphs)));
    return LoadBmp(test::InFolder(bench.WorkDir, "font.bmp"));
  }

  // Rebuilds game/font.tab from the sheet at `sheet_path` into `folder`.
  void Rebuild(const std::string& sheet_path, const std::string& folder = "out") {
    fs::create_directories(dir / folder);
    bench.WorkDir = dir / folder;
    bench.LogLines = {sheet_path};
    bench.SourceFile = dir / "game/font.tab";
    bench.SourceStream = FileStream::Open(bench.SourceFile, Access::kReadWriteExclusive);
    EXPECT_EQ(test::Insert(bench, test::Format("FNT"), 0), 1u);
    EXPECT_FALSE(bench.SourceStream.IsOpen());
  }

  std::vector<GlyphRect> RebuiltMetrics(const std::string& folder = "out") const {
    return ParseMetrics(test::ReadFile(dir / (folder + "/font.tab")));
  }

  test::TempDir dir;
  test::RecordingObserver observer;
  test::HandlerBench bench;
};

INSTANTIATE_TEST_SUITE_P(Formats, FontTest,
                         ::testing::Values(PixelFormat::kIndexed8, PixelFormat::kRgb24),
                         [](const ::testing::TestParamInfo<PixelFormat>& format) {
                           return format.param == PixelFormat::kIndexed8 ? "Paletted" : "Rgb24";
                         });

bool operator==(const GlyphRect& a, const GlyphRect& b) {
  return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height;
}

// ---- Export ---------------------------------------------------------------------

TEST_P(FontTest, TheSheetHasOneMarkedBandPerGlyph) {
  // H = 12, W = 6; glyph heights 12, 7 and 11.
  const std::vector<GlyphRect> glyphs = {{100, 50, 6, 12}, {110, 50, 5, 7}, {100, 70, 3, 11}};
  const Bitmap sheet = ExportSheet(glyphs);
  EXPECT_EQ(sheet.Format(), GetParam());
  ASSERT_EQ(sheet.Width(), 6 + 30);
  ASSERT_EQ(sheet.Height(), 3 * (12 + 10));
  const int glyph_top[] = {0, 2, 0};  // (H - Height) / 2
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const int t = k * 22;
    for (int row = 0; row < 22; ++row) {
      const Colour expected = row < 12 ? kWhite : row == 13 ? kBlack : kPaper;
      EXPECT_EQ(sheet.Pixel(0, t + row), expected) << "row " << row;
    }
    const Colour ink = k % 2 == 0 ? kInk : kOther;
    for (int row = 0; row < 22; ++row) {
      const bool inside =
          row >= glyph_top[k] && row < glyph_top[k] + glyphs[static_cast<std::size_t>(k)].Height;
      for (int x = 1; x < sheet.Width(); ++x) {
        const bool in_glyph = inside && x <= glyphs[static_cast<std::size_t>(k)].Width;
        ASSERT_EQ(sheet.Pixel(x, t + row), in_glyph ? ink : kPaper) << x << "," << row;
      }
    }
  }
  EXPECT_EQ(sheet.Palette(), LoadBmp(dir / "game/font.bmp").Palette());
}

TEST_P(FontTest, ExportReportsItsWork) {
  ExportSheet({{0, 0, 2, 2}, {2, 0, 2, 2}, {4, 0, 2, 2}});
  EXPECT_EQ(bench.ResultLog, Lines{test::InFolder(bench.WorkDir, "font.bmp")});
  EXPECT_EQ(observer.Channel("result:"),
            (std::vector<std::string>{"Font from font.bmp extacted."}));
  EXPECT_EQ(observer.Channel("status:"), (std::vector<std::string>{"Processing font.tab..."}));
  EXPECT_EQ(observer.Channel("progress:"), (std::vector<std::string>{"0", "33", "66"}));
}

TEST_P(FontTest, TrailingBytesOfTheMetricsFileAreIgnored) {
  const std::vector<GlyphRect> glyphs = {{0, 0, 2, 2}, {2, 0, 2, 2}};
  test::Extract(bench, ExtractFont, WriteFont(glyphs, Atlas(GetParam(), 8, 8, glyphs), "1234567"));
  EXPECT_EQ(LoadBmp(test::InFolder(bench.WorkDir, "font.bmp")).Height(), 2 * 12);
}

TEST_P(FontTest, RectanglesOutsideTheAtlasCopyOnlyTheirInside) {
  // Glyph 1 starts left of the origin and reaches past the atlas's bottom.
  const std::vector<GlyphRect> glyphs = {{10, 10, 4, 4}, {8, 12, 4, 8}};
  Bitmap atlas = Atlas(GetParam(), 8, 8, {glyphs[0]});
  atlas.SetPixel(0, 2, kOther);
  atlas.SetPixel(0, 7, kOther);
  test::Extract(bench, ExtractFont, WriteFont(glyphs, atlas));
  const Bitmap sheet = LoadBmp(test::InFolder(bench.WorkDir, "font.bmp"));
  const int t = 18;                          // band 1
  EXPECT_EQ(sheet.Pixel(3, t), kOther);      // atlas (0, 2)
  EXPECT_EQ(sheet.Pixel(3, t + 5), kOther);  // atlas (0, 7)
  EXPECT_EQ(sheet.Pixel(1, t), kPaper);      // left of the atlas: background
  EXPECT_EQ(sheet.Pixel(3, t + 6), kPaper);  // below the atlas: background
}

TEST_P(FontTest, ARecordLargerThanTheAtlasIsShownAtTheAtlasSize) {
  // Glyph 1's record is 60,000 pixels square on an 8 x 8 atlas: its band is
  // as tall as the atlas, not 60,000 rows, and it shows the whole atlas.
  const std::vector<GlyphRect> glyphs = {{0, 0, 2, 2}, {0, 0, 60000, 60000}};
  test::Extract(bench, ExtractFont, WriteFont(glyphs, Atlas(GetParam(), 8, 8, {glyphs[0]})));
  const Bitmap sheet = LoadBmp(bench.WorkDir + "/font.bmp");
  ASSERT_EQ(sheet.Width(), 8 + 30);
  ASSERT_EQ(sheet.Height(), 2 * (8 + 10));
  const int t = 18;                          // band 1
  EXPECT_EQ(sheet.Pixel(1, t), kInk);        // atlas (0, 0)
  EXPECT_EQ(sheet.Pixel(2, t + 1), kInk);    // atlas (1, 1)
  EXPECT_EQ(sheet.Pixel(3, t), kPaper);      // atlas (2, 0)
  EXPECT_EQ(sheet.Pixel(0, t + 7), kWhite);  // the marker covers the atlas's 8 rows
  EXPECT_EQ(sheet.Pixel(0, t + 8), kPaper);
  EXPECT_EQ(sheet.Pixel(0, t + 9), kBlack);
}

TEST_P(FontTest, ExportRefusals) {
  const std::vector<GlyphRect> glyphs = {{0, 0, 2, 2}};
  const std::string tab = WriteFont(glyphs, Atlas(GetParam(), 4, 4, glyphs));
  const std::string atlas_before = test::ReadFile(dir / "game/font.bmp");

  bench.WorkDir = dir / "game";
  EXPECT_EQ(test::MessageOf([&] { test::Extract(bench, ExtractFont, tab); }),
            "The glyph sheet " + (dir / "game/font.bmp") +
                " would overwrite the atlas of font.tab; choose a working folder other than the "
                "font's own. Nothing was written");
  EXPECT_EQ(test::ReadFile(dir / "game/font.bmp"), atlas_before);

  bench.WorkDir = dir / "work";
  dir.Write("game/font.tab", "HEADER-16-BYTES!1234567");
  EXPECT_EQ(test::MessageOf([&] { test::Extract(bench, ExtractFont, tab); }),
            "font.tab holds no glyph record: a metrics file needs a 16-byte header and 8 bytes per "
            "glyph, and it has 23 bytes");
  fs::remove(dir / "game/font.bmp");
  dir.Write("game/font.tab", Metrics(glyphs));
  EXPECT_EQ(test::MessageOf([&] { test::Extract(bench, ExtractFont, tab); }),
            "Cannot open file " + (dir / "game/font.bmp"));
  EXPECT_FALSE(fs::exists(test::InFolder(bench.WorkDir, "font.bmp")));
  EXPECT_TRUE(bench.ResultLog.empty());
}

// ---- Rebuild ---------------------------------------------------------------------

// A font of `count` glyphs of 3 x 4 pixels in rows of ten, on a 64 x 64 atlas.
std::vector<GlyphRect> Grid(std::size_t count) {
  std::vector<GlyphRect> glyphs;
  for (std::size_t k = 0; k < count; ++k) {
    glyphs.push_back({static_cast<std::uint16_t>(5 + (k % 10) * 5),
                      static_cast<std::uint16_t>(3 + (k / 10) * 6), 3, 4});
  }
  return glyphs;
}

// A sheet in the exported layout whose band n is painted over columns
// 2 to widths[n] + 1 (0: left blank), every band 4 rows high. Column 1 stays
// background, since pixel (1, 0) gives the sheet its background colour.
Bitmap PaintedSheet(PixelFormat format, const std::vector<int>& widths) {
  Bitmap sheet(60, static_cast<int>(widths.size()) * 14, format);
  if (IsPaletted(format)) sheet.SetPalette({kPaper, kWhite, kBlack, kInk, kOther});
  sheet.FillRect({0, 0, sheet.Width(), sheet.Height()}, kPaper);
  for (std::size_t n = 0; n < widths.size(); ++n) {
    const int top = static_cast<int>(n) * 14;
    sheet.DrawVerticalLine(0, top, top + 4, kWhite);
    sheet.SetPixel(0, top + 5, kBlack);
    if (widths[n] > 0) sheet.FillRect({2, top, 2 + widths[n], top + 4}, kInk);
  }
  return sheet;
}

TEST_P(FontTest, SmallFontsKeepEveryRecordAndOnlyTheGlyphPixels) {
  const std::vector<GlyphRect> glyphs = Grid(66);
  Bitmap atlas = Atlas(GetParam(), 64, 64, glyphs);
  atlas.SetPixel(63, 0, kOther);  // outside every glyph: lost
  WriteFont(glyphs, atlas, "xyz");
  SaveBmp(PaintedSheet(GetParam(), {5, 5}), dir / "sheet.bmp");
  Rebuild(dir / "sheet.bmp");
  EXPECT_EQ(test::ReadFile(dir / "out/font.tab"), Metrics(glyphs));  // trailing bytes dropped
  const Bitmap rebuilt = LoadBmp(dir / "out/font.bmp");
  atlas.SetPixel(63, 0, kPaper);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) ASSERT_EQ(rebuilt.Pixel(x, y), atlas.Pixel(x, y)) << x << "," << y;
  }
  EXPECT_EQ(
      observer.Channel("result:"),
      (std::vector<std::string>{
          "Warning: font.tab has 66 glyphs, room for 0 of the 32 letters; the bands of sheet.bmp "
          "for " +
              Cp1251ToUtf8("\xC0") + " (rows 0 to 3), " + Cp1251ToUtf8("\xC1") +
              " (rows 14 to 17) have no glyph and are left out",
          "Font inserted to font.bmp"}));
  EXPECT_EQ(observer.Channel("status:"), (std::vector<std::string>{"Processing font.tab..."}));
}

TEST_P(FontTest, NewCodesTakeThePaintedBandsInOrderAndLaterCodesAreCleared) {
  const std::vector<GlyphRect> glyphs = Grid(120);
  WriteFont(glyphs, Atlas(GetParam(), 64, 128, glyphs));
  // A blank band after the first: every band below it serves one code lower.
  std::vector<int> widths = {2, 0};
  for (int n = 0; n < 40; ++n) widths.push_back(1 + n % 4);
  SaveBmp(PaintedSheet(GetParam(), widths), dir / "sheet.bmp");
  try {
    Rebuild(dir / "sheet.bmp");
  } catch (const Error& error) {
    FAIL() << error.what();
  }
  const std::vector<GlyphRect> rebuilt = RebuiltMetrics();
  ASSERT_EQ(rebuilt.size(), 120u);
  EXPECT_EQ(test::ReadFile(dir / "out/font.tab").size(), 16u + 8 * 120);
  for (std::size_t i = 0; i < 66; ++i) EXPECT_TRUE(rebuilt[i] == glyphs[i]) << i;
  EXPECT_EQ(rebuilt[66].Width, 2);   // band 0: its two painted columns
  EXPECT_EQ(rebuilt[66].Height, 5);  // the band's 4 rows, plus one of background
  EXPECT_EQ(rebuilt[67].Width, 1);   // band 2, as band 1 is blank
  for (std::size_t i = 68; i < 98; ++i) EXPECT_EQ(rebuilt[i].Width, 1 + (i - 67) % 4) << i;
  for (std::size_t i = 98; i < 120; ++i) EXPECT_TRUE(rebuilt[i] == GlyphRect{}) << i;
  // The cleared glyphs' images are gone.
  const Bitmap atlas = LoadBmp(dir / "out/font.bmp");
  const Rect last{glyphs[119].X - 5, glyphs[119].Y - 3, 0, 0};
  EXPECT_EQ(atlas.Pixel(last.left, last.top), kPaper);
}

TEST_P(FontTest, PackingFollowsTheCursorAndWrapsBelowEverythingPlaced) {
  // Glyph 0 reaches row 48 (L = 50 after it); glyph 65 at left 200, top 30,
  // 10 x 12, so the first new glyph goes to (211, 30).
  std::vector<GlyphRect> glyphs(68, GlyphRect{0, 0, 1, 1});
  glyphs[0] = {0, 0, 10, 49};
  glyphs[65] = {200, 30, 10, 12};
  WriteFont(glyphs, Atlas(GetParam(), 256, 128, glyphs));

  Bitmap sheet = PaintedSheet(GetParam(), {0, 0});
  sheet.SetSize(60, 40);
  sheet.FillRect({0, 0, 60, 40}, kPaper);
  sheet.DrawVerticalLine(0, 0, 12, kWhite);
  sheet.FillRect({3, 0, 13, 12}, kInk);  // ten painted columns, 12 rows: w = 9, h = 12
  sheet.DrawVerticalLine(0, 20, 32, kWhite);
  sheet.FillRect({1, 20, 42, 32}, kOther);  // w = 40
  SaveBmp(sheet, dir / "sheet.bmp");
  Rebuild(dir / "sheet.bmp");

  const std::vector<GlyphRect> rebuilt = RebuiltMetrics();
  EXPECT_TRUE(rebuilt[66] == (GlyphRect{211, 30, 10, 13}));
  EXPECT_TRUE(rebuilt[67] == (GlyphRect{0, 50, 41, 13}));
  const Bitmap atlas = LoadBmp(dir / "out/font.bmp");
  EXPECT_EQ(atlas.Pixel(211, 30), kInk);
  EXPECT_EQ(atlas.Pixel(220, 41), kInk);
  EXPECT_EQ(atlas.Pixel(221, 30), kPaper);
  EXPECT_EQ(atlas.Pixel(211, 42), kPaper);  // the record's last row is background
  EXPECT_EQ(atlas.Pixel(0, 50), kOther);
  EXPECT_EQ(atlas.Pixel(40, 61), kOther);
}

TEST_P(FontTest, AnUneditedSheetGivesTheNewCodesTheFirstGlyphs) {
  // Glyph 0 is lower than the band, so pixel (1, 0) of the sheet stays background.
  std::vector<GlyphRect> glyphs = Grid(70);
  glyphs[0].Height = 2;
  ExportSheet(glyphs);
  Rebuild(test::InFolder(bench.WorkDir, "font.bmp"));
  const std::vector<GlyphRect> rebuilt = RebuiltMetrics();
  for (std::size_t i = 66; i < 70; ++i) {
    EXPECT_EQ(rebuilt[i].Width, 3) << i;   // the three columns of the glyph
    EXPECT_EQ(rebuilt[i].Height, 5) << i;  // the band's 4 rows, plus one
  }
  const Bitmap atlas = LoadBmp(dir / "out/font.bmp");
  EXPECT_EQ(atlas.Pixel(rebuilt[66].X - 5, rebuilt[66].Y - 3), kPaper);  // the band's first row
  EXPECT_EQ(atlas.Pixel(rebuilt[66].X - 5, rebuilt[66].Y - 2), kInk);    // glyph 0's image
  EXPECT_EQ(atlas.Pixel(rebuilt[67].X - 5, rebuilt[67].Y - 3), kOther);  // glyph 1's image
}

TEST_P(FontTest, CodesWithoutABandKeepTheirOldImageWithAWarning) {
  const std::vector<GlyphRect> glyphs = Grid(70);
  WriteFont(glyphs, Atlas(GetParam(), 64, 64, glyphs));
  SaveBmp(PaintedSheet(GetParam(), {2, 2}), dir / "sheet.bmp");
  Rebuild(dir / "sheet.bmp");
  const std::vector<GlyphRect> rebuilt = RebuiltMetrics();
  EXPECT_EQ(rebuilt[68].Width, glyphs[68].Width);
  EXPECT_EQ(rebuilt[68].Height, glyphs[68].Height);
  const Bitmap atlas = LoadBmp(dir / "out/font.bmp");
  EXPECT_EQ(atlas.Pixel(rebuilt[68].X - 5, rebuilt[68].Y - 3), kInk);  // glyph 68 is even
  EXPECT_EQ(atlas.Pixel(rebuilt[69].X - 5, rebuilt[69].Y - 3), kOther);
  EXPECT_EQ(observer.Channel("result:"),
            (std::vector<std::string>{"Warning: font.tab: the glyph sheet has no painted band for "
                                      "code 101; its old image is kept",
                                      "Warning: font.tab: the glyph sheet has no painted band for "
                                      "code 102; its old image is kept",
                                      "Font inserted to font.bmp"}));
}

// The letters take the painted bands in order: one left blank moves every
// later letter onto the band below its own, and bands left as the export
// drew them become letters with the font's old glyphs.
TEST_P(FontTest, BlankBandsAndBandsLeftAsExtractedAreWarnedAbout) {
  std::vector<GlyphRect> glyphs = Grid(72);  // six letters, А to Е
  glyphs[0].Height = 2;                      // keeps pixel (1, 0) of the sheet background
  Bitmap sheet = ExportSheet(glyphs, 64, 128);
  sheet.FillRect({2, 1, 5, 4}, kOther);  // А painted anew, pixel (1, 0) left as it was
  sheet.FillRect({1, 14, sheet.Width(), 18}, kPaper);  // Б left blank
  sheet.SetPixel(10, 29, kInk);                        // В painted
  sheet.SetPixel(10, 43, kOther);                      // Г painted
  SaveBmp(sheet, dir / "sheet.bmp");                   // Д, Е and all below as extracted
  observer.events.clear();
  Rebuild(dir / "sheet.bmp");

  const std::vector<GlyphRect> rebuilt = RebuiltMetrics();
  EXPECT_EQ(rebuilt[67].Width, 10);  // Б takes В's band, painted out to column 10
  const std::vector<std::string> results = observer.Channel("result:");
  ASSERT_GE(results.size(), 2u);
  const auto letter = [](char byte) { return Cp1251ToUtf8(std::string(1, byte)); };
  EXPECT_EQ(results[0], "Warning: sheet.bmp: band 2 (rows 14 to 17), meant for " + letter('\xC1') +
                            ", is blank, and every letter after takes the next painted band: " +
                            letter('\xC1') + " is drawn with the band of " + letter('\xC2') + ", " +
                            letter('\xC2') + " with the band of " + letter('\xC3') + ", " +
                            letter('\xC3') + " with the band of " + letter('\xC4') + ", " +
                            letter('\xC4') + " with the band of " + letter('\xC5') + ", " +
                            letter('\xC5') + " with the band of " + letter('\xC6') +
                            "; paint a band for every letter");
  EXPECT_EQ(results[1], "Warning: sheet.bmp: bands 5 to 7 (" + letter('\xC3') + " to " +
                            letter('\xC5') +
                            ") still hold the font's own glyphs as extracted, which their letters "
                            "would show; paint each letter over its band");
}

// An editor may save the sheet in 24 bits and the translator paint in any
// colour; a paletted atlas would store each as its nearest entry, which for
// dark paint on a dark paper is the paper: the letter would vanish.
TEST_P(FontTest, PaintInColoursThePaletteLacksTakesTheInkOfNearestBrightness) {
  const std::vector<GlyphRect> glyphs = Grid(69);  // kept glyphs in kInk and kOther
  WriteFont(glyphs, Atlas(GetParam(), 64, 64, glyphs));
  constexpr Colour kDarkBlue = Rgb(0, 0, 150);  // nearest entry: the paper
  constexpr Colour kOrange = Rgb(255, 165, 0);  // nearest entry: kInk
  Bitmap sheet = PaintedSheet(PixelFormat::kRgb24, {3, 3, 3});
  sheet.FillRect({2, 0, 3, 4}, kDarkBlue);
  sheet.FillRect({3, 0, 4, 2}, kOrange);
  sheet.FillRect({2, 14, 5, 18}, kDarkBlue);
  sheet.FillRect({2, 28, 5, 32}, kWhite);  // in the palette, no glyph's colour: kept
  SaveBmp(sheet, dir / "sheet.bmp");
  Rebuild(dir / "sheet.bmp");

  const std::vector<GlyphRect> rebuilt = RebuiltMetrics();
  const Bitmap atlas = LoadBmp(dir / "out/font.bmp");
  const auto pixel = [&](std::size_t glyph, int x, int y) {
    return atlas.Pixel(rebuilt[glyph].X - 5 + x, rebuilt[glyph].Y - 3 + y);
  };
  const bool paletted = IsPaletted(GetParam());
  // Brightness: dark blue is nearest kOther's (0, 200, 0), orange kInk's.
  EXPECT_EQ(pixel(66, 0, 3), paletted ? kOther : kDarkBlue);
  EXPECT_EQ(pixel(66, 1, 0), paletted ? kInk : kOrange);
  EXPECT_EQ(pixel(66, 1, 3), kInk);
  EXPECT_EQ(pixel(67, 2, 2), paletted ? kOther : kDarkBlue);
  EXPECT_EQ(pixel(68, 0, 0), kWhite);
  std::vector<std::string> expected;
  const auto warning = [](const std::string& letter, const std::string& rows,
                          const std::string& painted, const std::string& drawn) {
    return "Warning: font.tab: the letter " + Cp1251ToUtf8(letter) + " (rows " + rows +
           " of the glyph sheet) is painted in " + painted +
           ", a colour the atlas's palette lacks; it is drawn in " + drawn +
           ", the font's ink colour of the nearest brightness";
  };
  if (paletted) {
    expected = {warning("\xC0", "0 to 3", "#000096", "#00C800"),
                warning("\xC0", "0 to 3", "#FFA500", "#FFFF00"),
                warning("\xC1", "14 to 17", "#000096", "#00C800")};
  }
  expected.push_back("Font inserted to font.bmp");
  EXPECT_EQ(observer.Channel("result:"), expected);

  // On a sheet of another background, paint in the atlas's background
  // colour would vanish in any atlas.
  observer.events.clear();
  constexpr Colour kSheetPaper = Rgb(1, 1, 1);
  Bitmap other = PaintedSheet(PixelFormat::kRgb24, {3, 3, 3});
  other.FillRect({1, 0, other.Width(), other.Height()}, kSheetPaper);
  other.FillRect({2, 0, 5, 4}, kPaper);
  other.FillRect({2, 14, 5, 18}, kInk);
  other.FillRect({2, 28, 5, 32}, kInk);
  SaveBmp(other, dir / "sheet.bmp");
  Rebuild(dir / "sheet.bmp");
  const std::vector<GlyphRect> again = RebuiltMetrics();
  const Bitmap atlas_again = LoadBmp(dir / "out/font.bmp");
  EXPECT_EQ(atlas_again.Pixel(again[66].X - 5 + 1, again[66].Y - 3 + 1), kOther);
  EXPECT_EQ(
      observer.Channel("result:"),
      (std::vector<std::string>{"Warning: font.tab: the letter " + Cp1251ToUtf8("\xC0") +
                                    " (rows 0 to 3 of the glyph sheet) is painted in #000080, the "
                                    "atlas's background; it is drawn in #00C800, the font's ink "
                                    "colour of the nearest brightness",
                                "Font inserted to font.bmp"}));
}

// The samples' font has 96 glyphs: Ю and Я, painted, would vanish unsaid.
TEST_P(FontTest, LettersWithoutAGlyphAndPaintBelowTheMarkedRowsAreWarnedAbout) {
  const std::vector<GlyphRect> glyphs = Grid(96);
  WriteFont(glyphs, Atlas(GetParam(), 64, 128, glyphs));
  SaveBmp(PaintedSheet(GetParam(), std::vector<int>(32, 2)), dir / "sheet.bmp");
  Rebuild(dir / "sheet.bmp");
  EXPECT_EQ(RebuiltMetrics().size(), 96u);
  EXPECT_EQ(
      observer.Channel("result:"),
      (std::vector<std::string>{
          "Warning: font.tab has 96 glyphs, room for 30 of the 32 letters; the bands of sheet.bmp "
          "for " +
              Cp1251ToUtf8("\xDE") + " (rows 420 to 423), " + Cp1251ToUtf8("\xDF") +
              " (rows 434 to 437) have no glyph and are left out",
          "Font inserted to font.bmp"}));

  // Paint below band 0 (А) and below the blank band 1; a painted end-pixel
  // row of the marker column is no paint.
  observer.events.clear();
  WriteFont(Grid(68), Atlas(GetParam(), 64, 128, Grid(68)));
  Bitmap sheet = PaintedSheet(GetParam(), {2, 0, 2});
  sheet.FillRect({3, 5, 6, 8}, kInk);
  sheet.SetPixel(40, 20, kOther);
  SaveBmp(sheet, dir / "sheet.bmp");
  Rebuild(dir / "sheet.bmp");
  EXPECT_EQ(RebuiltMetrics()[66].Height, 5);  // the cut-off paint is not part of А
  EXPECT_EQ(
      observer.Channel("result:"),
      (std::vector<std::string>{
          "Warning: sheet.bmp: band 2 (rows 14 to 17), meant for " + Cp1251ToUtf8("\xC1") +
              ", is blank, and every letter after takes the next painted band: " +
              Cp1251ToUtf8("\xC1") + " is drawn with the band of " + Cp1251ToUtf8("\xC2") +
              "; paint a band for every letter",
          "Warning: sheet.bmp: the paint in rows 5 to 7, below the marked rows 0 to 3 of the "
          "band of the letter " +
              Cp1251ToUtf8("\xC0") +
              ", is cut off; keep each letter within the rows its white marker spans",
          "Warning: sheet.bmp: the paint in rows 20 to 20, below the marked rows 14 to 17 of a "
          "band without paint, is cut off; keep each letter within the rows its white marker "
          "spans",
          "Font inserted to font.bmp"}));
}

// The atlas picked in place of the metrics file would make a sheet of
// thousands of absurd bands.
TEST_P(FontTest, AnAtlasGivenAsTheMetricsFileIsRefused) {
  const std::vector<GlyphRect> glyphs = Grid(67);
  const std::string tab = WriteFont(glyphs, Atlas(GetParam(), 64, 64, glyphs));
  const std::string atlas = dir / "game/font.bmp";
  EXPECT_EQ(test::MessageOf([&] { test::Extract(bench, ExtractFont, atlas); }),
            "font.bmp would be its own atlas; give the font's .tab file, whose atlas lies beside "
            "it. Nothing was written");
  dir.Write("game/pic.tab", test::ReadFile(atlas));
  dir.Write("game/pic.bmp", test::ReadFile(atlas));
  EXPECT_EQ(test::MessageOf([&] { test::Extract(bench, ExtractFont, dir / "game/pic.tab"); }),
            "pic.tab is a BMP image, not a font's metrics file; give the font's .tab file, whose "
            "atlas lies beside it. Nothing was written");
  EXPECT_FALSE(fs::exists(test::InFolder(bench.WorkDir, "font.bmp")));
  EXPECT_FALSE(fs::exists(test::InFolder(bench.WorkDir, "pic.bmp")));
  EXPECT_TRUE(bench.ResultLog.empty());

  // A text table or a package given as the font is named for what it is.
  dir.Write("game/MENU.OFS", std::string(40, '\x01'));
  dir.Write("game/MENU.bin", std::string(4, '\x22'));
  dir.Write("game/DATA.MTD", std::string(48, '\0'));
  EXPECT_EQ(
      test::MessageOf([&] { test::Extract(bench, ExtractFont, dir / "game/MENU.OFS"); }),
      "MENU.OFS is a text table (its string block MENU.bin lies beside it); give it to the text "
      "format, OFS, not a font's metrics file. Nothing was written");
  EXPECT_EQ(
      test::MessageOf([&] { test::Extract(bench, ExtractFont, dir / "game/DATA.MTD"); }),
      "DATA.MTD is an image package; give it to the package format, PAK, not a font's metrics "
      "file. Nothing was written");
  EXPECT_TRUE(bench.ResultLog.empty());

  SaveBmp(PaintedSheet(GetParam(), {2}), dir / "sheet.bmp");
  bench.WorkDir = dir / "out";
  fs::create_directories(bench.WorkDir);
  bench.LogLines = {dir / "sheet.bmp"};
  bench.SourceFile = atlas;
  EXPECT_EQ(test::MessageOf([&] { test::Insert(bench, test::Format("FNT"), 0); }),
            "font.bmp would be its own atlas; give the font's .tab file, whose atlas lies beside "
            "it. Nothing was written");
  EXPECT_FALSE(fs::exists(dir / "out/font.bmp"));
}

TEST_P(FontTest, RebuildingIntoTheFontsOwnFolderReplacesIt) {
  const std::vector<GlyphRect> glyphs = Grid(67);
  WriteFont(glyphs, Atlas(GetParam(), 64, 64, glyphs));
  SaveBmp(PaintedSheet(GetParam(), {7}), dir / "sheet.bmp");
  Rebuild(dir / "sheet.bmp", "game");
  EXPECT_EQ(RebuiltMetrics("game")[66].Width, 7);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "game"), {}), 2);
}

TEST_P(FontTest, RebuildRefusalsWriteNothing) {
  const std::vector<GlyphRect> glyphs = Grid(67);
  WriteFont(glyphs, Atlas(GetParam(), 64, 48, glyphs));
  dir.Write("out/font.tab", "earlier");
  const std::string sheet_path = dir / "out/font.bmp";
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string message;
  };
  const Case cases[] = {
      {"the new atlas would overwrite the sheet",
       [&] { SaveBmp(PaintedSheet(GetParam(), {2}), sheet_path); },
       "The new atlas of font.tab would overwrite the glyph sheet " + sheet_path +
           " it is built from; choose another working folder. Nothing was written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    const std::string sheet_before = test::ReadFile(sheet_path);
    bench.WorkDir = dir / "out";
    bench.LogLines = {sheet_path};
    bench.SourceFile = dir / "game/font.tab";
    EXPECT_EQ(test::MessageOf([&] { test::Insert(bench, test::Format("FNT"), 0); }), c.message);
    EXPECT_EQ(test::ReadFile(sheet_path), sheet_before);
    EXPECT_EQ(test::ReadFile(dir / "out/font.tab"), "earlier");
  }

  // A glyph too tall for the rows left below the retained ones.
  SaveBmp(PaintedSheet(GetParam(), {50}), dir / "sheet.bmp");
  bench.LogLines = {dir / "sheet.bmp"};
  Bitmap tall = PaintedSheet(GetParam(), {0});
  tall.SetSize(60, 30);
  tall.DrawVerticalLine(0, 0, 20, kWhite);
  tall.FillRect({2, 0, 50, 20}, kInk);
  SaveBmp(tall, dir / "sheet.bmp");
  EXPECT_EQ(
      test::MessageOf([&] { test::Insert(bench, test::Format("FNT"), 0); }),
      "font.tab: the glyph for code 99 would be packed at rows 41 to 61, outside the atlas's 48 "
      "rows; make the new glyphs smaller. Nothing was written");
  EXPECT_EQ(test::ReadFile(dir / "out/font.tab"), "earlier");

  bench.LogLines = {"#Format: FNT"};
  EXPECT_EQ(test::MessageOf([&] { test::Insert(bench, test::Format("FNT"), 1); }),
            "List index out of bounds (1)");

  // Codes without a band would be warned about, but nothing is written, so nothing is said.
  fs::remove(dir / "out/font.tab");
  fs::create_directories(dir / "out/font.tab/inside");
  SaveBmp(PaintedSheet(GetParam(), {}), dir / "sheet.bmp");
  bench.LogLines = {dir / "sheet.bmp"};
  EXPECT_EQ(test::MessageOf([&] { test::Insert(bench, test::Format("FNT"), 0); }),
            "Cannot create file " + (dir / "out/font.tab"));
  EXPECT_TRUE(observer.Channel("result:").empty());
}

TEST_P(FontTest, AGlyphThatWouldGoAboveTheAtlasIsRefusedWithItsCause) {
  // Glyph 65 lies above the origin; the first new glyph would start on its row.
  std::vector<GlyphRect> glyphs = Grid(67);
  glyphs[0] = {10, 10, 3, 4};
  glyphs[65] = {10, 5, 3, 4};
  WriteFont(glyphs, Atlas(GetParam(), 64, 64, glyphs));
  SaveBmp(PaintedSheet(GetParam(), {2}), dir / "sheet.bmp");
  bench.WorkDir = dir / "work";
  bench.LogLines = {dir / "sheet.bmp"};
  bench.SourceFile = dir / "game/font.tab";
  EXPECT_EQ(
      test::MessageOf([&] { test::Insert(bench, test::Format("FNT"), 0); }),
      "font.tab: the glyph for code 99 would be packed at rows -5 to -1, outside the atlas's 64 "
      "rows; the glyph before it lies above the atlas's first row. Nothing was written");
}

// ---- Fonts larger than a block of rows -------------------------------------------

// The sheet is drawn a megabyte of rows at a time, from the last glyph's band
// up, while the atlas is read a block at a time as glyphs need it: in a font
// of several blocks each band still shows its own glyph, told apart by its
// height and colour.
TEST_P(FontTest, ASheetOfSeveralBlocksShowsEachGlyphInItsOwnBand) {
  std::vector<GlyphRect> glyphs;
  for (std::uint16_t k = 0; k < 600; ++k) {
    glyphs.push_back({static_cast<std::uint16_t>(k % 40 * 50),
                      static_cast<std::uint16_t>(k / 40 * 40), 40,
                      static_cast<std::uint16_t>(20 + k % 7)});
  }
  const Bitmap sheet = ExportSheet(glyphs, 2000, 600);
  constexpr int kBand = 26 + 10;
  ASSERT_EQ(sheet.Height(), 600 * kBand);
  for (std::size_t k = 0; k < glyphs.size(); ++k) {
    SCOPED_TRACE(k);
    const int t = static_cast<int>(k) * kBand;
    const int top = (26 - glyphs[k].Height) / 2;
    const Colour ink = k % 2 == 0 ? kInk : kOther;
    for (int row = 0; row < kBand; ++row) {
      ASSERT_EQ(sheet.Pixel(0, t + row), row < 26 ? kWhite : row == 27 ? kBlack : kPaper) << row;
      const bool inside = row >= top && row < top + glyphs[k].Height;
      ASSERT_EQ(sheet.Pixel(1, t + row), inside ? ink : kPaper) << row;
      ASSERT_EQ(sheet.Pixel(40, t + row), inside ? ink : kPaper) << row;
      ASSERT_EQ(sheet.Pixel(41, t + row), kPaper) << row;
    }
  }
}

// The new atlas is drawn a block of rows at a time as it is written, and of
// the old one only the kept glyphs' rows are read: glyphs across the blocks'
// edges, kept and new, come out as the rebuild in memory draws them from
// the whole old atlas, and the kept ones as the old atlas shows them.
TEST_P(FontTest, AnAtlasOfSeveralBlocksIsWrittenAsTheRebuildInMemoryDrawsIt) {
  std::vector<GlyphRect> glyphs;
  for (std::uint16_t k = 0; k < 100; ++k) {
    glyphs.push_back({static_cast<std::uint16_t>(k % 10 * 140),
                      static_cast<std::uint16_t>(k / 10 * 130 + 60), 30, 90});
  }
  Bitmap atlas = Atlas(GetParam(), 1500, 1500, glyphs);
  for (std::size_t k = 0; k < glyphs.size(); ++k) {  // a mark of its own in each glyph
    atlas.SetPixel(glyphs[k].X + static_cast<int>(k % 30),
                   glyphs[k].Y - 60 + static_cast<int>(k % 90), kWhite);
  }
  WriteFont(glyphs, atlas);
  std::vector<int> widths;
  for (int n = 0; n < 32; ++n) widths.push_back(3 + n % 5 * 9);
  SaveBmp(PaintedSheet(GetParam(), widths), dir / "sheet.bmp");
  Rebuild(dir / "sheet.bmp");

  const FontFiles in_memory = RebuildFontInMemory(ReadFontFiles(dir / "game/font.tab"),
                                                  LoadBmp(dir / "sheet.bmp"), "font.tab");
  EXPECT_EQ(test::ReadFile(dir / "out/font.tab"), in_memory.Metrics);
  EXPECT_TRUE(test::ReadFile(dir / "out/font.bmp") == EncodeBmp(in_memory.Atlas));
  const Bitmap rebuilt = LoadBmp(dir / "out/font.bmp");
  for (std::size_t k = 0; k < 66; ++k) {
    const int left = glyphs[k].X;
    const int top = glyphs[k].Y - 60;
    for (int y = top; y < top + 90; ++y) {
      for (int x = left; x < left + 30; ++x) {
        ASSERT_EQ(rebuilt.Pixel(x, y), atlas.Pixel(x, y)) << k << ": " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace eitool

#include "core/measure/line_width.h"

#include <gtest/gtest.h>

#include "core/formats/text/stored_text.h"
#include "core/measure/measure_settings.h"

namespace eitool {
namespace {

// A font of 100 glyphs, every one 4 wide, but A 7, B 5 and the full stop 2;
// glyphs 98 and 99 are cleared (eight zero bytes), as a rebuild clears them.
GlyphFont HandFont() {
  std::string metrics = "HEADER-16-BYTES!";
  for (int k = 0; k < 100; ++k) {
    GlyphRect glyph{static_cast<std::uint16_t>(k * 8), 0, 4, 9};
    if (k == 'A' - 33) glyph.Width = 7;
    if (k == 'B' - 33) glyph.Width = 5;
    if (k == '.' - 33) glyph.Width = 2;
    if (k >= 98) glyph = GlyphRect{};
    unsigned char record[GlyphRect::kSize];
    glyph.Store(record);
    metrics.append(reinterpret_cast<const char*>(record), sizeof record);
  }
  return GlyphFont(FontFiles{metrics, Bitmap(800, 10, PixelFormat::kRgb24)});
}

struct WidthCase {
  const char* what;
  std::string text;  // the edited text, Windows-1251
  LayoutSettings layout;
  int width;
  int lines;
  std::string missing;  // text bytes as the game takes them
};

TEST(LineWidthTest, AddsGlyphWidthsSpacesAndSpacingAsCountedByHand) {
  const GlyphFont font = HandFont();
  const LayoutSettings plain{3, 1, std::nullopt};
  const LayoutSettings breaks{3, 1, std::uint8_t{'|'}};
  const std::vector<WidthCase> cases = {
      {"one glyph", "A", plain, 7, 1, ""},
      {"two glyphs and the spacing between them", "AB", plain, 7 + 1 + 5, 1, ""},
      {"a space between", "A B", plain, 7 + 1 + 3 + 1 + 5, 1, ""},
      {"no spacing", "A.", {3, 0, std::nullopt}, 7 + 2, 1, ""},
      {"wider spacing", "AAA", {3, 2, std::nullopt}, 7 + 2 + 7 + 2 + 7, 1, ""},
      {"leading and trailing spaces", " A ", plain, 3 + 1 + 7 + 1 + 3, 1, ""},
      {"an empty text is stored as one blank", "", plain, 3, 1, ""},
      {"a Cyrillic letter shows its code's glyph", "\xC0\xE0", plain, 4 + 1 + 4, 1, ""},
      {"the widest line of several", "AB|A.A.A", breaks, 7 + 1 + 2 + 1 + 7 + 1 + 2 + 1 + 7, 2, ""},
      {"an empty last line", "AB|", breaks, 13, 2, ""},
      {"without a break byte | is a glyph", "A|B", plain, 7 + 1 + 4 + 1 + 5, 1, ""},
      {"Yo has no glyph: cleared past the font's end",
       "A\xA8"
       "B",
       plain, 7 + 1 + 0 + 1 + 5, 1, "\xA8"},
      {"a control byte has no glyph", "A\x01", plain, 7 + 1, 1, "\x01"},
      {"a code past a cleared one", "\xFF", plain, 4, 1, ""},
  };
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.what);
    const LineWidth measured = MeasureStored(font, StoredBytesOf(c.text), c.layout);
    EXPECT_EQ(measured.width, c.width);
    EXPECT_EQ(measured.lines, c.lines);
    EXPECT_EQ(measured.missing, c.missing);
  }
}

TEST(LineWidthTest, TheGameTakesStoredByteSForTextByteSPlus31) {
  const GlyphFont font = HandFont();
  EXPECT_EQ(DecodeStoredByte(0x22), 'A');
  EXPECT_EQ(DecodeStoredByte(0xE1), 0x00);
  // Text byte 33 is glyph 0; text byte 32 is the space and has none.
  EXPECT_TRUE(font.GlyphOf(33).has_value());
  EXPECT_FALSE(font.GlyphOf(32).has_value());
  EXPECT_FALSE(font.GlyphOf(33 + 98).has_value());   // cleared
  EXPECT_FALSE(font.GlyphOf(33 + 100).has_value());  // past the font
}

TEST(LineWidthTest, DefaultsComeFromTheFontsGlyphs) {
  const GlyphFont font = HandFont();
  EXPECT_EQ(font.DefaultSpaceWidth(), 2);  // half the median width 4
  // Every glyph of the blank atlas has a blank last column: the gap is in it.
  EXPECT_EQ(font.DefaultLetterSpacing(), 0);
  EXPECT_EQ(font.LineHeight(), 9);
}

struct SpacingCase {
  const char* what;
  Bitmap atlas;
  std::vector<GlyphRect> glyphs;  // the first is the origin
  int spacing;
};

// A 24-bit atlas of 20 x 40 black pixels, white where `inked` says.
Bitmap BlackAtlas(const std::vector<std::pair<int, int>>& inked) {
  Bitmap atlas(20, 40, PixelFormat::kRgb24);
  for (const auto& [x, y] : inked) atlas.SetPixel(x, y, kWhite);
  return atlas;
}

// The spacing is 0 when more than half the glyphs have a blank last column:
// glyphs sharing a column, as tall ones do, are told apart by their rows,
// and a column that reaches outside the atlas is not blank.
TEST(LineWidthTest, TheDefaultSpacingLooksAtEachGlyphsOwnLastColumn) {
  const std::vector<SpacingCase> cases = {
      {"tall glyphs in one column, one inked below the others",
       BlackAtlas({{5, 35}}),
       {{0, 0, 6, 30}, {0, 0, 6, 40}, {0, 10, 6, 20}},
       0},
      {"one of two inked in that column", BlackAtlas({{5, 35}}), {{0, 0, 6, 30}, {0, 0, 6, 40}}, 1},
      {"glyphs in columns of their own",
       BlackAtlas({{2, 3}}),
       {{0, 0, 3, 5}, {4, 0, 3, 5}, {8, 0, 3, 5}},
       0},
      {"a glyph reaching below the atlas", BlackAtlas({}), {{0, 0, 3, 10}, {10, 0, 3, 50}}, 1},
      {"a glyph left of the origin", BlackAtlas({}), {{10, 0, 3, 10}, {5, 0, 3, 10}}, 1},
      {"an atlas without pixels", Bitmap(), {{0, 0, 3, 10}, {4, 0, 3, 10}}, 0},
  };
  for (const SpacingCase& c : cases) {
    std::string metrics = "HEADER-16-BYTES!";
    for (const GlyphRect& glyph : c.glyphs) {
      unsigned char record[GlyphRect::kSize];
      glyph.Store(record);
      metrics.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    EXPECT_EQ(GlyphFont(FontFiles{metrics, c.atlas}).DefaultLetterSpacing(), c.spacing) << c.what;
  }
}

TEST(MeasureSettingsTest, TablesAndRangesSetWhatTheyNameAndBadLinesAreNamed) {
  const MeasureSettings settings = MeasureSettings::Parse(
      "# comment\r\n"
      "[menu.ofs]\r\n"
      "box = 200\r\n"
      "space = 4  # trailing comment\n"
      "break = 0x7C\n"
      "font = FONT.TAB\n"
      "overflow = error\n"
      "[MENU.OFS 10-1F]\n"
      "box = 120\n"
      "spacing = -1\n"
      "[MENU.OFS 1A]\n"
      "break = none\n"
      "[MENU.OFS 20-10]\n"
      "box = 5\n"
      "[OTHER.OFS]\n"
      "box = 0\n"
      "colour = red\n"
      "junk\n");
  const TableRules menu = settings.ForTable("MENU.OFS");
  EXPECT_EQ(menu.For(0).box, 200);
  EXPECT_EQ(menu.For(0).space_width, 4);
  EXPECT_EQ(menu.For(0).line_break, std::optional<std::uint8_t>(0x7C));
  EXPECT_EQ(menu.For(0).font, "FONT.TAB");
  EXPECT_EQ(menu.For(0).overflow_is_error, true);
  EXPECT_EQ(menu.For(0x10).box, 120);
  EXPECT_EQ(menu.For(0x1F).letter_spacing, -1);
  EXPECT_EQ(menu.For(0x1F).space_width, 4);  // the table's, under the range
  EXPECT_EQ(menu.For(0x20).box, 200);
  ASSERT_TRUE(menu.For(0x1A).line_break.has_value());  // set, to no break byte
  EXPECT_FALSE(menu.For(0x1A).line_break->has_value());
  EXPECT_FALSE(settings.ForTable("NONE.OFS").For(0).box.has_value());

  std::vector<std::size_t> lines;
  for (const SettingsProblem& problem : settings.Problems()) lines.push_back(problem.line);
  EXPECT_EQ(lines, (std::vector<std::size_t>{13, 16, 17, 18}));
}

}  // namespace
}  // namespace eitool

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/bitmap/bitmap.h"
#include "core/formats/format_row.h"
#include "core/formats/handler.h"

// Bitmap fonts: a metrics file (*.tab) of glyph rectangles and an atlas
// bitmap (same name, ".bmp"). They are exported as a glyph sheet with one
// marked band per glyph, and rebuilt with the glyphs painted into it for the
// codes that text insertion gives to the Cyrillic letters.
namespace eitool {

/// One glyph's rectangle in font coordinates (8 bytes in the metrics file).
struct GlyphRect {
  static constexpr std::size_t kSize = 8;

  std::uint16_t X = 0;
  std::uint16_t Y = 0;
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;

  static GlyphRect Parse(std::string_view bytes);
  void Store(unsigned char* bytes) const;
};

/// Bytes before the first record of a metrics file.
inline constexpr std::size_t kFontHeaderSize = 16;
/// Glyph indexes (code - 33) that keep their old image and record.
inline constexpr std::size_t kFirstNewGlyph = 66;
/// Glyph indexes from here on are cleared.
inline constexpr std::size_t kFirstClearedGlyph = 98;

/// Exports the font whose metrics file is at `path` as a glyph sheet,
/// `WorkDir`/NAME.bmp. Refuses when that would overwrite the font's own atlas.
void ExtractFont(ExtractContext& context, const std::string& path);

/// Rebuilds the font of `SourceFile` from the glyph sheet named by the
/// section's one line: a new metrics file at the output path and its atlas
/// beside it (".bmp"), written together or not at all.
void InsertFont(InsertContext& context);

/// The table's row of fonts.
inline constexpr FormatRow kFontRow{.LogName = "FNT",
                                    .CliName = "fnt",
                                    .FilterText = "Vantor Font",
                                    .Patterns = "*.tab",
                                    .Kind = "fonts",
                                    .Extract = ExtractFont,
                                    .Insert = InsertFont,
                                    .Takes = InserterTakes::kOneLine};

/// A font's metrics file (header and records) and its atlas, in memory.
struct FontFiles {
  std::string Metrics;
  Bitmap Atlas;
};

/// The font whose metrics file is at `metrics_path`, as it is; refused as
/// the extraction and the rebuild refuse it.
FontFiles ReadFontFiles(const std::string& metrics_path);

/// What the rebuild makes of `font` with the glyph sheet `sheet`, built in
/// memory exactly as InsertFont builds it and written nowhere.
FontFiles RebuildFontInMemory(const FontFiles& font, const Bitmap& sheet, std::string font_name);

}  // namespace eitool

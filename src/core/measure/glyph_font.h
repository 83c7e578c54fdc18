#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/bitmap/bitmap.h"
#include "core/formats/font/font.h"

// A font as text is drawn with it: which text byte shows which glyph, how
// far each glyph moves the pen, and the glyph's pixels in the atlas.
namespace eitool {

/// The text byte that advances the pen by the space width and has no glyph.
inline constexpr std::uint8_t kSpaceTextByte = 32;

/// Text byte t (from 33 on) shows glyph t - 33.
inline constexpr std::uint8_t kFirstGlyphTextByte = 33;

/// A font's glyphs by index, with its atlas.
class GlyphFont {
 public:
  GlyphFont() = default;
  /// The font in `files`: its records after the header, its atlas.
  explicit GlyphFont(FontFiles files);

  std::size_t Count() const { return glyphs_.size(); }
  /// The glyph a text byte shows, or nothing: the space, a byte below 33, an
  /// index past the font and a cleared record (eight zero bytes) have none.
  std::optional<GlyphRect> GlyphOf(std::uint8_t text_byte) const;
  /// The glyph's rectangle in the atlas (font coordinates less the origin).
  Rect AtlasRect(const GlyphRect& glyph) const;
  const Bitmap& Atlas() const { return atlas_; }
  /// The colour around the glyphs: the atlas's bottom-right pixel.
  Colour Background() const;
  /// The tallest glyph: the height of one line of text.
  int LineHeight() const;

  /// The space width a font gives without a setting: half the median width
  /// of its glyphs (rounded down), at least 1.
  int DefaultSpaceWidth() const;
  /// The spacing a font gives without a setting: 0 when most glyphs hold a
  /// blank last column (the gap is in their rectangles), else 1.
  int DefaultLetterSpacing() const;

 private:
  std::vector<GlyphRect> glyphs_;
  std::vector<bool> present_;
  GlyphRect origin_;
  Bitmap atlas_;
};

}  // namespace eitool

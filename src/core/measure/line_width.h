#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/measure/glyph_font.h"

// How wide a stored string is drawn in a font. The pen starts at 0; each
// glyph moves it by its record's width, a space by the space width, and
// between any two characters of a line the letter spacing is added. A byte
// with no glyph is a missing glyph: it moves the pen by nothing.
namespace eitool {

/// How a table's text is laid out.
struct LayoutSettings {
  int space_width = 0;
  int letter_spacing = 0;
  /// The text byte (as the game takes it) that starts a new line, if any.
  std::optional<std::uint8_t> line_break;
};

/// What drawing one stored string gives.
struct LineWidth {
  int width = 0;  ///< the widest of its lines, in pixels
  int lines = 1;
  /// The text bytes without a glyph, each once, in the order met.
  std::string missing;
};

/// What the bytes a measure is given stand for.
enum class MeasuredBytes {
  kStored,  ///< as the game's string block holds them
  kShown,   ///< text bytes as the game takes them (what the export writes)
  kEdited,  ///< an edited text, measured as its insertion will store it
};

/// One font and layout, for measuring many strings: how far each byte
/// moves the pen is looked up once here rather than once per character.
class LineMeasure {
 public:
  LineMeasure(const GlyphFont& font, const LayoutSettings& layout, MeasuredBytes bytes);

  LineWidth Of(std::string_view bytes) const;

 private:
  // Per input byte: the text byte the game takes it for, its advance, and
  // whether it has no glyph or breaks the line.
  std::array<std::uint8_t, 256> shown_{};
  std::array<std::int32_t, 256> advance_{};
  std::array<bool, 256> missing_{};
  std::array<bool, 256> breaks_{};
  std::int64_t spacing_ = 0;
  bool empty_is_blank_ = false;
};

/// Measures the stored bytes `stored` (as the game's string block holds them).
LineWidth MeasureStored(const GlyphFont& font, std::string_view stored,
                        const LayoutSettings& layout);

}  // namespace eitool

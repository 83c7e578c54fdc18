/*
 * Measures how wide a stored string is when laid out, and converts strings between text bytes and
 * stored bytes. Measuring takes stored bytes, so edited text goes through StoredBytesOf first.
 */
#include "core/formats/line_width.h"

#include <algorithm>

#include "core/formats/text_table.h"

namespace eitool {

LineWidth MeasureStored(const GlyphFont& font, std::string_view stored, const LayoutSettings& layout) {
  LineWidth result;
  std::int64_t pen = 0;
  std::int64_t widest = 0;
  bool line_started = false;
  for (const char c : stored) {
    const std::uint8_t shown = ShownTextByte(static_cast<std::uint8_t>(c));
    if (layout.LineBreak && shown == *layout.LineBreak) {
      // A break closes the line, and the widest one so far is kept. The break itself adds no width
      // or spacing.
      widest = std::max(widest, pen);
      pen = 0;
      line_started = false;
      ++result.Lines;
      continue;
    }
    // Spacing goes between characters, not before the first: widths 5 and 7 with spacing 1 give 5
    // + 1 + 7 = 13.
    if (line_started) pen += layout.LetterSpacing;
    line_started = true;
    if (shown == kSpaceTextByte) {
      pen += layout.SpaceWidth;
    } else if (const auto glyph = font.GlyphOf(shown)) {
      // A byte without a glyph adds no width of its own, though its spacing is already counted,
      // and is listed once.
      pen += glyph->Width;
    } else if (result.Missing.find(static_cast<char>(shown)) == std::string::npos) {
      result.Missing += static_cast<char>(shown);
    }
  }
  // The last line has no break after it, so it is compared here.
  widest = std::max(widest, pen);
  // A string block holds at most 16 MiB: the width stays far below this.
  result.Width = static_cast<int>(std::clamp<std::int64_t>(widest, 0, INT32_MAX));
  return result;
}

std::string StoredBytesOf(std::string_view text) {
  // Empty text is stored as one space, so it does not convert back to empty.
  if (text.empty()) text = " ";
  std::string stored(text.size(), '\0');
  std::transform(text.begin(), text.end(), stored.begin(), [](char c) {
    return static_cast<char>(EncodeTextByte(static_cast<std::uint8_t>(c)));
  });
  return stored;
}

std::string TextBytesOf(std::string_view stored) {
  std::string text(stored.size(), '\0');
  std::transform(stored.begin(), stored.end(), text.begin(), [](char c) {
    return static_cast<char>(DecodeStoredByte(static_cast<std::uint8_t>(c)));
  });
  return text;
}

}  // namespace eitool

/*
 * Turns a font and a layout into tables indexed by raw input byte, then measures strings in one
 * pass over them. The constructor works out which text byte each raw byte is shown as and takes
 * advance, break and missing glyph from that. Of only reads these tables, so one object can
 * measure string after string.
 */
#include "core/measure/line_width.h"

#include <algorithm>

#include "core/formats/text/stored_text.h"

namespace eitool {

namespace {

// An edited byte is encoded and decoded again, so where storing changes a byte, the width is that
// of what comes back.
std::uint8_t ShownByteOf(std::uint8_t byte, MeasuredBytes bytes) {
  switch (bytes) {
    case MeasuredBytes::kStored:
      return DecodeStoredByte(byte);
    case MeasuredBytes::kShown:
      return byte;
    case MeasuredBytes::kEdited:
      return DecodeStoredByte(EncodeTextByte(byte));
  }
  return byte;
}

// A string block holds at most 16 MiB: the width stays far below this.
int ClampedWidth(std::int64_t widest) {
  return static_cast<int>(std::clamp<std::int64_t>(widest, 0, INT32_MAX));
}

}  // namespace

LineMeasure::LineMeasure(const GlyphFont& font, const LayoutSettings& layout, MeasuredBytes bytes)
    : spacing_(layout.letter_spacing), empty_is_blank_(bytes == MeasuredBytes::kEdited) {
  for (int b = 0; b < 256; ++b) {
    const std::uint8_t shown = ShownByteOf(static_cast<std::uint8_t>(b), bytes);
    const auto i = static_cast<std::size_t>(b);
    shown_[i] = shown;
    breaks_[i] = layout.line_break && shown == *layout.line_break;
    if (shown == kSpaceTextByte) {
      advance_[i] = layout.space_width;
    } else if (const auto glyph = font.GlyphOf(shown)) {
      advance_[i] = glyph->Width;
    } else {
      missing_[i] = true;
    }
  }
}

// Letter spacing goes between any two characters of a line: a line of n
// characters has n - 1 gaps.
LineWidth LineMeasure::Of(std::string_view bytes) const {
  if (empty_is_blank_) bytes = EntryTextOrBlank(bytes);
  LineWidth result;
  std::int64_t pen = 0;
  std::int64_t widest = 0;
  std::int64_t in_line = 0;
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (breaks_[b]) {
      // Widths 5, 6 and 7 with spacing 1 give 18 + 1 * 2 = 20. The inner max keeps an empty line
      // at zero gaps, not minus one.
      widest = std::max(widest, pen + spacing_ * std::max<std::int64_t>(in_line - 1, 0));
      pen = 0;
      in_line = 0;
      ++result.lines;
      continue;
    }
    ++in_line;
    pen += advance_[b];
    // Searched by shown byte, since several raw bytes may be shown as the same one.
    if (missing_[b] && result.missing.find(static_cast<char>(shown_[b])) == std::string::npos) {
      result.missing += static_cast<char>(shown_[b]);
    }
  }
  // No break byte follows the last line, so it is closed here.
  widest = std::max(widest, pen + spacing_ * std::max<std::int64_t>(in_line - 1, 0));
  result.width = ClampedWidth(widest);
  return result;
}

LineWidth MeasureStored(const GlyphFont& font, std::string_view stored,
                        const LayoutSettings& layout) {
  return LineMeasure(font, layout, MeasuredBytes::kStored).Of(stored);
}

}  // namespace eitool

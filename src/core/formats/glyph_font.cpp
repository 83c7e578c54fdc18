/*
 * Turns a metrics table and an atlas image into glyph lookups and default spacing. The constructor
 * parses the records once; glyphs_ and present_ share an index, and the measuring methods skip
 * records not marked present. Atlas positions are relative to the first record.
 */
#include "core/formats/glyph_font.h"

#include <algorithm>
#include <utility>

#include "core/platform/byte_reader.h"

namespace eitool {

// The cast wraps past 255: stored 1 gives 32, stored 225 gives 0.
std::uint8_t ShownTextByte(std::uint8_t stored) { return static_cast<std::uint8_t>(stored + 31); }

GlyphFont::GlyphFont(FontFiles files) : atlas_(std::move(files.Atlas)) {
  // The size test keeps the unsigned subtraction from wrapping; a partial record at the end is
  // dropped.
  const std::size_t count =
      files.Metrics.size() < kFontHeaderSize ? 0 : (files.Metrics.size() - kFontHeaderSize) / GlyphRect::kSize;
  const ByteReader reader(files.Metrics);
  glyphs_.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::string_view raw = reader.BytesAt(kFontHeaderSize + k * GlyphRect::kSize, GlyphRect::kSize);
    glyphs_.push_back(GlyphRect::Parse(raw));
    // An all-zero record keeps its slot, so later glyphs keep their text bytes.
    present_.push_back(raw.find_first_not_of('\0') != std::string_view::npos);
  }
  // Taken even when the first record is all zero.
  if (!glyphs_.empty()) origin_ = glyphs_.front();
}

std::optional<GlyphRect> GlyphFont::GlyphOf(std::uint8_t text_byte) const {
  if (text_byte < kFirstGlyphTextByte) return std::nullopt;
  const std::size_t index = text_byte - kFirstGlyphTextByte;
  if (index >= glyphs_.size() || !present_[index]) return std::nullopt;
  return glyphs_[index];
}

Rect GlyphFont::AtlasRect(const GlyphRect& glyph) const {
  const int left = int{glyph.X} - int{origin_.X};
  const int top = int{glyph.Y} - int{origin_.Y};
  return {left, top, left + glyph.Width, top + glyph.Height};
}

Colour GlyphFont::Background() const { return atlas_.Pixel(atlas_.Width() - 1, atlas_.Height() - 1); }

int GlyphFont::LineHeight() const {
  int height = 0;
  for (std::size_t k = 0; k < glyphs_.size(); ++k) {
    if (present_[k]) height = std::max(height, int{glyphs_[k].Height});
  }
  return height;
}

int GlyphFont::DefaultSpaceWidth() const {
  std::vector<int> widths;
  for (std::size_t k = 0; k < glyphs_.size(); ++k) {
    if (present_[k] && glyphs_[k].Width > 0) widths.push_back(glyphs_[k].Width);
  }
  if (widths.empty()) return 1;
  std::nth_element(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2),
                   widths.end());
  // The upper median, halved: widths 6, 7, 9, 10 pick 9 and give 4.
  return std::max(1, widths[widths.size() / 2] / 2);
}

int GlyphFont::DefaultLetterSpacing() const {
  const Colour background = Background();
  std::size_t blank_last_column = 0;
  std::size_t measured = 0;
  for (std::size_t k = 0; k < glyphs_.size(); ++k) {
    if (!present_[k] || glyphs_[k].Width == 0 || glyphs_[k].Height == 0) continue;
    const Rect area = AtlasRect(glyphs_[k]);
    ++measured;
    bool blank = true;
    for (int y = area.top; y < area.bottom && blank; ++y) {
      blank = atlas_.Pixel(area.right - 1, y) == background;
    }
    if (blank) ++blank_last_column;
  }
  // Needs a strict majority of blank last columns: 3 of 5 gives 0, while 2 of 4, or nothing
  // measured, gives 1.
  return 2 * blank_last_column > measured ? 0 : 1;
}

}  // namespace eitool

#include "core/measure/glyph_font.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/platform/byte_reader.h"

namespace eitool {

GlyphFont::GlyphFont(FontFiles files) : atlas_(std::move(files.Atlas)) {
  const std::size_t count = files.Metrics.size() < kFontHeaderSize
                                ? 0
                                : (files.Metrics.size() - kFontHeaderSize) / GlyphRect::kSize;
  const ByteReader reader(files.Metrics);
  glyphs_.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::string_view raw =
        reader.BytesAt(kFontHeaderSize + k * GlyphRect::kSize, GlyphRect::kSize);
    glyphs_.push_back(GlyphRect::Parse(raw));
    present_.push_back(raw.find_first_not_of('\0') != std::string_view::npos);
  }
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

Colour GlyphFont::Background() const {
  return atlas_.Pixel(atlas_.Width() - 1, atlas_.Height() - 1);
}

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
  return std::max(1, widths[widths.size() / 2] / 2);
}

namespace {

// A glyph's last column: the atlas column and the rows it spans.
struct LastColumn {
  int x = 0;
  int top = 0;
  int bottom = 0;
};

// How many of `glyphs` (all of one atlas column, at least one) show only
// the background there. No more pixels are read than the rows the glyphs
// span: where their rows overlap, as tall glyphs' do, through a count of the
// inked rows from their first row down, read once; else glyph by glyph.
std::size_t BlankInColumn(const Bitmap& atlas, Colour background,
                          std::span<const LastColumn> glyphs) {
  const int x = glyphs.front().x;
  int top = glyphs.front().top;
  int bottom = glyphs.front().bottom;
  std::int64_t rows = 0;
  for (const LastColumn& glyph : glyphs) {
    top = std::min(top, glyph.top);
    bottom = std::max(bottom, glyph.bottom);
    rows += glyph.bottom - glyph.top;
  }
  std::size_t blank = 0;
  if (rows <= bottom - top) {
    for (const LastColumn& glyph : glyphs) {
      int y = glyph.top;
      while (y < glyph.bottom && atlas.Pixel(x, y) == background) ++y;
      if (y == glyph.bottom) ++blank;
    }
    return blank;
  }
  std::vector<int> inked(static_cast<std::size_t>(bottom - top) + 1, 0);
  for (int y = top; y < bottom; ++y) {
    inked[y - top + 1] = inked[y - top] + (atlas.Pixel(x, y) != background ? 1 : 0);
  }
  for (const LastColumn& glyph : glyphs) {
    if (inked[glyph.bottom - top] == inked[glyph.top - top]) ++blank;
  }
  return blank;
}

}  // namespace

int GlyphFont::DefaultLetterSpacing() const {
  // A font may hold a hundred thousand glyphs, each as tall as the atlas:
  // looking down each one's last column would read the atlas thousands of
  // times over. Glyphs are taken by their last column instead, and each
  // column of the atlas is read at most once.
  const Colour background = Background();
  const bool empty_atlas = atlas_.Width() == 0 || atlas_.Height() == 0;
  std::vector<LastColumn> inside;
  std::size_t blank_last_column = 0;
  std::size_t measured = 0;
  for (std::size_t k = 0; k < glyphs_.size(); ++k) {
    if (!present_[k] || glyphs_[k].Width == 0 || glyphs_[k].Height == 0) continue;
    const Rect area = AtlasRect(glyphs_[k]);
    ++measured;
    const int x = area.right - 1;
    // A row outside the atlas reads as no colour, which is no background,
    // but in an atlas without pixels, whose background is no colour too.
    if (empty_atlas) {
      ++blank_last_column;
    } else if (x >= 0 && x < atlas_.Width() && area.top >= 0 && area.bottom <= atlas_.Height()) {
      inside.push_back({x, area.top, area.bottom});
    }
  }
  std::sort(inside.begin(), inside.end(),
            [](const LastColumn& a, const LastColumn& b) { return a.x < b.x; });
  for (std::size_t first = 0; first < inside.size();) {
    std::size_t end = first;
    while (end < inside.size() && inside[end].x == inside[first].x) ++end;
    blank_last_column +=
        BlankInColumn(atlas_, background, std::span(inside).subspan(first, end - first));
    first = end;
  }
  return 2 * blank_last_column > measured ? 0 : 1;
}

}  // namespace eitool

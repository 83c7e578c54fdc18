#include "core/formats/font/font.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/bitmap/bmp_codec.h"
#include "core/formats/file_kind.h"
#include "core/formats/font/glyph_sheet.h"
#include "core/formats/inserted_data.h"
#include "core/platform/byte_reader.h"
#include "core/platform/bytes.h"
#include "core/platform/case_lookup.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/file_stream.h"
#include "core/platform/output_file.h"
#include "core/platform/paths.h"
#include "core/platform/text_format.h"

namespace eitool {

GlyphRect GlyphRect::Parse(std::string_view bytes) {
  const ByteReader reader(bytes);
  return {reader.U16At(0), reader.U16At(2), reader.U16At(4), reader.U16At(6)};
}

void GlyphRect::Store(unsigned char* bytes) const {
  WriteU16LE(bytes, X);
  WriteU16LE(bytes + 2, Y);
  WriteU16LE(bytes + 4, Width);
  WriteU16LE(bytes + 6, Height);
}

namespace {

constexpr int kBandExtraRows = 10;
constexpr int kSheetExtraColumns = 30;

// The metrics file read whole: header and records.
class Metrics {
 public:
  Metrics(std::string bytes, std::string_view name) : bytes_(std::move(bytes)) {
    // The atlas picked in place of the metrics file would be read as
    // thousands of absurd glyphs.
    if (LooksLikeBmp(bytes_)) {
      throw Error(std::string(name) +
                  " is a BMP image, not a font's metrics file; give the font's "
                  ".tab file, whose atlas lies beside it. Nothing was written");
    }
    if (bytes_.size() < kFontHeaderSize + GlyphRect::kSize) {
      throw Error(std::string(name) + " holds no glyph record: a metrics file needs a " +
                  std::to_string(kFontHeaderSize) +
                  "-byte header and 8 bytes per glyph, and it has " +
                  std::to_string(bytes_.size()) + " bytes");
    }
  }

  std::size_t Count() const { return (bytes_.size() - kFontHeaderSize) / GlyphRect::kSize; }
  const std::string& Bytes() const { return bytes_; }
  std::string_view Header() const { return ByteReader(bytes_).BytesAt(0, kFontHeaderSize); }
  std::string_view RawRecord(std::size_t k) const {
    return ByteReader(bytes_).BytesAt(kFontHeaderSize + k * GlyphRect::kSize, GlyphRect::kSize);
  }
  GlyphRect Record(std::size_t k) const { return GlyphRect::Parse(RawRecord(k)); }

 private:
  std::string bytes_;
};

// Glyph k's rectangle in the atlas: font coordinates less the origin, which
// is the top-left corner of glyph 0. It may reach outside the atlas; copies
// are clipped to it.
Rect AtlasRect(const GlyphRect& glyph, const GlyphRect& origin) {
  const int left = int{glyph.X} - int{origin.X};
  const int top = int{glyph.Y} - int{origin.Y};
  return {left, top, left + glyph.Width, top + glyph.Height};
}

Colour BottomRightColour(const Bitmap& bitmap) {
  return bitmap.Pixel(bitmap.Width() - 1, bitmap.Height() - 1);
}

// The same of a file read as needed: its bottom row alone is read.
Colour BottomRightColour(BmpOnDemand& file) {
  const int height = file.Image().Height();
  const RowWindow bottom_row = file.PassRows(height - 1, height);
  return bottom_row.Rows->Pixel(file.Image().Width() - 1, height - 1 - bottom_row.Top);
}

int Percent(std::size_t done, std::size_t count) { return static_cast<int>(done * 100 / count); }

// A text table or a package given as the font has no atlas beside it: the
// message then says what the file is, not that the atlas cannot be opened.
void CheckAtlasBeside(const Metrics& metrics, const std::string& metrics_path,
                      const std::string& atlas_path) {
  try {
    CheckBmpHeader(atlas_path);
  } catch (const Error&) {
    RefuseFileOfOtherKind(metrics_path, metrics.Bytes(), FileKind::kFontMetrics);
    throw;
  }
}

// A metrics file named *.bmp would be its own atlas.
void RefuseMetricsThatAreTheAtlas(const std::string& metrics_path, const std::string& atlas_path,
                                  std::string_view name) {
  if (NameTheSameFile(metrics_path, atlas_path)) {
    throw Error(std::string(name) +
                " would be its own atlas; give the font's .tab file, whose "
                "atlas lies beside it. Nothing was written");
  }
}

// About how many bytes of rows a bitmap drawn in bands holds at once.
constexpr std::size_t kBandBytes = std::size_t{1} << 20;

// Draws a bitmap of `height` rows with the format and palette of `like` a
// band of rows at a time, from the bottom band up as a BMP file stores them,
// and hands each band's rows on, so the bitmap is never whole in memory.
// `paint` is given the band and the row of the whole bitmap that is its
// first; the bands are `rows_per_band` high, the topmost what is left.
template <typename Paint, typename Put>
void DrawInBands(const Bitmap& like, int width, int height, int rows_per_band, Paint&& paint,
                 Put&& put) {
  Bitmap band;
  band.CopyFormatFrom(like);
  band.SetSize(width, std::min(rows_per_band, height));
  for (int bottom = height; bottom > 0;) {
    const int top = std::max(bottom - rows_per_band, 0);
    if (band.Height() != bottom - top) band.SetHeight(bottom - top);
    paint(band, top);
    put(band.StoredRows());
    bottom = top;
  }
}

// Rows in a band of about kBandBytes: a whole number of `unit` rows, at least one unit.
int RowsPerBand(const Bitmap& like, int width, int unit) {
  const std::size_t stride = std::max<std::size_t>(RowStride(width, like.Format()), 1);
  const std::size_t units =
      std::max<std::size_t>(kBandBytes / stride / static_cast<std::size_t>(unit), 1);
  return static_cast<int>(
      std::min<std::size_t>(units * static_cast<std::size_t>(unit), kMaxBitmapSide));
}

}  // namespace

// ---- Export ---------------------------------------------------------------------

namespace {

struct SheetGeometry {
  int max_width = 0;   // W
  int max_height = 0;  // H
};

// A glyph shows at most the whole atlas. A larger record (metrics that do
// not belong to this atlas) is cut to the atlas's size, or one absurd record
// would make every band of the sheet that tall: 70 records of 64,000 rows
// would ask for a sheet of 4 million rows.
GlyphRect ShownGlyph(const GlyphRect& glyph, const Bitmap& atlas) {
  GlyphRect shown = glyph;
  shown.Width = static_cast<std::uint16_t>(std::min(int{glyph.Width}, atlas.Width()));
  shown.Height = static_cast<std::uint16_t>(std::min(int{glyph.Height}, atlas.Height()));
  return shown;
}

SheetGeometry MeasureGlyphs(const Metrics& metrics, const Bitmap& atlas) {
  SheetGeometry geometry;
  for (std::size_t k = 0; k < metrics.Count(); ++k) {
    const GlyphRect glyph = ShownGlyph(metrics.Record(k), atlas);
    geometry.max_width = std::max(geometry.max_width, int{glyph.Width});
    geometry.max_height = std::max(geometry.max_height, int{glyph.Height});
  }
  return geometry;
}

// Band k: the glyph near the left edge, centred in the band's first H rows,
// the white marker over exactly those H rows and the black end pixel one row
// below the row after them.
// `atlas` holds the glyph's rows (area, in the atlas's rows).
void DrawBand(Bitmap& sheet, const RowWindow& atlas, const Rect& area, int top, int max_height) {
  const Rect in_window{area.left, area.top - atlas.Top, area.right, area.bottom - atlas.Top};
  sheet.CopyRect(1, top + (max_height - area.Height()) / 2, *atlas.Rows, in_window);
  sheet.DrawVerticalLine(0, top, top + max_height, kWhite);
  sheet.SetPixel(0, top + max_height + 1, kBlack);
}

// The sheet is written as it is drawn: a BMP file stores its bottom row
// first, so the bands go from the last glyph's up, as many glyphs' bands at a
// time as fit in about 1 MiB, and the sheet is never whole in memory.
void WriteSheet(ExtractOutput& output, const Metrics& metrics, BmpOnDemand& atlas_file,
                const SheetGeometry& geometry, int sheet_width, int sheet_height,
                Reporter& report) {
  // The atlas is read as the glyphs are drawn, through one window of rows:
  // the sheet is drawn from the last glyph up, and a font packs its glyphs
  // in order from the atlas's top, so the windows go up it as the file runs.
  const Bitmap& atlas = atlas_file.Image();
  const int band_height = geometry.max_height + kBandExtraRows;
  const Colour background = BottomRightColour(atlas_file);
  const GlyphRect origin = metrics.Record(0);
  const std::size_t count = metrics.Count();
  Bitmap like;
  like.CopyFormatFrom(atlas);
  like.SetSize(sheet_width, 0);
  output.Write(EncodeBmpHead(like, sheet_height));
  std::size_t done = 0;
  const auto paint = [&](Bitmap& rows, int top) {
    rows.FillRect({0, 0, rows.Width(), rows.Height()}, background);
    for (int y = rows.Height() - band_height; y >= 0; y -= band_height) {
      const auto k = static_cast<std::size_t>((top + y) / band_height);
      const GlyphRect shown = ShownGlyph(metrics.Record(k), atlas);
      const Rect area = AtlasRect(shown, origin);
      DrawBand(rows, atlas_file.RowsGoingUp(area.top, area.bottom), area, y, geometry.max_height);
      report.StepProgressTo(Percent(done++, count));
    }
  };
  const auto put = [&output](std::span<const unsigned char> rows) {
    output.Write(std::string_view(reinterpret_cast<const char*>(rows.data()), rows.size()));
  };
  DrawInBands(atlas, sheet_width, sheet_height, RowsPerBand(atlas, sheet_width, band_height), paint,
              put);
}

}  // namespace

void ExtractFont(ExtractContext& context, const std::string& path) {
  Reporter& report = context.Report;
  const std::string metrics_path = ResolveAgainst(context.WorkDir, path);
  const std::string metrics_name(FileNamePart(path));
  const std::string atlas_path = ChangeExtension(metrics_path, ".bmp");
  RefuseMetricsThatAreTheAtlas(metrics_path, atlas_path, metrics_name);
  const Metrics metrics(ReadWholeFile(metrics_path, kFontMetricsLimit), metrics_name);
  CheckAtlasBeside(metrics, metrics_path, atlas_path);

  const std::string wanted_name = ChangeExtension(metrics_name, ".bmp");
  const std::string sheet_path =
      context.Outputs.Claim(context.WorkDir, wanted_name.substr(0, wanted_name.size() - 4), ".bmp");
  const std::string sheet_name(FileNamePart(sheet_path));
  if (NameTheSameFile(sheet_path, atlas_path)) {
    throw Error("The glyph sheet " + sheet_path + " would overwrite the atlas of " + metrics_name +
                "; choose a working folder other than the font's own. Nothing was written");
  }

  // The first pass of a run wants no bytes where no sheet is there yet: the
  // atlas, the largest thing read, is then not read at all.
  const auto write = [&](ExtractOutput& output) {
    BmpOnDemand atlas_file(atlas_path);
    const Bitmap& atlas = atlas_file.Image();
    const SheetGeometry geometry = MeasureGlyphs(metrics, atlas);
    const int band_height = geometry.max_height + kBandExtraRows;
    const std::int64_t sheet_height = static_cast<std::int64_t>(metrics.Count()) * band_height;
    if (sheet_height > kMaxBitmapSide) {
      throw Error("The glyph sheet of " + metrics_name + " would be too large (" +
                  std::to_string(metrics.Count()) + " bands of " + std::to_string(band_height) +
                  " rows)");
    }
    const int sheet_width = geometry.max_width + kSheetExtraColumns;
    CheckBitmapSize(sheet_width, static_cast<int>(sheet_height));

    report.ShowProcessing(path);
    report.SetProgress(0);
    WriteSheet(output, metrics, atlas_file, geometry, sheet_width, static_cast<int>(sheet_height),
               report);
  };
  if (!WriteOutput(context, sheet_path, write)) return;
  // "extacted." as the journal has always spelt it: scripts read the journal.
  report.AddJournalLine("Font from " + sheet_name + " extacted.");
}

// ---- Rebuild -------------------------------------------------------------------

namespace {

// Where the packing stands: the cursor and the lowest free row.
struct Packing {
  std::int64_t cx = 0;
  std::int64_t cy = 0;
  std::int64_t lowest_free_row = 0;

  // Moves on past a glyph whose last covered column and row are right, bottom.
  void MovePast(std::int64_t left_top_row, std::int64_t right, std::int64_t bottom) {
    lowest_free_row = std::max(lowest_free_row, bottom + 1);
    cx = right + 1;
    cy = left_top_row;
  }
};

// A glyph to be packed: where its image comes from and how large its record is.
struct PackedImage {
  const Bitmap* source = nullptr;
  Rect area;                 // the image in `source`
  std::int64_t columns = 0;  // the record's Width
  std::int64_t rows = 0;     // the record's Height
};

PackedImage FromBand(const Bitmap& sheet, const GlyphBand& band) {
  // The record covers every painted column and the band's rows, plus one
  // row of background below them.
  const Rect area{band.Left, band.Top, band.Right + 1, band.Bottom};
  return {&sheet, area, std::int64_t{band.Right} - band.Left + 1,
          std::int64_t{band.Bottom} - band.Top + 1};
}

PackedImage FromOldGlyph(const Bitmap& atlas, const GlyphRect& glyph, const GlyphRect& origin) {
  return {&atlas, AtlasRect(glyph, origin), glyph.Width, glyph.Height};
}

// The Cyrillic capital that painted band n stands for (А for the first).
std::string LetterOfBand(std::size_t n) {
  return Cp1251ToUtf8(std::string(1, static_cast<char>(0xC0 + n)));
}

std::string RowsOf(std::int64_t first, std::int64_t last) {
  return "rows " + std::to_string(first) + " to " + std::to_string(last);
}

// How bright a colour looks (the weights of television luma), times 1000.
std::int64_t Brightness(Colour colour) {
  return 299 * std::int64_t{colour & 0xFF} + 587 * std::int64_t{(colour >> 8) & 0xFF} +
         114 * std::int64_t{(colour >> 16) & 0xFF};
}

// Reads rows `top` to `bottom` (exclusive) of the old atlas before they are
// copied, where it is read as it is needed.
using NeedOldRows = std::function<void(int top, int bottom)>;

class FontRebuild {
 public:
  // `background`: the old atlas's bottom-right pixel, its background.
  FontRebuild(Reporter& report, const Metrics& metrics, const Bitmap& old_atlas,
              NeedOldRows need_old_rows, Colour background, const Bitmap& sheet,
              std::vector<GlyphBand> bands, std::string font_name)
      : report_(report),
        metrics_(metrics),
        old_atlas_(old_atlas),
        need_old_rows_(std::move(need_old_rows)),
        sheet_(sheet),
        bands_(std::move(bands)),
        font_name_(std::move(font_name)),
        origin_(metrics.Record(0)),
        background_(background),
        sheet_background_(sheet.Pixel(1, 0)) {
    records_.assign(metrics.Header());
  }

  void Run() {
    const std::size_t count = metrics_.Count();
    for (std::size_t i = 0; i < count; ++i) {
      if (i < kFirstNewGlyph) {
        KeepGlyph(i);
      } else if (i < kFirstClearedGlyph) {
        PackGlyph(i, NewImageFor(i));
      } else {
        records_.append(GlyphRect::kSize, '\0');
      }
      report_.StepProgressTo(Percent(i, count));
    }
  }

  /// The new atlas whole, for the check, measuring and the preview.
  Bitmap Atlas() const {
    Bitmap atlas;
    atlas.CopyFormatFrom(old_atlas_);
    atlas.SetSize(old_atlas_.Width(), old_atlas_.Height());
    Paint(atlas, 0);
    return atlas;
  }

  /// The new atlas as a BMP file, drawn and written a band of rows at a time.
  void WriteAtlas(FileStream& stream) const {
    const int width = old_atlas_.Width();
    const int height = old_atlas_.Height();
    const std::string head = EncodeBmpHead(old_atlas_, height);
    stream.Write(head.data(), head.size());
    std::vector<Rect> drawn;
    int band_height = 0;  // of the band the background was filled into, or none
    DrawInBands(
        old_atlas_, width, height, RowsPerBand(old_atlas_, width, 1),
        [&](Bitmap& band, int top) {
          if (band.Height() != band_height) {  // new or resized: every row filled anew
            band.FillRect({0, 0, band.Width(), band.Height()}, background_);
            band_height = band.Height();
            drawn.clear();
          }
          PaintOverBackground(band, top, drawn);
        },
        [&stream](std::span<const unsigned char> rows) { stream.Write(rows.data(), rows.size()); });
  }

  /// Has every row of the old atlas that the new one takes read, so that
  /// the old file can be closed before any output is looked at or written.
  void ReadOldRows() const {
    for (const Placement& placed : placements_) {
      if (placed.source == &old_atlas_) need_old_rows_(placed.area.top, placed.area.bottom);
    }
  }

  const std::string& Records() const { return records_; }
  /// Journal warnings, for once the new font is written.
  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  // Where one image goes in the new atlas, and the atlas rows it can touch.
  struct Placement {
    int x = 0;
    int y = 0;
    const Bitmap* source = nullptr;
    Rect area;
    std::int64_t first_row = 0;
    std::int64_t end_row = 0;  // one past the last
  };

  void Place(int x, int y, const Bitmap& source, const Rect& area) {
    const std::int64_t first_row = std::max<std::int64_t>(y, 0);
    const std::int64_t end_row = std::int64_t{y} + std::max(area.Height(), 0);
    if (first_row < end_row) placements_.push_back({x, y, &source, area, first_row, end_row});
  }

  // Rows `top` on of the new atlas into `rows`: the background, then every
  // image in the order placed, so a later image covers an earlier one
  // wherever they overlap, as when they were copied into one whole atlas.
  void Paint(Bitmap& rows, int top) const {
    rows.FillRect({0, 0, rows.Width(), rows.Height()}, background_);
    PaintImages(rows, top, nullptr);
  }

  // The same into a band of rows used before, which holds the background
  // except where `drawn` says images were copied: only those parts are
  // cleared, for most of a large atlas is background. `drawn` then says
  // where this band's images went.
  void PaintOverBackground(Bitmap& rows, int top, std::vector<Rect>& drawn) const {
    for (const Rect& area : drawn) rows.FillRect(area, background_);
    drawn.clear();
    PaintImages(rows, top, &drawn);
  }

  void PaintImages(Bitmap& rows, int top, std::vector<Rect>* drawn) const {
    const std::int64_t end = std::int64_t{top} + rows.Height();
    for (const Placement& placed : placements_) {
      if (placed.end_row <= top || placed.first_row >= end) continue;
      if (placed.source == &old_atlas_) need_old_rows_(placed.area.top, placed.area.bottom);
      const int y = placed.y - top;
      rows.CopyRect(placed.x, y, *placed.source, placed.area);
      if (drawn) {
        drawn->push_back({placed.x, y, placed.x + placed.area.Width(), y + placed.area.Height()});
      }
    }
  }

  void KeepGlyph(std::size_t i) {
    const Rect area = AtlasRect(metrics_.Record(i), origin_);
    Place(area.left, area.top, old_atlas_, area);
    records_.append(metrics_.RawRecord(i));
    packing_.MovePast(area.top, area.right, area.bottom);
  }

  // The image of the sheet's next painted band, or, when the sheet has run
  // out of them, the glyph's old image (kept and moved, with a warning).
  PackedImage NewImageFor(std::size_t i) {
    const std::size_t band = i - kFirstNewGlyph;
    if (band < bands_.size()) return FromBand(sheet_, bands_[band]);
    warnings_.push_back(font_name_ + ": the glyph sheet has no painted band for code " +
                        std::to_string(i + 33) + "; its old image is kept");
    return FromOldGlyph(old_atlas_, metrics_.Record(i), origin_);
  }

  void PackGlyph(std::size_t i, PackedImage image) {
    const std::int64_t last_column_offset = image.columns - 1;
    if (static_cast<std::uint32_t>(last_column_offset + packing_.cx) >=
        static_cast<std::uint32_t>(old_atlas_.Width())) {
      packing_.cx = 0;
      packing_.cy = packing_.lowest_free_row;
    }
    const std::int64_t left = packing_.cx;
    const std::int64_t top = packing_.cy;
    const std::int64_t right = left + last_column_offset;
    const std::int64_t bottom = top + image.rows - 1;
    if (top < 0 || bottom >= old_atlas_.Height()) RefuseOutsideAtlas(i, top, bottom);

    if (image.source == &sheet_) {
      image.source = &InkedForAtlas(i - kFirstNewGlyph, image.area);
      image.area = {0, 0, image.area.Width(), image.area.Height()};
    }
    Place(static_cast<int>(left), static_cast<int>(top), *image.source, image.area);
    GlyphRect record{static_cast<std::uint16_t>(origin_.X + left),
                     static_cast<std::uint16_t>(origin_.Y + top),
                     static_cast<std::uint16_t>(image.columns),
                     static_cast<std::uint16_t>(image.rows)};
    unsigned char bytes[GlyphRect::kSize];
    record.Store(bytes);
    records_.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    packing_.MovePast(top, right, bottom);
  }

  // Painted band n's image as the new atlas holds it. A colour the atlas
  // cannot hold would be stored as its nearest palette entry, which may be
  // the background (green paint on a dark one vanishes) or another hue; and
  // paint that the atlas stores as its background would vanish too. Such
  // paint takes instead the font's ink colour of the nearest brightness, so
  // the letter keeps its shape and its shading, with a warning a colour.
  const Bitmap& InkedForAtlas(std::size_t n, const Rect& area) {
    Bitmap& image = *inked_images_.emplace_back(std::make_unique<Bitmap>());
    image.CopyFormatFrom(old_atlas_);
    image.SetSize(area.Width(), area.Height());
    image.CopyRect(0, 0, sheet_, area);
    std::vector<Colour> warned;
    for (int y = 0; y < image.Height(); ++y) {
      for (int x = 0; x < image.Width(); ++x) {
        const Colour painted = sheet_.Pixel(area.left + x, area.top + y);
        if (painted == sheet_background_ || AtlasHolds(painted, image.Pixel(x, y))) continue;
        const std::optional<Colour> ink = InkNearest(painted);
        if (!ink) continue;
        image.SetPixel(x, y, *ink);
        if (std::find(warned.begin(), warned.end(), painted) != warned.end()) continue;
        warned.push_back(painted);
        warnings_.push_back(font_name_ + ": the letter " + LetterOfBand(n) + " (" +
                            RowsOf(area.top, std::int64_t{area.bottom} - 1) +
                            " of the glyph sheet) is painted in " + ColourName(painted) + ", " +
                            (painted == background_ ? "the atlas's background"
                                                    : "a colour the atlas's palette lacks") +
                            "; it is drawn in " + ColourName(*ink) +
                            ", the font's ink colour of the nearest brightness");
      }
    }
    return image;
  }

  // Whether the atlas shows `painted`, which it stores as `stored`, as paint:
  // a palette holds it only exactly, 16 bits a pixel hold it rounded.
  bool AtlasHolds(Colour painted, Colour stored) const {
    if (stored == background_) return false;
    return !IsPaletted(old_atlas_.Format()) || stored == painted;
  }

  std::optional<Colour> InkNearest(Colour painted) {
    if (!inks_) inks_ = InkColours();
    if (inks_->empty()) return std::nullopt;
    const std::int64_t brightness = Brightness(painted);
    const auto nearer = [brightness](Colour a, Colour b) {
      return std::abs(Brightness(a) - brightness) < std::abs(Brightness(b) - brightness);
    };
    return *std::min_element(inks_->begin(), inks_->end(), nearer);
  }

  // The colours the font draws its kept glyphs in, darkest first; a font
  // whose kept glyphs are blank takes the palette's other entries.
  std::vector<Colour> InkColours() const {
    std::vector<Colour> inks;
    const std::size_t kept = std::min(metrics_.Count(), kFirstNewGlyph);
    for (std::size_t k = 0; k < kept; ++k) {
      const Rect area = AtlasRect(metrics_.Record(k), origin_);
      const int top = std::max(area.top, 0);
      const int bottom = std::min(area.bottom, old_atlas_.Height());
      if (top >= bottom) continue;
      need_old_rows_(top, bottom);
      for (int y = top; y < bottom; ++y) {
        for (int x = std::max(area.left, 0); x < std::min(area.right, old_atlas_.Width()); ++x) {
          inks.push_back(old_atlas_.Pixel(x, y));
        }
      }
      SortDistinct(inks);
    }
    std::erase(inks, background_);
    if (inks.empty()) {
      inks = old_atlas_.Palette();
      std::erase(inks, background_);
      SortDistinct(inks);
    }
    std::stable_sort(inks.begin(), inks.end(),
                     [](Colour a, Colour b) { return Brightness(a) < Brightness(b); });
    return inks;
  }

  static void SortDistinct(std::vector<Colour>& colours) {
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
  }

  // Packing only moves down, so a glyph above the atlas follows a kept glyph
  // that lies above it: only its own metrics can be mended.
  [[noreturn]] void RefuseOutsideAtlas(std::size_t i, std::int64_t top, std::int64_t bottom) const {
    const std::string remedy = top < 0 ? "the glyph before it lies above the atlas's first row"
                                       : "make the new glyphs smaller";
    throw Error(font_name_ + ": the glyph for code " + std::to_string(i + 33) +
                " would be packed at rows " + std::to_string(top) + " to " +
                std::to_string(bottom) + ", outside the atlas's " +
                std::to_string(old_atlas_.Height()) + " rows; " + remedy + ". Nothing was written");
  }

  Reporter& report_;
  const Metrics& metrics_;
  const Bitmap& old_atlas_;
  const NeedOldRows need_old_rows_;
  const Bitmap& sheet_;
  const std::vector<GlyphBand> bands_;
  const std::string font_name_;
  const GlyphRect origin_;
  const Colour background_;
  const Colour sheet_background_;
  // The font's ink colours, once a painted colour needs one.
  std::optional<std::vector<Colour>> inks_;
  // The painted bands' images in the atlas's format and colours.
  std::vector<std::unique_ptr<Bitmap>> inked_images_;
  // The new atlas as the images that make it, drawn when it is asked for.
  std::vector<Placement> placements_;
  std::string records_;
  std::vector<std::string> warnings_;
  Packing packing_;
};

// ---- What the rebuild cannot take from the sheet --------------------------------

constexpr std::size_t kLetters = kFirstClearedGlyph - kFirstNewGlyph;

// The letters that take a glyph: a font of fewer than 98 glyphs takes only
// the first of the 32.
std::size_t LetterSlots(std::size_t glyph_count) {
  return glyph_count > kFirstNewGlyph ? std::min(glyph_count - kFirstNewGlyph, kLetters) : 0;
}

// Bands with paint that the font has no glyph for: a font of fewer than 98
// glyphs takes only the first of the 32 letters.
std::optional<std::string> LettersWithoutSlot(std::string_view font_name,
                                              std::string_view sheet_name, std::size_t glyph_count,
                                              const std::vector<GlyphBand>& bands) {
  const std::size_t slots = LetterSlots(glyph_count);
  const std::size_t painted = std::min(bands.size(), kLetters);
  if (painted <= slots) return std::nullopt;
  std::string letters;
  for (std::size_t n = slots; n < painted; ++n) {
    if (!letters.empty()) letters += ", ";
    letters +=
        LetterOfBand(n) + " (" + RowsOf(bands[n].Top, std::int64_t{bands[n].Bottom} - 1) + ")";
  }
  return std::string(font_name) + " has " + std::to_string(glyph_count) + " glyphs, room for " +
         std::to_string(slots) + " of the " + std::to_string(kLetters) + " letters; the bands of " +
         std::string(sheet_name) + " for " + letters + " have no glyph and are left out";
}

// Paint below a band's marked rows, which the scan never sees. Paint below
// a band past the letters is of no consequence and not reported.
std::vector<std::string> PaintCutOff(std::string_view sheet_name,
                                     const std::vector<GlyphBand>& bands,
                                     const std::vector<PaintBelowBand>& strays) {
  std::vector<std::string> warnings;
  for (const PaintBelowBand& stray : strays) {
    const auto band = std::find_if(bands.begin(), bands.end(),
                                   [&](const GlyphBand& b) { return b.Top == stray.BandTop; });
    const auto n = static_cast<std::size_t>(band - bands.begin());
    if (band != bands.end() && n >= kLetters) continue;
    const std::string whose =
        band == bands.end() ? "a band without paint" : "the band of the letter " + LetterOfBand(n);
    warnings.push_back(std::string(sheet_name) + ": the paint in " +
                       RowsOf(stray.FirstRow, stray.LastRow) + ", below the marked " +
                       RowsOf(stray.BandTop, std::int64_t{stray.BandBottom} - 1) + " of " + whose +
                       ", is cut off; keep each letter within the rows its white marker spans");
  }
  return warnings;
}

// Every band of the sheet top to bottom, painted or blank: band p (from 0)
// is meant for letter p, but the letters take the painted bands in order.
struct SheetBand {
  std::int32_t Top = 0;
  std::int32_t Bottom = 0;
  bool Painted = false;
};

std::vector<SheetBand> EveryBand(const std::vector<GlyphBand>& bands,
                                 const std::vector<BlankBand>& blanks) {
  std::vector<SheetBand> every;
  every.reserve(bands.size() + blanks.size());
  for (const GlyphBand& band : bands) every.push_back({band.Top, band.Bottom, true});
  for (const BlankBand& blank : blanks) every.push_back({blank.Top, blank.Bottom, false});
  std::sort(every.begin(), every.end(),
            [](const SheetBand& a, const SheetBand& b) { return a.Top < b.Top; });
  return every;
}

// Band p as the translator counts it: from 1, with its rows.
std::string BandName(std::size_t p, const SheetBand& band) {
  return "band " + std::to_string(p + 1) + " (" + RowsOf(band.Top, std::int64_t{band.Bottom} - 1) +
         ")";
}

// Where each of the letters that take a glyph finds its band among every band.
std::vector<std::size_t> LetterPositions(const std::vector<SheetBand>& every, std::size_t slots) {
  std::vector<std::size_t> positions;
  for (std::size_t p = 0; p < every.size() && positions.size() < slots; ++p) {
    if (every[p].Painted) positions.push_back(p);
  }
  return positions;
}

// A blank band among the letters' moves every later letter onto the band
// below its own: ВЫХОД would show as ВЬХОД.
std::optional<std::string> LettersMovedByBlankBands(std::string_view sheet_name,
                                                    const std::vector<SheetBand>& every,
                                                    const std::vector<std::size_t>& positions) {
  if (positions.empty() || positions.back() == positions.size() - 1) return std::nullopt;
  std::string blanks;
  std::size_t blank_count = 0;
  for (std::size_t p = 0; p < positions.back(); ++p) {
    if (every[p].Painted) continue;
    if (!blanks.empty()) blanks += " and ";
    blanks += BandName(p, every[p]);
    if (p < kLetters) blanks += ", meant for " + LetterOfBand(p) + ",";
    ++blank_count;
  }
  std::string moves;
  for (std::size_t j = 0; j < positions.size(); ++j) {
    const std::size_t p = positions[j];
    if (p == j) continue;
    moves +=
        moves.empty() ? LetterOfBand(j) + " is drawn with " : ", " + LetterOfBand(j) + " with ";
    moves += p < kLetters ? "the band of " + LetterOfBand(p) : BandName(p, every[p]);
  }
  return std::string(sheet_name) + ": " + blanks + " " + OneOrMany(blank_count, "is", "are") +
         " blank, and every letter after takes the next painted band: " + moves +
         "; paint a band for every letter";
}

// Whether a band still shows glyph k as the export drew it: the glyph's
// image from column 1, centred in the first `max_height` rows, on the
// atlas's background.
bool ShowsTheExtractedGlyph(const Bitmap& sheet, const SheetBand& band, const Bitmap& atlas,
                            const GlyphRect& glyph, const GlyphRect& origin, Colour background,
                            int max_height) {
  const GlyphRect shown = ShownGlyph(glyph, atlas);
  const Rect area = AtlasRect(shown, origin);
  const int glyph_top = band.Top + (max_height - shown.Height) / 2;
  for (int y = band.Top; y < band.Bottom; ++y) {
    for (int x = 1; x < sheet.Width(); ++x) {
      const int ax = area.left + x - 1;
      const int ay = area.top + y - glyph_top;
      const bool in_glyph = x - 1 < shown.Width && y >= glyph_top && y - glyph_top < shown.Height &&
                            ax >= 0 && ay >= 0 && ax < atlas.Width() && ay < atlas.Height();
      if (sheet.Pixel(x, y) != (in_glyph ? atlas.Pixel(ax, ay) : background)) return false;
    }
  }
  return true;
}

// Bands left as the export drew them become letters all the same.
std::optional<std::string> LettersStillTheFontsGlyphs(
    std::string_view sheet_name, const Bitmap& sheet, const std::vector<SheetBand>& every,
    const std::vector<std::size_t>& positions, const Metrics& metrics, BmpOnDemand& atlas_file) {
  const Bitmap& atlas = atlas_file.Image();
  const int max_height = MeasureGlyphs(metrics, atlas).max_height;
  const Colour background = BottomRightColour(atlas_file);
  const GlyphRect origin = metrics.Record(0);
  std::vector<std::size_t> unpainted;  // letters whose band is as extracted
  for (std::size_t j = 0; j < positions.size(); ++j) {
    const std::size_t p = positions[j];
    if (p >= metrics.Count()) continue;
    const Rect area = AtlasRect(ShownGlyph(metrics.Record(p), atlas), origin);
    const int top = std::clamp(area.top, 0, atlas.Height());
    const int bottom = std::clamp(area.bottom, top, atlas.Height());
    if (top < bottom) atlas_file.Need(top, bottom);
    if (!ShowsTheExtractedGlyph(sheet, every[p], atlas, metrics.Record(p), origin, background,
                                max_height)) {
      continue;
    }
    unpainted.push_back(j);
  }
  if (unpainted.empty()) return std::nullopt;
  // Runs of letters on consecutive bands are named by their ends: an
  // unedited sheet gives "bands 1 to 32 (А to Я)".
  std::string runs;
  for (std::size_t first = 0; first < unpainted.size();) {
    std::size_t last = first;
    while (last + 1 < unpainted.size() && unpainted[last + 1] == unpainted[last] + 1 &&
           positions[unpainted[last + 1]] == positions[unpainted[last]] + 1) {
      ++last;
    }
    const std::size_t j = unpainted[first];
    const std::size_t k = unpainted[last];
    if (!runs.empty()) runs += ", ";
    runs += first == last
                ? "band " + std::to_string(positions[j] + 1) + " (" + LetterOfBand(j) + ")"
                : "bands " + std::to_string(positions[j] + 1) + " to " +
                      std::to_string(positions[k] + 1) + " (" + LetterOfBand(j) + " to " +
                      LetterOfBand(k) + ")";
    first = last + 1;
  }
  const bool one = unpainted.size() == 1;
  return std::string(sheet_name) + ": " + runs +
         (one ? " still holds the font's own glyph" : " still hold the font's own glyphs") +
         " as extracted, which " + (one ? "its letter" : "their letters") +
         " would show; paint each letter over its band";
}

// The rows of the sheet as the scan asks for them. Only the first painted
// bands become glyphs: their rows are kept in the sheet's image. Once the scan
// has found them all (`bands`, filled by the scan, says so), the rest of a
// sheet of thousands of bands is looked at only for what the warnings need,
// and goes through one window of rows, never all in memory at once.
NeedSheetRows SheetRowsForScan(BmpOnDemand& sheet_file, const std::vector<GlyphBand>& bands) {
  return [&sheet_file, &bands](int top, int bottom) {
    if (bands.size() >= kLetters) return sheet_file.PassRows(top, bottom);
    sheet_file.Need(top, bottom);
    return RowWindow{&sheet_file.Image(), 0};
  };
}

}  // namespace

void InsertFont(InsertContext& context) {
  Reporter& report = context.Report;
  const std::string sheet_path = ResolveAgainst(context.WorkDir, context.Lines.front());
  // The sheet is read as it is scanned, each block of rows while in the cache.
  BmpOnDemand sheet_file(sheet_path);
  const Bitmap& sheet = sheet_file.Image();
  std::vector<GlyphBand> bands;
  std::vector<PaintBelowBand> strays;
  std::vector<BlankBand> blanks;
  ScanGlyphSheet(sheet, SheetRowsForScan(sheet_file, bands), bands, strays, &blanks);
  sheet_file.Close();
  context.SourceStream.Close();

  const std::string font_name(FileNamePart(context.SourceFile));
  const std::string old_atlas_path = ChangeExtension(context.SourceFile, ".bmp");
  RefuseMetricsThatAreTheAtlas(context.SourceFile, old_atlas_path, font_name);
  const Metrics metrics(ReadWholeFile(context.SourceFile, kFontMetricsLimit), font_name);
  // The rebuild copies only the kept glyphs from the old atlas: only their
  // rows are read, unless the font is handed over for measuring whole.
  BmpOnDemand old_atlas_file(old_atlas_path);
  const Bitmap& old_atlas = old_atlas_file.Image();
  if (context.Inserted) old_atlas_file.Need(0, old_atlas.Height());
  const std::string atlas_path = ChangeExtension(context.OutputPath, ".bmp");
  if (NameTheSameFile(atlas_path, sheet_path)) {
    throw Error("The new atlas of " + font_name + " would overwrite the glyph sheet " + sheet_path +
                " it is built from; choose another working folder. Nothing was written");
  }

  const std::string sheet_name(FileNamePart(sheet_path));
  std::vector<std::string> lost_paint = PaintCutOff(sheet_name, bands, strays);
  if (auto letters = LettersWithoutSlot(font_name, sheet_name, metrics.Count(), bands)) {
    lost_paint.insert(lost_paint.begin(), std::move(*letters));
  }
  const std::vector<SheetBand> every = EveryBand(bands, blanks);
  const std::vector<std::size_t> positions = LetterPositions(every, LetterSlots(metrics.Count()));
  if (auto unpainted = LettersStillTheFontsGlyphs(sheet_name, sheet, every, positions, metrics,
                                                  old_atlas_file)) {
    lost_paint.insert(lost_paint.begin(), std::move(*unpainted));
  }
  if (auto moved = LettersMovedByBlankBands(sheet_name, every, positions)) {
    lost_paint.insert(lost_paint.begin(), std::move(*moved));
  }

  FontRebuild rebuild(
      report, metrics, old_atlas,
      [&old_atlas_file](int top, int bottom) { old_atlas_file.Need(top, bottom); },
      BottomRightColour(old_atlas_file), sheet, std::move(bands), font_name);
  report.ShowProcessing(context.OutputPath);
  report.SetProgress(0);
  rebuild.Run();
  // The new atlas may replace the old one, which must then not be open.
  rebuild.ReadOldRows();
  old_atlas_file.Close();

  // The atlas is drawn as it is written, never whole in memory beside the old one.
  CheckOutputs(context, {{atlas_path, {}}, {context.OutputPath, rebuild.Records()}});
  if (context.Writes) {
    OutputFile atlas = OutputFile::Create(atlas_path);
    OutputFile records = OutputFile::Create(context.OutputPath);
    rebuild.WriteAtlas(atlas.Stream());
    records.Stream().Write(rebuild.Records().data(), rebuild.Records().size());
    OutputFile::CommitAll({&atlas, &records});
  }
  for (const std::string& warning : rebuild.Warnings()) report.AddWarning(warning);
  for (const std::string& warning : lost_paint) report.AddWarning(warning);
  report.AddJournalLine("Font inserted to " + std::string(FileNamePart(atlas_path)));
  if (context.Inserted) {
    // The new atlas is drawn from the old one before that is handed over.
    Bitmap new_atlas = rebuild.Atlas();
    context.Inserted->fonts.push_back({font_name, metrics.Bytes(), old_atlas_file.TakeImage(),
                                       rebuild.Records(), std::move(new_atlas)});
  }
}

// ---- In memory, for measuring and previewing ---------------------------------

FontFiles ReadFontFiles(const std::string& metrics_path) {
  const std::string name(FileNamePart(metrics_path));
  const std::string atlas_path = ChangeExtension(metrics_path, ".bmp");
  RefuseMetricsThatAreTheAtlas(metrics_path, atlas_path, name);
  std::string bytes = ReadWholeFile(metrics_path, kFontMetricsLimit);
  const Metrics checked(bytes, name);
  return {std::move(bytes), LoadBmp(atlas_path)};
}

FontFiles RebuildFontInMemory(const FontFiles& font, const Bitmap& sheet, std::string font_name) {
  const Metrics metrics(font.Metrics, font_name);
  std::vector<GlyphBand> bands;
  ScanGlyphSheet(sheet, bands);
  NullReporter silent;  // the check and the insertion report
  FontRebuild rebuild(
      silent, metrics, font.Atlas, [](int, int) {}, BottomRightColour(font.Atlas), sheet,
      std::move(bands), std::move(font_name));
  rebuild.Run();
  return {rebuild.Records(), rebuild.Atlas()};
}

}  // namespace eitool

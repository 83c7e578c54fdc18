#include "core/formats/font.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "core/bitmap/bmp_codec.h"
#include "core/formats/glyph_sheet.h"
#include "core/formats/kept_for_measuring.h"
#include "core/platform/byte_reader.h"
#include "core/platform/bytes.h"
#include "core/platform/error.h"
#include "core/platform/file_stream.h"
#include "core/platform/output_file.h"
#include "core/platform/case_lookup.h"
#include "core/platform/codepage.h"
#include "core/platform/paths.h"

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
      throw Error(std::string(name) + " is a BMP image, not a font's metrics file; give the font's "
                  ".tab file, whose atlas lies beside it. Nothing was written");
    }
    if (bytes_.size() < kFontHeaderSize + GlyphRect::kSize) {
      throw Error(std::string(name) + " holds no glyph record: a metrics file needs a " +
                  std::to_string(kFontHeaderSize) + "-byte header and 8 bytes per glyph, and it has " +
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

int Percent(std::size_t done, std::size_t count) { return static_cast<int>(done * 100 / count); }

// A metrics file named *.bmp would be its own atlas.
void RefuseMetricsThatAreTheAtlas(const std::string& metrics_path, const std::string& atlas_path,
                                  std::string_view name) {
  if (NameTheSameFile(metrics_path, atlas_path)) {
    throw Error(std::string(name) + " would be its own atlas; give the font's .tab file, whose "
                "atlas lies beside it. Nothing was written");
  }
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
void DrawBand(Bitmap& sheet, const Bitmap& atlas, const GlyphRect& glyph, const GlyphRect& origin,
              int top, int max_height) {
  sheet.CopyRect(1, top + (max_height - int{glyph.Height}) / 2, atlas, AtlasRect(glyph, origin));
  sheet.DrawVerticalLine(0, top, top + max_height, kWhite);
  sheet.SetPixel(0, top + max_height + 1, kBlack);
}

// One band of the sheet at a time, drawn and handed on.
Bitmap SheetBand(const Bitmap& atlas, int width, int height) {
  Bitmap band;
  band.CopyFormatFrom(atlas);
  band.SetSize(width, height);
  return band;
}

// The sheet is written as it is drawn: a BMP file stores its bottom row
// first, so the bands go from the last glyph's up, a block of about 1 MiB
// at a time, and the sheet is never whole in memory.
void WriteSheet(ExtractOutput& output, const Metrics& metrics, const Bitmap& atlas,
                const SheetGeometry& geometry, Bitmap band, int sheet_height, Reporter& report) {
  output.Write(EncodeBmpHead(band, sheet_height));
  const Colour background = BottomRightColour(atlas);
  const GlyphRect origin = metrics.Record(0);
  const std::size_t count = metrics.Count();
  const std::size_t block_bytes = std::size_t{1} << 20;
  std::string rows;
  for (std::size_t done = 0; done < count; ++done) {
    band.FillRect({0, 0, band.Width(), band.Height()}, background);
    DrawBand(band, atlas, ShownGlyph(metrics.Record(count - 1 - done), atlas), origin, 0,
             geometry.max_height);
    AppendBmpRows(band, rows);
    if (rows.size() >= block_bytes) {
      output.Write(rows);
      rows.clear();
    }
    report.StepProgressTo(Percent(done, count));
  }
  output.Write(rows);
}

}  // namespace

void ExtractFont(ExtractContext& context, const std::string& path) {
  Reporter& report = context.Report;
  const std::string metrics_path = ResolveAgainst(context.WorkDir, path);
  const std::string metrics_name(FileNamePart(path));
  const std::string atlas_path = ChangeExtension(metrics_path, ".bmp");
  RefuseMetricsThatAreTheAtlas(metrics_path, atlas_path, metrics_name);
  const Metrics metrics(ReadWholeFile(metrics_path, kFontMetricsLimit), metrics_name);
  const Bitmap atlas = LoadBmp(atlas_path);

  const std::string wanted_name = ChangeExtension(metrics_name, ".bmp");
  const std::string sheet_path = context.Outputs.Claim(
      context.WorkDir, wanted_name.substr(0, wanted_name.size() - 4), ".bmp");
  const std::string sheet_name(FileNamePart(sheet_path));
  if (NameTheSameFile(sheet_path, atlas_path)) {
    throw Error("The glyph sheet " + sheet_path + " would overwrite the atlas of " + metrics_name +
                "; choose a working folder other than the font's own. Nothing was written");
  }

  const std::unique_ptr<ExtractOutput> output = context.Outputs.Create(sheet_path);
  if (!output->WantsBytes()) return;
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
  WriteSheet(*output, metrics, atlas, geometry, SheetBand(atlas, sheet_width, band_height),
             static_cast<int>(sheet_height), report);
  output->Commit();
  context.Written.push_back(sheet_path);
  // "extacted." as the journal has always spelt it: scripts read the journal.
  report.AddResult("Font from " + sheet_name + " extacted.");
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
  Rect area;              // the image in `source`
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

class FontRebuild {
 public:
  FontRebuild(Reporter& report, const Metrics& metrics, const Bitmap& old_atlas, const Bitmap& sheet,
              std::vector<GlyphBand> bands, std::string font_name)
      : report_(report),
        metrics_(metrics),
        old_atlas_(old_atlas),
        sheet_(sheet),
        bands_(std::move(bands)),
        font_name_(std::move(font_name)),
        origin_(metrics.Record(0)) {
    atlas_.CopyFormatFrom(old_atlas);
    atlas_.SetSize(old_atlas.Width(), old_atlas.Height());
    atlas_.FillRect({0, 0, atlas_.Width(), atlas_.Height()}, BottomRightColour(old_atlas));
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

  const Bitmap& Atlas() const { return atlas_; }
  Bitmap TakeAtlas() { return std::move(atlas_); }
  const std::string& Records() const { return records_; }
  /// Journal warnings, for once the new font is written.
  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  void KeepGlyph(std::size_t i) {
    const Rect area = AtlasRect(metrics_.Record(i), origin_);
    atlas_.CopyRect(area.left, area.top, old_atlas_, area);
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

  void PackGlyph(std::size_t i, const PackedImage& image) {
    const std::int64_t last_column_offset = image.columns - 1;
    if (static_cast<std::uint32_t>(last_column_offset + packing_.cx) >=
        static_cast<std::uint32_t>(atlas_.Width())) {
      packing_.cx = 0;
      packing_.cy = packing_.lowest_free_row;
    }
    const std::int64_t left = packing_.cx;
    const std::int64_t top = packing_.cy;
    const std::int64_t right = left + last_column_offset;
    const std::int64_t bottom = top + image.rows - 1;
    if (top < 0 || bottom >= atlas_.Height()) RefuseOutsideAtlas(i, top, bottom);

    atlas_.CopyRect(static_cast<int>(left), static_cast<int>(top), *image.source, image.area);
    GlyphRect record{static_cast<std::uint16_t>(origin_.X + left),
                     static_cast<std::uint16_t>(origin_.Y + top),
                     static_cast<std::uint16_t>(image.columns), static_cast<std::uint16_t>(image.rows)};
    unsigned char bytes[GlyphRect::kSize];
    record.Store(bytes);
    records_.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    packing_.MovePast(top, right, bottom);
  }

  // Packing only moves down, so a glyph above the atlas follows a kept glyph
  // that lies above it: only its own metrics can be mended.
  [[noreturn]] void RefuseOutsideAtlas(std::size_t i, std::int64_t top, std::int64_t bottom) const {
    const std::string remedy = top < 0 ? "the glyph before it lies above the atlas's first row"
                                       : "make the new glyphs smaller";
    throw Error(font_name_ + ": the glyph for code " + std::to_string(i + 33) +
                " would be packed at rows " + std::to_string(top) + " to " + std::to_string(bottom) +
                ", outside the atlas's " + std::to_string(atlas_.Height()) + " rows; " + remedy +
                ". Nothing was written");
  }

  Reporter& report_;
  const Metrics& metrics_;
  const Bitmap& old_atlas_;
  const Bitmap& sheet_;
  const std::vector<GlyphBand> bands_;
  const std::string font_name_;
  const GlyphRect origin_;
  Bitmap atlas_;
  std::string records_;
  std::vector<std::string> warnings_;
  Packing packing_;
};

// ---- What the rebuild cannot take from the sheet --------------------------------

constexpr std::size_t kLetters = kFirstClearedGlyph - kFirstNewGlyph;

// The Cyrillic capital that painted band n stands for (А for the first).
std::string LetterOfBand(std::size_t n) {
  return Cp1251ToUtf8(std::string(1, static_cast<char>(0xC0 + n)));
}

std::string RowsOf(std::int64_t first, std::int64_t last) {
  return "rows " + std::to_string(first) + " to " + std::to_string(last);
}

// Bands with paint that the font has no glyph for: a font of fewer than 98
// glyphs takes only the first of the 32 letters.
std::optional<std::string> LettersWithoutSlot(std::string_view font_name, std::string_view sheet_name,
                                              std::size_t glyph_count,
                                              const std::vector<GlyphBand>& bands) {
  const std::size_t slots =
      glyph_count > kFirstNewGlyph ? std::min(glyph_count - kFirstNewGlyph, kLetters) : 0;
  const std::size_t painted = std::min(bands.size(), kLetters);
  if (painted <= slots) return std::nullopt;
  std::string letters;
  for (std::size_t n = slots; n < painted; ++n) {
    if (!letters.empty()) letters += ", ";
    letters += LetterOfBand(n) + " (" + RowsOf(bands[n].Top, std::int64_t{bands[n].Bottom} - 1) + ")";
  }
  return std::string(font_name) + " has " + std::to_string(glyph_count) + " glyphs, room for " +
         std::to_string(slots) + " of the " + std::to_string(kLetters) + " letters; the bands of " +
         std::string(sheet_name) + " for " + letters + " have no glyph and are left out";
}

// Paint below a band's marked rows, which the scan never sees. Paint below
// a band past the letters is of no consequence and not reported.
std::vector<std::string> PaintCutOff(std::string_view sheet_name, const std::vector<GlyphBand>& bands,
                                     const std::vector<PaintBelowBand>& strays) {
  std::vector<std::string> warnings;
  for (const PaintBelowBand& stray : strays) {
    const auto band = std::find_if(bands.begin(), bands.end(),
                                   [&](const GlyphBand& b) { return b.Top == stray.BandTop; });
    const auto n = static_cast<std::size_t>(band - bands.begin());
    if (band != bands.end() && n >= kLetters) continue;
    const std::string whose = band == bands.end() ? "a band without paint"
                                                  : "the band of the letter " + LetterOfBand(n);
    warnings.push_back(std::string(sheet_name) + ": the paint in " +
                       RowsOf(stray.FirstRow, stray.LastRow) + ", below the marked " +
                       RowsOf(stray.BandTop, std::int64_t{stray.BandBottom} - 1) + " of " + whose +
                       ", is cut off; keep each letter within the rows its white marker spans");
  }
  return warnings;
}

}  // namespace

void InsertFont(InsertContext& context) {
  Reporter& report = context.Report;
  const std::string sheet_path = ResolveAgainst(context.WorkDir, context.Lines.front());
  const Bitmap sheet = LoadBmp(sheet_path);
  std::vector<GlyphBand> bands;
  ScanGlyphSheet(sheet, bands);
  context.SourceStream.Close();

  const std::string font_name(FileNamePart(context.SourceFile));
  const std::string old_atlas_path = ChangeExtension(context.SourceFile, ".bmp");
  RefuseMetricsThatAreTheAtlas(context.SourceFile, old_atlas_path, font_name);
  const Metrics metrics(ReadWholeFile(context.SourceFile, kFontMetricsLimit), font_name);
  Bitmap old_atlas = LoadBmp(old_atlas_path);
  const std::string atlas_path = ChangeExtension(context.OutputPath, ".bmp");
  if (NameTheSameFile(atlas_path, sheet_path)) {
    throw Error("The new atlas of " + font_name + " would overwrite the glyph sheet " + sheet_path +
                " it is built from; choose another working folder. Nothing was written");
  }

  const std::string sheet_name(FileNamePart(sheet_path));
  std::vector<std::string> lost_paint = PaintCutOff(sheet_name, bands, FindPaintBelowBands(sheet));
  if (auto letters = LettersWithoutSlot(font_name, sheet_name, metrics.Count(), bands)) {
    lost_paint.insert(lost_paint.begin(), std::move(*letters));
  }

  FontRebuild rebuild(report, metrics, old_atlas, sheet, std::move(bands), font_name);
  report.ShowProcessing(context.OutputPath);
  report.SetProgress(0);
  rebuild.Run();

  // The atlas is written as it is encoded, never whole in memory a second time.
  CheckOutputs(context, {{atlas_path, {}}, {context.OutputPath, rebuild.Records()}});
  if (context.Writes) {
    OutputFile atlas = OutputFile::Create(atlas_path);
    OutputFile records = OutputFile::Create(context.OutputPath);
    WriteBmp(rebuild.Atlas(), atlas.Stream());
    records.Stream().Write(rebuild.Records().data(), rebuild.Records().size());
    OutputFile::CommitAll({&atlas, &records});
  }
  for (const std::string& warning : rebuild.Warnings()) report.AddWarning(warning);
  for (const std::string& warning : lost_paint) report.AddWarning(warning);
  report.AddResult("Font inserted to " + std::string(FileNamePart(atlas_path)));
  if (context.Kept) {
    context.Kept->Fonts.push_back({font_name, {metrics.Bytes(), std::move(old_atlas)},
                                   {rebuild.Records(), rebuild.TakeAtlas()}});
  }
}

// ---- In memory, for measuring and previewing ---------------------------------

namespace {

// The rebuild in memory reports nothing: the check and the insertion do.
class SilentReporter : public Reporter {
 public:
  void SetStatus(std::string_view) override {}
  void SetProgress(int) override {}
  void StepProgressTo(int) override {}
  void AddResult(std::string_view) override {}
};

}  // namespace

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
  SilentReporter silent;
  FontRebuild rebuild(silent, metrics, font.Atlas, sheet, std::move(bands), std::move(font_name));
  rebuild.Run();
  return {rebuild.Records(), rebuild.Atlas()};
}

}  // namespace eitool

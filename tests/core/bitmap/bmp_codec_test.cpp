#include "core/bitmap/bmp_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/bytes.h"
#include "core/platform/error.h"
#include "support/test_support.h"

namespace eitool {
namespace {

using test::Bytes;
using test::U16;
using test::U32;

// The fields of a hand-made BMP file; the builder works out the offsets.
struct BmpFields {
  std::int32_t width = 4;
  std::int32_t height = 2;
  std::uint16_t bits = 8;
  std::uint32_t compression = 0;
  std::uint32_t colours_used = 0;
  std::uint32_t header_size = 40;
  std::string header_tail;   // bytes 40 on of a longer header (masks of versions 4, 5)
  std::string after_header;  // masks of a version 3 header, then the palette
  std::string pixels;
};

std::string BuildBmp(const BmpFields& f) {
  std::string header = U32(f.header_size) + U32(static_cast<std::uint32_t>(f.width)) +
                       U32(static_cast<std::uint32_t>(f.height)) + U16(1) + U16(f.bits) +
                       U32(f.compression) + U32(0) + U32(2835) + U32(2835) + U32(f.colours_used) +
                       U32(0) + f.header_tail;
  header.resize(f.header_size, '\0');
  const std::size_t offset = 14 + header.size() + f.after_header.size();
  return "BM" + U32(static_cast<std::uint32_t>(offset + f.pixels.size())) + U32(0) +
         U32(static_cast<std::uint32_t>(offset)) + header + f.after_header + f.pixels;
}

std::string Patch32(std::string file, std::size_t offset, std::uint32_t value) {
  return file.replace(offset, 4, U32(value));
}

// Byte offsets of header fields in a file with a 40-byte header.
constexpr std::size_t kPixelOffsetAt = 10;
constexpr std::size_t kHeaderSizeAt = 14;
constexpr std::size_t kWidthAt = 18;
constexpr std::size_t kHeightAt = 22;
constexpr std::size_t kBitsAt = 28;
constexpr std::size_t kCompressionAt = 30;
constexpr std::size_t kColoursUsedAt = 46;

// A valid 3 x 2 8-bit file with a two-entry palette.
std::string SmallPalettedFile() {
  BmpFields f;
  f.width = 3;
  f.colours_used = 2;
  f.after_header = Bytes({0, 0, 0, 0, 255, 255, 255, 0});
  f.pixels = Bytes({0, 1, 0, 0, 1, 0, 1, 0});
  return BuildBmp(f);
}

// A 4 x 2 RLE file (8- or 4-bit) with the given stream.
std::string RleFile(std::uint16_t bits, const std::string& stream) {
  BmpFields f;
  f.bits = bits;
  f.compression = bits == 8 ? 1 : 2;
  f.colours_used = 2;
  f.after_header = Bytes({0, 0, 0, 0, 255, 255, 255, 0});
  f.pixels = stream;
  return BuildBmp(f);
}

std::vector<std::uint32_t> StoredValues(const Bitmap& bitmap) {
  std::vector<std::uint32_t> values;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) values.push_back(bitmap.StoredValue(x, y));
  }
  return values;
}

// ---- Saving and loading again ----------------------------------------------------

struct FormatCase {
  PixelFormat format;
  std::size_t palette_size;  // entries; fewer than the format holds tests the count field
};

const FormatCase kSavedFormats[] = {
    {PixelFormat::kIndexed1, 2}, {PixelFormat::kIndexed1, 1},   {PixelFormat::kIndexed4, 16},
    {PixelFormat::kIndexed4, 5}, {PixelFormat::kIndexed8, 256}, {PixelFormat::kIndexed8, 200},
    {PixelFormat::kRgb555, 0},   {PixelFormat::kRgb565, 0},     {PixelFormat::kRgb24, 0},
    {PixelFormat::kRgb32, 0},
};

Bitmap SampleBitmap(const FormatCase& c, int width, int height) {
  Bitmap bitmap(width, height, c.format);
  if (IsPaletted(c.format)) {
    std::vector<Colour> palette;
    for (std::size_t i = 0; i < c.palette_size; ++i) {
      palette.push_back(static_cast<Colour>(i * 0x010305 + 0x402010) & 0xFFFFFF);
    }
    bitmap.SetPalette(palette);
  }
  std::uint32_t variant = 0x9E3779B9u * static_cast<std::uint32_t>(width);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      variant = variant * 1664525u + 1013904223u;
      const std::uint32_t value = variant ^ variant >> 16;
      bitmap.SetStoredValue(x, y, IsPaletted(c.format) ? value % c.palette_size : value);
    }
  }
  return bitmap;
}

// Widths 1 to 33 give every row padding of every format, the 1-bit one included.
TEST(BmpRoundTripTest, SavedBitmapLoadsWithTheSameFormatPaletteAndPixels) {
  for (const FormatCase& c : kSavedFormats) {
    for (int width = 1; width <= 33; ++width) {
      const Bitmap original = SampleBitmap(c, width, 3);
      const Bitmap loaded = DecodeBmp(EncodeBmp(original));
      const std::string where =
          std::to_string(BitsPerPixel(c.format)) + "-bit, width " + std::to_string(width);
      ASSERT_EQ(loaded.Format(), original.Format()) << where;
      ASSERT_EQ(loaded.Width(), width) << where;
      ASSERT_EQ(loaded.Height(), 3) << where;
      EXPECT_EQ(loaded.Palette(), original.Palette()) << where;
      EXPECT_EQ(StoredValues(loaded), StoredValues(original)) << where;
    }
  }
}

// Other programs read what we save: a plain 40-byte header, uncompressed,
// with bit-field masks only where BI_RGB cannot say 5-6-5.
TEST(BmpRoundTripTest, SavesAFortyByteHeaderAndTheFormatsOwnFields) {
  const struct {
    PixelFormat format;
    std::size_t palette_size;
    std::uint32_t compression;
    std::string masks;
  } cases[] = {
      {PixelFormat::kIndexed4, 5, 0, ""},
      {PixelFormat::kIndexed8, 256, 0, ""},
      {PixelFormat::kRgb555, 0, 0, ""},
      {PixelFormat::kRgb565, 0, 3, U32(0xF800) + U32(0x07E0) + U32(0x001F)},
      {PixelFormat::kRgb32, 0, 0, ""},
  };
  for (const auto& c : cases) {
    const Bitmap bitmap = SampleBitmap({c.format, c.palette_size}, 5, 2);
    const std::string file = EncodeBmp(bitmap);
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    const std::size_t pixel_offset = 54 + c.masks.size() + c.palette_size * 4;
    const std::string where = std::to_string(BitsPerPixel(c.format)) + "-bit";
    EXPECT_EQ(file.substr(0, 2), "BM") << where;
    EXPECT_EQ(ReadU32LE(bytes + 2), file.size()) << where;
    EXPECT_EQ(ReadU32LE(bytes + kPixelOffsetAt), pixel_offset) << where;
    EXPECT_EQ(ReadU32LE(bytes + kHeaderSizeAt), 40u) << where;
    EXPECT_EQ(ReadU16LE(bytes + kBitsAt), BitsPerPixel(c.format)) << where;
    EXPECT_EQ(ReadU32LE(bytes + kCompressionAt), c.compression) << where;
    EXPECT_EQ(ReadU32LE(bytes + kColoursUsedAt), c.palette_size) << where;
    EXPECT_EQ(file.substr(54, c.masks.size()), c.masks) << where;
    EXPECT_EQ(file.size(), pixel_offset + bitmap.Stride() * 2) << where;
  }
}

// A bitmap with no pixels has rows without storage; saving it must still
// give a well-formed header (the sanitizer build catches a copy from nowhere).
TEST(BmpRoundTripTest, EmptyBitmapsSaveAsAHeaderWithoutPixels) {
  struct Case {
    int width;
    int height;
    PixelFormat format;
    std::size_t palette_bytes;
  };
  const std::vector<Case> cases = {
      {0, 0, PixelFormat::kRgb24, 0},   {0, 3, PixelFormat::kRgb24, 0},
      {3, 0, PixelFormat::kRgb32, 0},   {0, 2, PixelFormat::kIndexed8, 256 * 4},
      {0, 2, PixelFormat::kRgb565, 12},
  };
  for (const Case& c : cases) {
    const std::string file = EncodeBmp(Bitmap(c.width, c.height, c.format));
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    const std::string where = std::to_string(c.width) + " x " + std::to_string(c.height);
    ASSERT_EQ(file.size(), 54 + c.palette_bytes) << where;
    EXPECT_EQ(ReadU32LE(bytes + kWidthAt), static_cast<std::uint32_t>(c.width)) << where;
    EXPECT_EQ(ReadU32LE(bytes + kHeightAt), static_cast<std::uint32_t>(c.height)) << where;
  }
}

TEST(BmpFileTest, SaveThenLoadThroughAFile) {
  test::TempDir dir;
  const Bitmap original = SampleBitmap({PixelFormat::kIndexed8, 7}, 5, 4);
  const std::string path = dir / "sheet.bmp";
  dir.Write("sheet.bmp", "old contents");
  SaveBmp(original, path);
  const Bitmap loaded = LoadBmp(path);
  EXPECT_EQ(loaded.Palette(), original.Palette());
  EXPECT_EQ(StoredValues(loaded), StoredValues(original));
}

TEST(BmpFileTest, LoadAndSaveFailuresNameThePath) {
  test::TempDir dir;
  const std::string missing = dir / "missing.bmp";
  EXPECT_EQ(test::MessageOf([&] { LoadBmp(missing); }), "Cannot open file " + missing);

  const std::string broken = dir.Write("broken.bmp", "BM");
  EXPECT_EQ(test::MessageOf([&] {
              LoadBmp(broken);
            }).rfind("Bitmap image " + broken + " is not valid: ", 0),
            0u);

  const std::string unwritable = dir / "no folder/out.bmp";
  EXPECT_EQ(test::MessageOf([&] { SaveBmp(Bitmap(1, 1, PixelFormat::kRgb24), unwritable); }),
            "Cannot create file " + unwritable);
}

// A file's rows go from the file into the bitmap a block at a time: every
// format, bottom-up and top-down, rows of every padding and more rows than
// one block holds load as the whole-file decoder reads them.
TEST(BmpFileTest, LoadingRowsFromTheFileGivesWhatDecodingTheWholeFileGives) {
  test::TempDir dir;
  const std::string path = dir / "image.bmp";
  const std::pair<int, int> sizes[] = {{1, 3}, {7, 5}, {33, 2}, {1024, 400}};
  for (const FormatCase& c : kSavedFormats) {
    for (const auto& [width, height] : sizes) {
      const std::string bottom_up = EncodeBmp(SampleBitmap(c, width, height));
      const std::string top_down =
          Patch32(bottom_up, kHeightAt, static_cast<std::uint32_t>(-height));
      for (const bool is_top_down : {false, true}) {
        const std::string& file = is_top_down ? top_down : bottom_up;
        SCOPED_TRACE(std::to_string(BitsPerPixel(c.format)) + "-bit, " + std::to_string(width) +
                     " x " + std::to_string(height) + (is_top_down ? ", top-down" : ""));
        dir.Write("image.bmp", file);
        const Bitmap decoded = DecodeBmp(file);
        const Bitmap loaded = LoadBmp(path);
        ASSERT_EQ(loaded.Format(), decoded.Format());
        ASSERT_EQ(loaded.Width(), decoded.Width());
        ASSERT_EQ(loaded.Height(), decoded.Height());
        EXPECT_EQ(loaded.Palette(), decoded.Palette());
        EXPECT_EQ(StoredValues(loaded), StoredValues(decoded));
      }
    }
  }
}

// The bits past a row's last pixel are the writer's leftovers: loaded from
// a file, whole or a block at a time, from the bytes or on demand, bottom-up
// or top-down, they are cleared, so a saved copy pads its rows with zeros.
TEST(BmpFileTest, LeftoverBitsPastEachRowAreNotKept) {
  test::TempDir dir;
  const std::string path = dir / "image.bmp";
  for (const FormatCase& c : kSavedFormats) {
    for (const auto& [width, height] : {std::pair{7, 5}, std::pair{13, 3}, std::pair{1025, 1100}}) {
      const Bitmap original = SampleBitmap(c, width, height);
      const std::string clean = EncodeBmp(original);
      std::string dirty = clean;
      const std::size_t offset =
          ReadU32LE(reinterpret_cast<const unsigned char*>(clean.data()) + kPixelOffsetAt);
      const std::size_t used_bits = static_cast<std::size_t>(width) * BitsPerPixel(c.format);
      if (used_bits == original.Stride() * 8) continue;  // rows without padding
      for (int row = 0; row < height; ++row) {
        for (std::size_t bit = used_bits; bit < original.Stride() * 8; ++bit) {
          dirty[offset + static_cast<std::size_t>(row) * original.Stride() + bit / 8] |=
              static_cast<char>(0x80 >> bit % 8);
        }
      }
      // The same rows read top-down show the image upside down, saved bottom-up.
      const std::string top_down = Patch32(dirty, kHeightAt, static_cast<std::uint32_t>(-height));
      const std::string flipped =
          EncodeBmp(DecodeBmp(Patch32(clean, kHeightAt, static_cast<std::uint32_t>(-height))));
      for (const bool is_top_down : {false, true}) {
        SCOPED_TRACE(std::to_string(BitsPerPixel(c.format)) + "-bit, " + std::to_string(width) +
                     " x " + std::to_string(height) + (is_top_down ? ", top-down" : ""));
        const std::string& file = is_top_down ? top_down : dirty;
        const std::string& expected = is_top_down ? flipped : clean;
        dir.Write("image.bmp", file);
        EXPECT_TRUE(EncodeBmp(DecodeBmp(file)) == expected);
        EXPECT_TRUE(EncodeBmp(LoadBmp(path)) == expected);
        BmpOnDemand on_demand(path);
        const RowWindow passed = on_demand.PassRows(0, height);
        EXPECT_TRUE(EncodeBmp(*passed.Rows) == expected);
        on_demand.Need(0, height);
        EXPECT_TRUE(EncodeBmp(on_demand.Image()) == expected);
      }
    }
  }
}

// Rows read on demand are the file's rows wherever they lie among the
// blocks: single rows, ranges across a block's edge, ranges reaching past
// the bitmap (cut to it); rows asked for twice are read once and stay.
// A file that cannot be read in blocks (RLE) is read whole at once.
TEST(BmpFileTest, RowsReadOnDemandAreTheFilesRows) {
  test::TempDir dir;
  const std::string path = dir / "image.bmp";
  const std::pair<int, int> asked[] = {{700, 701}, {-10, 2}, {1090, 1200}, {150, 260}, {0, 1100}};
  for (const FormatCase& c : kSavedFormats) {
    SCOPED_TRACE(BitsPerPixel(c.format));
    const Bitmap original = SampleBitmap(c, 1025, 1100);
    dir.Write("image.bmp", EncodeBmp(original));
    BmpOnDemand on_demand(path);
    const Bitmap& image = on_demand.Image();
    ASSERT_EQ(image.Width(), 1025);
    ASSERT_EQ(image.Height(), 1100);
    EXPECT_EQ(image.Format(), original.Format());
    EXPECT_EQ(image.Palette(), original.Palette());
    for (const auto& [top, bottom] : asked) {
      on_demand.Need(top, bottom);
      for (int y = std::max(top, 0); y < std::min(bottom, 1100); ++y) {
        for (int x = 0; x < 1025; ++x) {
          ASSERT_EQ(image.StoredValue(x, y), original.StoredValue(x, y)) << x << "," << y;
        }
      }
    }
    on_demand.Close();
    EXPECT_EQ(StoredValues(image), StoredValues(original));
  }

  dir.Write("image.bmp", RleFile(8, Bytes({4, 1, 0, 0, 2, 1, 2, 0, 0, 1})));
  BmpOnDemand rle(path);
  EXPECT_EQ(StoredValues(rle.Image()),
            StoredValues(DecodeBmp(RleFile(8, Bytes({4, 1, 0, 0, 2, 1, 2, 0, 0, 1})))));
  for (const RowWindow passed : {rle.PassRows(1, 2), rle.RowsGoingUp(1, 2)}) {
    EXPECT_EQ(passed.Rows, &rle.Image());
    EXPECT_EQ(passed.Top, 0);
  }
}

// Rows passed through a window are the file's rows at their place in it,
// across blocks and cut to the bitmap, whether read anew for each ask or
// kept while later asks going up fall inside them.
void ExpectRowsOfWindow(const RowWindow& passed, const Bitmap& original, int top, int bottom) {
  for (int y = std::max(top, 0); y < std::min(bottom, original.Height()); ++y) {
    for (int x = 0; x < original.Width(); ++x) {
      ASSERT_EQ(passed.Rows->StoredValue(x, y - passed.Top), original.StoredValue(x, y))
          << x << "," << y;
    }
  }
}

TEST(BmpFileTest, RowsPassedThroughAWindowAreTheFilesRows) {
  test::TempDir dir;
  const std::string path = dir / "image.bmp";
  const std::pair<int, int> asked[] = {{700, 701}, {-10, 2}, {1090, 1200}, {150, 260}, {40, 150}};
  for (const FormatCase& c : kSavedFormats) {
    SCOPED_TRACE(BitsPerPixel(c.format));
    const Bitmap original = SampleBitmap(c, 1025, 1100);
    dir.Write("image.bmp", EncodeBmp(original));
    BmpOnDemand on_demand(path);
    for (const auto& [top, bottom] : asked) {
      const RowWindow passed = on_demand.PassRows(top, bottom);
      ASSERT_NE(passed.Rows, &on_demand.Image());
      EXPECT_EQ(passed.Top, std::max(top, 0));
      EXPECT_EQ(passed.Rows->Height(), std::min(bottom, 1100) - std::max(top, 0));
      EXPECT_EQ(passed.Rows->Palette(), original.Palette());
      ExpectRowsOfWindow(passed, original, top, bottom);
    }
    // Going up in steps of a glyph's rows, each step inside a window or a
    // new one; a window taller than a block where the rows asked are.
    for (int bottom = 1100; bottom > 0; bottom -= 37) {
      ExpectRowsOfWindow(on_demand.RowsGoingUp(bottom - 40, bottom), original, bottom - 40, bottom);
    }
    ExpectRowsOfWindow(on_demand.RowsGoingUp(0, 1100), original, 0, 1100);
  }
}

// Asks that jump about would read the file again and again: once windows
// have read its rows twice, every row is read once into the image, which
// answers from then on.
TEST(BmpFileTest, RowsGoingUpThatJumpAboutEndUpInTheImage) {
  test::TempDir dir;
  const std::string path = dir / "image.bmp";
  const Bitmap original = SampleBitmap(kSavedFormats[8], 1025, 4100);  // 24-bit: 12 blocks of rows
  dir.Write("image.bmp", EncodeBmp(original));
  BmpOnDemand on_demand(path);
  bool in_image = false;
  for (int ask = 0; ask < 40 && !in_image; ++ask) {
    const int top = ask % 2 == 0 ? 4090 - ask * 7 : ask * 7;  // the bottom, then the top, ...
    const RowWindow passed = on_demand.RowsGoingUp(top, top + 10);
    ExpectRowsOfWindow(passed, original, top, top + 10);
    in_image = passed.Rows == &on_demand.Image();
  }
  EXPECT_TRUE(in_image);
  EXPECT_EQ(StoredValues(on_demand.Image()), StoredValues(original));
}

// A header that asks for a few pixels followed by gigabytes (a sparse file)
// is refused from its header, before the rest is read; a file a little
// longer than its pixels (a profile, a writer's leftovers) still loads.
TEST(BmpFileTest, AFileFarLargerThanItsHeaderAsksForIsRefusedUnread) {
  test::TempDir dir;
  const std::string bytes = EncodeBmp(SampleBitmap({PixelFormat::kRgb24, 0}, 5, 4));
  const std::string padded = dir.Write("padded.bmp", bytes + std::string(4096, '\0'));
  EXPECT_EQ(LoadBmp(padded).Width(), 5);

  const struct {
    const char* what;
    std::string head;
    std::uint64_t size;
  } cases[] = {
      {"uncompressed", bytes, std::uint64_t{3} << 30},
      {"RLE", RleFile(8, Bytes({0x00, 0x01})), std::uint64_t{64} << 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Write("huge.bmp", c.head);
    std::filesystem::resize_file(path, c.size);
    const std::string message = test::MessageOf([&] { LoadBmp(path); });
    const std::string start =
        path + " holds " + std::to_string(c.size) +
        " bytes, more than any BMP file of its width and height has (at most ";
    EXPECT_EQ(message.rfind(start, 0), 0u) << message;
  }
}

// ---- Decoding what the suite does not show ----------------------------------------

TEST(BmpDecodeTest, Rle8RunsLiteralsDeltasAndLineEnds) {
  const std::string stream = Bytes({
      0x03, 0x05, 0x00, 0x00,                          // bottom row: three 5s, end of line
      0x00, 0x02, 0x02, 0x00, 0x02, 0x07, 0x00, 0x00,  // skip two, two 7s, end of line
      0x00, 0x03, 0x01, 0x02, 0x03, 0x00,              // literal 1 2 3, padded
      0x00, 0x01,                                      // end of bitmap
  });
  BmpFields f;
  f.width = 4;
  f.height = 3;
  f.compression = 1;
  f.colours_used = 8;
  f.after_header = std::string(32, '\0');
  f.pixels = stream;
  const Bitmap bitmap = DecodeBmp(BuildBmp(f));
  EXPECT_EQ(bitmap.Format(), PixelFormat::kIndexed8);
  EXPECT_EQ(StoredValues(bitmap), (std::vector<std::uint32_t>{1, 2, 3, 0, 0, 0, 7, 7, 5, 5, 5, 0}));

  // Saved uncompressed, and loads back the same.
  const std::string saved = EncodeBmp(bitmap);
  EXPECT_EQ(ReadU32LE(reinterpret_cast<const unsigned char*>(saved.data()) + kCompressionAt), 0u);
  EXPECT_EQ(StoredValues(DecodeBmp(saved)), StoredValues(bitmap));
}

TEST(BmpDecodeTest, Rle4RunsAlternateNibblesAndLiteralsArePadded) {
  const std::string stream = Bytes({
      0x05, 0x12, 0x00, 0x00,              // bottom row: 1 2 1 2 1, end of line
      0x00, 0x05, 0x34, 0x56, 0x70, 0x00,  // literal of 5 nibbles in 3 bytes, padded to 4
      0x00, 0x01,                          // end of bitmap
  });
  BmpFields f;
  f.width = 5;
  f.height = 2;
  f.bits = 4;
  f.compression = 2;
  f.after_header = std::string(64, '\0');
  f.pixels = stream;
  const Bitmap bitmap = DecodeBmp(BuildBmp(f));
  EXPECT_EQ(bitmap.Format(), PixelFormat::kIndexed4);
  EXPECT_EQ(StoredValues(bitmap), (std::vector<std::uint32_t>{3, 4, 5, 6, 7, 1, 2, 1, 2, 1}));
}

// Some writers (ImageMagick's BMP3 among them) let a row's last run pass
// the row's end; other readers cut it there, and so does ours.
TEST(BmpDecodeTest, AnRleRunPastTheRowsEndIsCutThere) {
  const struct {
    const char* what;
    std::string file;
    std::vector<std::uint32_t> values;  // top row first
  } cases[] = {
      {"RLE8 run",
       RleFile(8, Bytes({0x05, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x01})),
       {0, 0, 0, 0, 1, 1, 1, 1}},
      {"RLE4 run",
       RleFile(4, Bytes({0x05, 0x12, 0x00, 0x00, 0x04, 0x00, 0x00, 0x01})),
       {0, 0, 0, 0, 1, 2, 1, 2}},
      {"RLE8 literal",
       RleFile(8, Bytes({0x00, 0x05, 1, 0, 1, 0, 1, 0, 0x00, 0x00, 0x04, 0x01, 0x00, 0x01})),
       {1, 1, 1, 1, 1, 0, 1, 0}},
      {"runs after the cut wait for the line end",
       RleFile(8, Bytes({0x04, 0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x01, 0x00, 0x01})),
       {0, 0, 1, 1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(StoredValues(DecodeBmp(c.file)), c.values);
  }
}

TEST(BmpDecodeTest, OtherBitFieldsAreScaledToEightBitChannels) {
  BmpFields rgb444;  // 4 bits a channel, masks after a version 3 header
  rgb444.width = 2;
  rgb444.height = 1;
  rgb444.bits = 16;
  rgb444.compression = 3;
  rgb444.after_header = U32(0x0F00) + U32(0x00F0) + U32(0x000F);
  rgb444.pixels = U16(0x0F80) + U16(0x0123);

  BmpFields rgbx;  // red in the low byte, masks inside a version 4 header
  rgbx.width = 1;
  rgbx.height = 1;
  rgbx.bits = 32;
  rgbx.compression = 3;
  rgbx.header_size = 108;
  rgbx.header_tail = U32(0x000000FF) + U32(0x0000FF00) + U32(0x00FF0000);
  rgbx.pixels = Bytes({0x11, 0x22, 0x33, 0x00});

  const Bitmap scaled = DecodeBmp(BuildBmp(rgb444));
  EXPECT_EQ(scaled.Format(), PixelFormat::kRgb24);
  EXPECT_EQ(scaled.Pixel(0, 0), Rgb(255, 136, 0));
  EXPECT_EQ(scaled.Pixel(1, 0), Rgb(17, 34, 51));
  const Bitmap swapped = DecodeBmp(BuildBmp(rgbx));
  EXPECT_EQ(swapped.Format(), PixelFormat::kRgb32);
  EXPECT_EQ(swapped.Pixel(0, 0), Rgb(0x11, 0x22, 0x33));
}

// ---- Damaged files ------------------------------------------------------------------

struct DamagedCase {
  const char* name;
  std::string file;
  const char* problem;
};

std::string Truncated(std::size_t size) { return SmallPalettedFile().substr(0, size); }

std::string WithHeaderField(std::size_t at, std::uint32_t value) {
  return Patch32(SmallPalettedFile(), at, value);
}

std::string WithSize(std::int32_t width, std::int32_t height) {
  return Patch32(WithHeaderField(kWidthAt, static_cast<std::uint32_t>(width)), kHeightAt,
                 static_cast<std::uint32_t>(height));
}

std::string WithMasksCutOff() {
  BmpFields f;
  f.bits = 16;
  f.compression = 3;
  return BuildBmp(f).substr(0, 60);
}

// A 24-bit file with one row of padding bytes and no pixels: 0 pixels wide,
// 2^31 - 1 rows. Its pixel count is 0, so only a check of each side stops
// the decoder from walking two billion empty rows.
std::string ZeroWidthFile() {
  BmpFields f;
  f.width = 0;
  f.height = INT32_MAX;
  f.bits = 24;
  f.pixels = std::string(4, '\0');
  return BuildBmp(f);
}

std::vector<DamagedCase> DamagedFiles() {
  const std::string good = SmallPalettedFile();
  return {
      {"empty file", "", "the file header runs past the end of the file"},
      {"cut in the file header", Truncated(10), "the file header runs past the end of the file"},
      {"not a BMP", "BX" + good.substr(2), "it does not start with \"BM\""},
      {"cut in the info header", Truncated(30), "the info header runs past the end of the file"},
      {"unknown header size", WithHeaderField(kHeaderSizeAt, 64),
       "a header of 64 bytes is not supported"},
      {"palette past the end", WithHeaderField(kColoursUsedAt, 256),
       "the palette runs past the end of the file"},
      {"pixel offset past the end", WithHeaderField(kPixelOffsetAt, 100000),
       "the pixel data at offset 100000 starts past the end of the file"},
      {"pixel data cut short", Truncated(good.size() - 1),
       "the pixel data runs past the end of the file"},
      {"absurd size", WithSize(0x7FFFFFFF, 0x7FFFFFFF),
       "the size 2147483647 x 2147483647 is too large"},
      {"large size in a small file", WithSize(16384, 16384),
       "the pixel data runs past the end of the file"},
      {"negative width", WithSize(-3, 2), "the width -3 is negative"},
      {"zero width, 2^31 - 1 rows", ZeroWidthFile(), "the width is 0"},
      {"zero width and height", WithSize(0, 0), "the width is 0"},
      {"width beyond one side's limit", WithSize(kMaxBitmapSide + 1, 1),
       "the width 16777217 is more than 16777216"},
      {"height beyond one side's limit", WithSize(1, kMaxBitmapSide + 1),
       "the height 16777217 is more than 16777216"},
      {"top-down height beyond one side's limit", WithSize(1, -(kMaxBitmapSide + 1)),
       "the height 16777217 is more than 16777216"},
      {"height of -2^31", WithSize(3, INT32_MIN), "the height is out of range"},
      {"7 bits per pixel", std::string(good).replace(kBitsAt, 2, U16(7)),
       "7 bits per pixel are not supported"},
      {"JPEG compression", WithHeaderField(kCompressionAt, 4), "compression 4 is not supported"},
      {"RLE4 on an 8-bit file", WithHeaderField(kCompressionAt, 2),
       "compression 2 does not go with 8 bits per pixel"},
      {"masks cut off", WithMasksCutOff(), "the colour mask table runs past the end of the file"},
      {"RLE code cut in half", RleFile(8, Bytes({0x02, 0x01, 0x00})),
       "the RLE data runs past the end of the file"},
      {"RLE literal past the data", RleFile(8, Bytes({0x00, 0x04, 0x01, 0x02})),
       "the RLE data runs past the end of the file"},
      {"RLE delta past the bitmap", RleFile(8, Bytes({0x00, 0x02, 0x00, 0x05})),
       "an RLE delta moves past the bitmap"},
      {"RLE data ends early", RleFile(8, Bytes({0x04, 0x01, 0x00, 0x00})),
       "the RLE data ends before the end of the bitmap, at row 0"},
      {"RLE rows past the last", RleFile(8, Bytes({0x04, 1, 0, 0, 0x04, 1, 0, 0, 0x01, 1})),
       "the RLE data goes on past the last row"},
      {"RLE offset past the end", Patch32(RleFile(8, Bytes({0x00, 0x01})), kPixelOffsetAt, 5000),
       "the RLE data at offset 5000 starts past the end of the file"},
  };
}

TEST(BmpDamagedTest, EachDamageEndsWithAMessageNamingIt) {
  for (const DamagedCase& c : DamagedFiles()) {
    const std::string message = test::MessageOf([&] { DecodeBmp(c.file); });
    EXPECT_EQ(message.rfind("Bitmap image is not valid: ", 0), 0u) << c.name << ": " << message;
    EXPECT_NE(message.find(c.problem), std::string::npos) << c.name << ": " << message;
  }
}

// Loading from a file fails as decoding its bytes does, named by its path.
TEST(BmpDamagedTest, EachDamagedFileFailsToLoadWithTheDecodersMessage) {
  test::TempDir dir;
  for (const DamagedCase& c : DamagedFiles()) {
    const std::string path = dir.Write("damaged.bmp", c.file);
    EXPECT_EQ(test::MessageOf([&] { LoadBmp(path); }),
              test::MessageOf([&] { DecodeBmp(c.file, path); }))
        << c.name;
  }
}

// Each damaged file is made from a good one: that one must load.
// No rows cost nothing, and a glyph sheet of a font without glyphs has none.
TEST(BmpDecodeTest, AFileWithoutRowsLoadsAsAnEmptyBitmap) {
  const Bitmap bitmap = DecodeBmp(WithSize(3, 0));
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Height(), 0);
}

TEST(BmpDamagedTest, TheUndamagedFixturesLoad) {
  EXPECT_EQ(DecodeBmp(SmallPalettedFile()).Width(), 3);
  EXPECT_EQ(DecodeBmp(RleFile(8, Bytes({0x04, 1, 0, 0, 0x04, 1, 0, 1}))).StoredValue(0, 0), 1u);
  EXPECT_EQ(DecodeBmp(RleFile(4, Bytes({0x04, 0x11, 0, 0, 0x04, 0x11, 0, 1}))).StoredValue(3, 1),
            1u);
}

}  // namespace
}  // namespace eitool

// An image extracted as an editable BMP opens in an ordinary reader (Qt's)
// and shows the colours the console would: each 5-bit channel widened to 8.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "core/bitmap/bmp_codec.h"
#include "core/bitmap/tim_bitmap.h"
#include "core/bitmap/tim_codec.h"
#include "core/platform/bytes.h"
#include "support/test_support.h"

namespace eitool {
namespace {

// The colour a 16-bit console colour shows, read off its bits here rather
// than through the codec under test.
QRgb Widened(std::uint16_t colour) {
  const auto channel = [colour](int shift) {
    const int c = (colour >> shift) & 31;
    return (c << 3) | (c >> 2);
  };
  return qRgb(channel(0), channel(5), channel(10));
}

// The colour of pixel (x, y) of a 4-, 8- or 16-bit TIM, from its bytes.
QRgb TimPixel(const std::string& tim, int x, int y) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(tim.data());
  const std::uint32_t mode = ReadU32LE(bytes + 4) & 7;
  std::size_t image = 8;
  std::size_t clut = 0;
  if ((ReadU32LE(bytes + 4) & 8) != 0) {
    clut = 8 + 12;
    image = 8 + ReadU32LE(bytes + 8);
  }
  const std::size_t row_bytes = std::size_t{ReadU16LE(bytes + image + 8)} * 2;
  const unsigned char* row = bytes + image + 12 + row_bytes * static_cast<std::size_t>(y);
  if (mode == 2) return Widened(ReadU16LE(row + 2 * x));
  const unsigned index = mode == 1 ? row[x] : (row[x / 2] >> (4 * (x % 2))) & 15;
  return Widened(ReadU16LE(bytes + clut + 2 * index));
}

TEST(EditableTim, QtReadsTheExtractedBmpWithTheConsolesColours) {
  const std::string data = test::SharedTestData();
  NEED_SHARED_TEST_DATA(!data.empty());
  test::TempDir dir;
  int checked = 0;
  for (const char* name : {"nolibgs_TIM4_4bpp.tim", "nolibgs_TIM8_8bpp.tim",
                           "nolibgs_TIM16_16bpp.tim", "nolibgs_stpOnAlpha_16bpp.tim"}) {
    const std::string tim = test::ReadFile(data + "/tim/" + name);
    const std::string bmp =
        dir.Write(std::string(name) + ".bmp", EncodeBmp(TimToBitmap(DecodeTim(tim))));
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(bmp), "BMP")) << name;
    for (int y = 0; y < image.height(); y += 7) {
      for (int x = 0; x < image.width(); x += 5) {
        ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, TimPixel(tim, x, y) & 0xFFFFFF)
            << name << " " << x << "," << y;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace eitool

// The "good" images of the BMP Suite against the suite's own PNG renderings.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/bitmap/bmp_codec.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;

struct SuiteImage {
  const char* bmp;
  const char* reference;  // several files share one picture, so one reference
  PixelFormat format;
};

// pal1wb has its two palette entries swapped, so its indexes are the inverse
// of pal1's but its picture is the same. pal8nonsquare declares non-square
// pixels: the "-e" reference shows its pixels as stored, unstretched, which is
// what a bitmap holds. The "pal" variants of the unpaletted files carry a
// palette that no pixel uses.
const SuiteImage kGoodImages[] = {
    {"pal1.bmp", "pal1.png", PixelFormat::kIndexed1},
    {"pal1bg.bmp", "pal1bg.png", PixelFormat::kIndexed1},
    {"pal1wb.bmp", "pal1.png", PixelFormat::kIndexed1},
    {"pal4.bmp", "pal4.png", PixelFormat::kIndexed4},
    {"pal4gs.bmp", "pal4gs.png", PixelFormat::kIndexed4},
    {"pal4rle.bmp", "pal4.png", PixelFormat::kIndexed4},
    {"pal8-0.bmp", "pal8.png", PixelFormat::kIndexed8},
    {"pal8.bmp", "pal8.png", PixelFormat::kIndexed8},
    {"pal8gs.bmp", "pal8gs.png", PixelFormat::kIndexed8},
    {"pal8nonsquare.bmp", "pal8nonsquare-e.png", PixelFormat::kIndexed8},
    {"pal8os2.bmp", "pal8.png", PixelFormat::kIndexed8},
    {"pal8rle.bmp", "pal8.png", PixelFormat::kIndexed8},
    {"pal8topdown.bmp", "pal8.png", PixelFormat::kIndexed8},
    {"pal8v4.bmp", "pal8.png", PixelFormat::kIndexed8},
    {"pal8v5.bmp", "pal8.png", PixelFormat::kIndexed8},
    {"pal8w124.bmp", "pal8w124.png", PixelFormat::kIndexed8},
    {"pal8w125.bmp", "pal8w125.png", PixelFormat::kIndexed8},
    {"pal8w126.bmp", "pal8w126.png", PixelFormat::kIndexed8},
    {"rgb16-565.bmp", "rgb16-565.png", PixelFormat::kRgb565},
    {"rgb16-565pal.bmp", "rgb16-565.png", PixelFormat::kRgb565},
    {"rgb16.bmp", "rgb16.png", PixelFormat::kRgb555},
    {"rgb16bfdef.bmp", "rgb16.png", PixelFormat::kRgb555},
    {"rgb24.bmp", "rgb24.png", PixelFormat::kRgb24},
    {"rgb24pal.bmp", "rgb24.png", PixelFormat::kRgb24},
    {"rgb32.bmp", "rgb24.png", PixelFormat::kRgb32},
    {"rgb32bf.bmp", "rgb24.png", PixelFormat::kRgb32},
    {"rgb32bfdef.bmp", "rgb24.png", PixelFormat::kRgb32},
};

void PrintTo(const SuiteImage& image, std::ostream* out) { *out << image.bmp; }

std::string SuiteFolder() {
  const std::string shared = test::SharedTestData();
  return shared.empty() ? shared : shared + "/bmpsuite";
}

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;  // 3 bytes a pixel, rows top first

  Colour At(int x, int y) const {
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    return Rgb(rgb[at], rgb[at + 1], rgb[at + 2]);
  }
};

// Any PNG the suite holds, as 8-bit RGB.
RgbImage ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    throw std::runtime_error("cannot read " + path + ": " + image.message);
  }
  image.format = PNG_FORMAT_RGB;
  RgbImage result;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.rgb.resize(std::size_t{image.width} * image.height * 3);
  if (png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr) == 0) {
    throw std::runtime_error("cannot decode " + path + ": " + image.message);
  }
  return result;
}

class BmpSuiteTest : public ::testing::TestWithParam<SuiteImage> {};

TEST_P(BmpSuiteTest, LoadsAndMatchesTheReferenceRendering) {
  const std::string folder = SuiteFolder();
  NEED_SHARED_TEST_DATA(!folder.empty());
  const SuiteImage& image = GetParam();

  const Bitmap bitmap = LoadBmp(folder + "/good/" + image.bmp);
  const RgbImage reference = ReadPng(folder + "/reference/" + image.reference);

  EXPECT_EQ(bitmap.Format(), image.format);
  ASSERT_EQ(bitmap.Width(), reference.width);
  ASSERT_EQ(bitmap.Height(), reference.height);
  int mismatches = 0;
  for (int y = 0; y < reference.height; ++y) {
    for (int x = 0; x < reference.width; ++x) {
      if (bitmap.Pixel(x, y) == reference.At(x, y)) continue;
      if (++mismatches <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): got " << std::hex << bitmap.Pixel(x, y)
                      << ", reference " << reference.At(x, y);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

std::string TestName(const ::testing::TestParamInfo<SuiteImage>& param_info) {
  std::string name = fs::path(param_info.param.bmp).stem().string();
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Good, BmpSuiteTest, ::testing::ValuesIn(kGoodImages), TestName);

// A file added to the folder must not pass unchecked.
TEST(BmpSuiteFolderTest, EveryGoodImageHasAReference) {
  const std::string folder = SuiteFolder();
  NEED_SHARED_TEST_DATA(!folder.empty());
  std::set<std::string> listed;
  for (const SuiteImage& image : kGoodImages) listed.insert(image.bmp);
  for (const auto& entry : fs::directory_iterator(folder + "/good")) {
    EXPECT_TRUE(listed.count(entry.path().filename().string()))
        << entry.path().filename() << " has no entry in the table";
  }
}

}  // namespace
}  // namespace eitool

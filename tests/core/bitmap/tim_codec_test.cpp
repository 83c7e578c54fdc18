#include "core/bitmap/tim_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/bytes.h"
#include "core/platform/error.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;

std::string U16(std::uint16_t value) {
  unsigned char bytes[2];
  WriteU16LE(bytes, value);
  return std::string(reinterpret_cast<char*>(bytes), 2);
}

std::string U32(std::uint32_t value) {
  unsigned char bytes[4];
  WriteU32LE(bytes, value);
  return std::string(reinterpret_cast<char*>(bytes), 4);
}

std::string Bytes(std::initializer_list<unsigned> values) {
  std::string result;
  for (const unsigned value : values) result += static_cast<char>(value);
  return result;
}

// The fields of a hand-made TIM file. Block lengths are worked out from the
// contents unless given; the entries and pixels are written as given.
struct TimFields {
  std::uint32_t magic = 0x10;
  std::uint32_t flags = 0x08;  // 4-bit, CLUT
  std::optional<std::uint32_t> clut_length;
  std::uint16_t clut_x = 0;
  std::uint16_t clut_y = 480;
  std::uint16_t clut_width = 16;
  std::uint16_t clut_height = 1;
  std::vector<std::uint16_t> entries;
  std::optional<std::uint32_t> image_length;
  std::uint16_t image_x = 512;
  std::uint16_t image_y = 0;
  std::uint16_t width_words = 2;
  std::uint16_t height = 2;
  std::string pixels;
  std::string trailing;
};

std::string BuildTim(const TimFields& f) {
  std::string file = U32(f.magic) + U32(f.flags);
  if ((f.flags & 0x08) != 0) {
    std::string entries;
    for (const std::uint16_t entry : f.entries) entries += U16(entry);
    file += U32(f.clut_length.value_or(static_cast<std::uint32_t>(12 + entries.size()))) +
            U16(f.clut_x) + U16(f.clut_y) + U16(f.clut_width) + U16(f.clut_height) + entries;
  }
  file += U32(f.image_length.value_or(static_cast<std::uint32_t>(12 + f.pixels.size()))) +
          U16(f.image_x) + U16(f.image_y) + U16(f.width_words) + U16(f.height) + f.pixels;
  return file + f.trailing;
}

// ---- Fixtures ----------------------------------------------------------------------

// 16 entries: two blacks (transparent 0x0000, opaque 0x8000), two reds (STP
// clear and set), green, blue, white, and a tail of greys, some with STP.
std::vector<std::uint16_t> SixteenEntries() {
  std::vector<std::uint16_t> entries = {0x0000, 0x8000, 0x001F, 0x801F, 0x03E0, 0x7C00, 0x7FFF};
  for (std::uint16_t level = 9; entries.size() < 16; level += 2) {
    const auto grey = static_cast<std::uint16_t>(level | level << 5 | level << 10);
    entries.push_back(static_cast<std::uint16_t>(grey | (level % 3 == 0 ? 0x8000 : 0)));
  }
  return entries;
}

// 8 x 2 pixels using each entry once, in order: row 0 entries 0-7, row 1 8-15.
TimFields FourBitFields() {
  TimFields f;
  f.entries = SixteenEntries();
  f.pixels = Bytes({0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE});
  return f;
}
constexpr std::size_t kFourBitPixelsAt = 8 + 12 + 32 + 12;

// Three palettes of 256 entries, the first holding the 16 above and then
// greys; 6 x 3 pixels.
TimFields EightBitFields() {
  TimFields f;
  f.flags = 0x09;
  f.clut_width = 256;
  f.clut_height = 3;
  f.entries = SixteenEntries();
  for (std::size_t i = 16; i < 256 * 3; ++i) {
    const auto level = static_cast<std::uint16_t>(i % 32);
    f.entries.push_back(static_cast<std::uint16_t>(level | (i / 256) << 5 | level << 10));
  }
  f.width_words = 3;
  f.height = 3;
  f.pixels = Bytes({0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 200, 255, 0, 0, 1, 1, 3, 2});
  return f;
}
constexpr std::size_t kEightBitPixelsAt = 8 + 12 + 256 * 3 * 2 + 12;

// 3 x 2 direct pixels: blacks, reds with and without STP, white.
TimFields SixteenBitFields() {
  TimFields f;
  f.flags = 0x02;
  f.width_words = 3;
  f.pixels = U16(0x0000) + U16(0x8000) + U16(0x801F) + U16(0x001F) + U16(0x7FFF) + U16(0x8C63);
  return f;
}
constexpr std::size_t kSixteenBitPixelsAt = 8 + 12;

// 3 x 2 pixels of 24 bits: rows of 5 words, so each ends in a padding byte,
// left non-zero to show it is kept.
TimFields TwentyFourBitFields() {
  TimFields f;
  f.flags = 0x03;
  f.width_words = 5;
  f.pixels = Bytes({1, 2, 3, 255, 0, 0, 10, 20, 30, 0xAB, 0, 0, 0, 4, 5, 6, 7, 8, 9, 0xCD});
  return f;
}
constexpr std::size_t kTwentyFourBitPixelsAt = 8 + 12;

struct Fixture {
  const char* name;
  std::string bytes;
};

std::vector<Fixture> Fixtures() {
  TimFields narrow_clut = FourBitFields();  // 4-bit with a CLUT of 256 entries
  narrow_clut.clut_width = 256;
  narrow_clut.entries.resize(256, 0x1234);
  TimFields upper_flags = EightBitFields();  // as a real homebrew converter writes them
  upper_flags.flags = 0x0028F609;
  TimFields direct_with_clut = SixteenBitFields();
  direct_with_clut.flags = 0x0A;
  direct_with_clut.entries = SixteenEntries();
  return {
      {"4-bit", BuildTim(FourBitFields())},
      {"4-bit with 256 CLUT entries", BuildTim(narrow_clut)},
      {"8-bit with 3 palettes", BuildTim(EightBitFields())},
      {"8-bit with upper flag bits", BuildTim(upper_flags)},
      {"16-bit", BuildTim(SixteenBitFields())},
      {"16-bit with an unused CLUT", BuildTim(direct_with_clut)},
      {"24-bit", BuildTim(TwentyFourBitFields())},
      {"made 4-bit", samplekit::MakeTim(4, 12, 5, 3)},
      {"made 8-bit", samplekit::MakeTim(8, 10, 7, 1)},
      {"made 16-bit", samplekit::MakeTim(16, 9, 4, 2)},
  };
}

// The public TIM files, or none when the shared test data are absent.
std::vector<Fixture> SharedTims() {
  std::vector<Fixture> files;
  const std::string folder = test::SharedTestData();
  if (folder.empty() || !fs::is_directory(folder + "/tim")) return files;
  for (const auto& entry : fs::directory_iterator(folder + "/tim")) {
    if (entry.path().extension() != ".tim") continue;
    files.push_back({nullptr, test::ReadFile(entry.path().string())});
  }
  return files;
}

std::string NameOf(const Fixture& fixture, std::size_t index) {
  return fixture.name != nullptr ? fixture.name : "shared file " + std::to_string(index);
}

// ---- Reading and writing --------------------------------------------------------------

TEST(TimDecodeTest, ReadsTheFieldsOfEachMode) {
  const TimImage four = DecodeTim(BuildTim(FourBitFields()));
  EXPECT_EQ(four.bits, 4);
  EXPECT_TRUE(four.has_clut);
  EXPECT_EQ(four.clut_y, 480);
  EXPECT_EQ(four.clut, SixteenEntries());
  EXPECT_EQ(four.image_x, 512);
  EXPECT_EQ(four.PixelWidth(), 8);
  EXPECT_EQ(four.PaletteCount(), 1);

  const TimImage eight = DecodeTim(BuildTim(EightBitFields()));
  EXPECT_EQ(eight.bits, 8);
  EXPECT_EQ(eight.clut.size(), 768u);
  EXPECT_EQ(eight.clut[767], 0x7C5F);  // level 31, palette 2
  EXPECT_EQ(eight.PixelWidth(), 6);
  EXPECT_EQ(eight.PaletteCount(), 3);

  const TimImage sixteen = DecodeTim(BuildTim(SixteenBitFields()));
  EXPECT_EQ(sixteen.bits, 16);
  EXPECT_FALSE(sixteen.has_clut);
  EXPECT_EQ(sixteen.PixelWidth(), 3);
  EXPECT_EQ(sixteen.PaletteCount(), 0);
  EXPECT_EQ(sixteen.pixels, SixteenBitFields().pixels);

  const TimImage wide = DecodeTim(BuildTim(TwentyFourBitFields()));
  EXPECT_EQ(wide.bits, 24);
  EXPECT_EQ(wide.PixelWidth(), 3);  // 10 bytes a row: 3 pixels and a padding byte
}

TEST(TimDecodeTest, TwentyFourBitRowsHoldWholePixelsOnly) {
  struct Case {
    std::uint16_t words;
    int pixels;
  };
  const std::vector<Case> cases = {{2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 4}, {65535, 43690}};
  for (const Case& c : cases) {
    TimImage image;
    image.bits = 24;
    image.width_words = c.words;
    EXPECT_EQ(image.PixelWidth(), c.pixels) << c.words << " words";
  }
}

TEST(TimDecodeTest, DecodingThenEncodingGivesTheSameBytes) {
  std::vector<Fixture> files = Fixtures();
  for (Fixture& shared : SharedTims()) files.push_back(std::move(shared));
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_TRUE(IsWellFormedTim(files[i].bytes)) << NameOf(files[i], i);
    EXPECT_EQ(EncodeTim(DecodeTim(files[i].bytes)), files[i].bytes) << NameOf(files[i], i);
  }
}

TEST(TimDecodeTest, UpperFlagBitsAreKeptAndTheModeReadBeneathThem) {
  TimFields f = EightBitFields();
  f.flags = 0x0028F609;
  const TimImage image = DecodeTim(BuildTim(f));
  EXPECT_EQ(image.bits, 8);
  EXPECT_TRUE(image.has_clut);
  EXPECT_EQ(image.upper_flags, 0x0028F600u);
}

// ---- Damaged files ----------------------------------------------------------------------

struct DamagedCase {
  const char* name;
  std::string file;
  const char* problem;
};

std::vector<DamagedCase> DamagedFiles() {
  const std::string good = BuildTim(FourBitFields());
  const auto with = [](const std::function<void(TimFields&)>& change) {
    TimFields f = FourBitFields();
    change(f);
    return BuildTim(f);
  };
  TimFields direct = SixteenBitFields();
  direct.flags = 0x03;
  direct.width_words = 1;
  direct.pixels = U16(0) + U16(0);
  return {
      {"empty file", "", "the file is 0 bytes, too short for a TIM header"},
      {"cut in the header", good.substr(0, 6), "the file is 6 bytes, too short for a TIM header"},
      {"bad magic", with([](TimFields& f) { f.magic = 0x11; }),
       "it does not start with the TIM magic 0x00000010 (it starts with 0x00000011)"},
      {"a BMP", "BM" + good.substr(2), "it does not start with the TIM magic"},
      {"mixed mode", with([](TimFields& f) { f.flags = 0x0C; }),
       "pixel mode 4 (mixed) is not supported"},
      {"mode 7", with([](TimFields& f) { f.flags = 0x0F; }), "pixel mode 7 is not supported"},
      {"unknown flag bit", with([](TimFields& f) { f.flags = 0x18; }),
       "unknown flag bits 0x10 are set"},
      {"unknown flag bits", with([](TimFields& f) { f.flags = 0xC8; }),
       "unknown flag bits 0xC0 are set"},
      {"4-bit without a CLUT", with([](TimFields& f) { f.flags = 0x00; }),
       "the image is 4-bit and needs a CLUT, but the file has none"},
      {"8-bit without a CLUT", with([](TimFields& f) { f.flags = 0x01; }),
       "the image is 8-bit and needs a CLUT, but the file has none"},
      {"cut in the CLUT header", good.substr(0, 14),
       "the CLUT header runs past the end of the file (12 bytes at offset 8, file of 14 bytes)"},
      {"CLUT length too small", with([](TimFields& f) { f.clut_length = 40; }),
       "the CLUT block claims 40 bytes, but 16 x 1 entries and the header take 44"},
      {"CLUT length too large", with([](TimFields& f) { f.clut_length = 46; }),
       "the CLUT block claims 46 bytes, but 16 x 1 entries and the header take 44"},
      {"CLUT of zero width", with([](TimFields& f) { f.clut_width = 0; }),
       "the CLUT has palettes of 0 entries"},
      {"CLUT of zero height", with([](TimFields& f) { f.clut_height = 0; }),
       "the CLUT holds 0 palettes"},
      {"CLUT cut short", good.substr(0, 30),
       "the CLUT runs past the end of the file (32 bytes at offset 20, file of 30 bytes)"},
      {"huge CLUT in a tiny file",
       with([](TimFields& f) {
         f.clut_width = 65535;
         f.clut_height = 65535;
         f.clut_length = 12 + 65535u * 65535u * 2u;  // wraps around, as a damaged file may
       }),
       "the CLUT block claims"},
      {"huge CLUT with a length to match", with([](TimFields& f) {
         f.clut_width = 32768;
         f.clut_height = 65534;
         f.clut_length = 12u + 32768u * 65534u * 2u;  // just below 2^32
       }),
       "the CLUT runs past the end of the file (4294836224 bytes at offset 20"},
      {"cut in the image header", good.substr(0, kFourBitPixelsAt - 4),
       "the image header runs past the end of the file (12 bytes at offset 52, file of 60 bytes)"},
      {"image length too small", with([](TimFields& f) { f.image_length = 12; }),
       "the image block claims 12 bytes, but 2 x 2 words and the header take 20"},
      {"image length too large", with([](TimFields& f) { f.image_length = 21; }),
       "the image block claims 21 bytes, but 2 x 2 words and the header take 20"},
      {"image of zero width", with([](TimFields& f) { f.width_words = 0; }),
       "the image is 0 words wide"},
      {"image of zero height", with([](TimFields& f) { f.height = 0; }),
       "the image is 0 rows high"},
      {"24-bit image of one word", BuildTim(direct),
       "the image is 1 word wide, less than one 24-bit pixel"},
      {"pixels cut short", good.substr(0, good.size() - 1),
       "the pixel data runs past the end of the file (8 bytes at offset 64, file of 71 bytes)"},
      {"huge image in a tiny file", with([](TimFields& f) {
         f.width_words = 65535;
         f.height = 65535;
         f.image_length = 0xFFFFFFFF;  // the 8 GiB it claims do not fit the field
       }),
       "the image block claims 4294967295 bytes, but 65535 x 65535 words and the header take "
       "8589672462"},
      {"huge image with a length to match", with([](TimFields& f) {
         f.width_words = 65535;
         f.height = 32767;
         f.image_length = 12u + 65535u * 2u * 32767u;
       }),
       "the pixel data runs past the end of the file (4294770690 bytes at offset 64"},
      {"one byte after the image", good + Bytes({0}), "1 byte follows the image block"},
      {"a second image after the image", good + good, "72 bytes follow the image block"},
  };
}

TEST(TimDamagedTest, EachDamageEndsWithAMessageNamingIt) {
  for (const DamagedCase& c : DamagedFiles()) {
    EXPECT_FALSE(IsWellFormedTim(c.file)) << c.name;
    const std::string message = test::MessageOf([&] { DecodeTim(c.file); });
    EXPECT_EQ(message.rfind("TIM image is not valid: ", 0), 0u) << c.name << ": " << message;
    EXPECT_NE(message.find(c.problem), std::string::npos) << c.name << ": " << message;
  }
}

TEST(TimDamagedTest, TheMessageNamesTheImage) {
  EXPECT_EQ(test::MessageOf([&] { DecodeTim("", "DATA/LOGO.TIM"); }),
            "TIM image DATA/LOGO.TIM is not valid: the file is 0 bytes, too short for a TIM "
            "header");
}

TEST(TimEncodeTest, FieldsThatDisagreeAreRefused) {
  struct Case {
    const char* name;
    std::function<void(TimImage&)> change;
    const char* problem;
  };
  const std::vector<Case> cases = {
      {"mode", [](TimImage& i) { i.bits = 12; }, "12 bits per pixel are not a TIM mode"},
      {"low flags", [](TimImage& i) { i.upper_flags = 0x10; }, "the upper flags overlap"},
      {"no CLUT", [](TimImage& i) { i.has_clut = false; }, "the image is 4-bit and needs a CLUT"},
      {"CLUT entries without a CLUT",
       [](TimImage& i) {
         i.bits = 16;
         i.width_words = 4;
         i.has_clut = false;
       },
       "CLUT entries are given without a CLUT"},
      {"CLUT size", [](TimImage& i) { i.clut.pop_back(); },
       "the CLUT holds 15 entries instead of 16 x 1"},
      {"pixel size", [](TimImage& i) { i.pixels += 'x'; },
       "the image holds 9 bytes of pixels instead of 8"},
      {"no rows", [](TimImage& i) { i.height = 0; }, "the image is empty"},
  };
  for (const Case& c : cases) {
    TimImage image = DecodeTim(BuildTim(FourBitFields()));
    c.change(image);
    const std::string message = test::MessageOf([&] { EncodeTim(image); });
    EXPECT_NE(message.find(c.problem), std::string::npos) << c.name << ": " << message;
  }
}

}  // namespace
}  // namespace eitool

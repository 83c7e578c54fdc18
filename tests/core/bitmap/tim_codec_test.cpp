/*
 * Builds TIM files byte by byte from named fields, runs them through the codec and compares the
 * outcome with hand-worked bytes, colours or messages. BuildTim writes what it is given, valid or
 * not, so the same fixtures serve the round-trip tests and, with a field changed, the damage
 * tests. Extracted takes a TIM to a bitmap and through BMP encoding; Inserted sends an edited
 * bitmap through BMP again and merges it into the original TIM, as a translator's work would
 * travel. Most expectations rest on one rule: whatever the edit did not touch, including STP bits,
 * duplicate palette entries, padding and upper flags, comes back byte for byte. The pixel offset
 * constants must stay in step with the field builders they describe, because the edit tests count
 * from them.
 */
#include "core/bitmap/tim_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/bitmap/bmp_codec.h"
#include "core/bitmap/tim_bitmap.h"
#include "core/platform/bytes.h"
#include "core/platform/error.h"
#include "support/test_support.h"

namespace eitool {
namespace {

using test::Bytes;
using test::U16;
using test::U32;

namespace fs = std::filesystem;

// Pure channels at full strength: level 31 of a five-bit channel widens to 255, so these equal the
// shown colours of 0x001F, 0x03E0 and 0x7C00.
constexpr Colour kRed = Rgb(255, 0, 0);
constexpr Colour kGreen = Rgb(0, 255, 0);
constexpr Colour kBlue = Rgb(0, 0, 255);

// The fields of a hand-made TIM file. Block lengths are worked out from the
// contents unless given; the entries and pixels are written as given.
struct TimFields {
  std::uint32_t magic = 0x10;
  // The low three bits select the pixel mode (0 for 4-bit, 1 for 8-bit, 2 for 16-bit, 3 for
  // 24-bit) and 0x08 announces a CLUT block.
  std::uint32_t flags = 0x08;  // 4-bit, CLUT
  // Left unset, the length is computed from the entries; a damage test sets it to make the header
  // disagree with the contents.
  std::optional<std::uint32_t> clut_length;
  std::uint16_t clut_x = 0;
  std::uint16_t clut_y = 480;
  std::uint16_t clut_width = 16;
  std::uint16_t clut_height = 1;
  std::vector<std::uint16_t> entries;
  std::optional<std::uint32_t> image_length;
  std::uint16_t image_x = 512;
  std::uint16_t image_y = 0;
  // Width counts 16-bit words, not pixels: 2 words are 4 bytes a row, which is 8 pixels at 4 bits
  // but 2 pixels at 16 bits.
  std::uint16_t width_words = 2;
  std::uint16_t height = 2;
  std::string pixels;
  // Bytes put after the image block and counted in neither block length.
  std::string trailing;
};

// No check is made that dimensions, entries and pixels agree; a caller that changes one field has
// to change the others too if the file is to stay well-formed.
std::string BuildTim(const TimFields& f) {
  std::string file = U32(f.magic) + U32(f.flags);
  // With the CLUT bit clear the whole block is left out, even if entries are set, so the image
  // block follows the 8-byte header directly.
  if ((f.flags & 0x08) != 0) {
    std::string entries;
    for (const std::uint16_t entry : f.entries) entries += U16(entry);
    // The length counts its own 4 bytes and the four 16-bit fields, hence the 12: sixteen entries
    // give 12 + 32 = 44.
    file += U32(f.clut_length.value_or(static_cast<std::uint32_t>(12 + entries.size()))) +
            U16(f.clut_x) + U16(f.clut_y) + U16(f.clut_width) + U16(f.clut_height) + entries;
  }
  // The image block uses the same layout and the same 12 header bytes: 8 bytes of pixels give a
  // length of 20.
  file += U32(f.image_length.value_or(static_cast<std::uint32_t>(12 + f.pixels.size()))) +
          U16(f.image_x) + U16(f.image_y) + U16(f.width_words) + U16(f.height) + f.pixels;
  return file + f.trailing;
}

// ---- Fixtures ----------------------------------------------------------------------

// 16 entries: two blacks (transparent 0x0000, opaque 0x8000), two reds (STP
// clear and set), green, blue, white, and a tail of greys, some with STP.
std::vector<std::uint16_t> SixteenEntries() {
  // Red sits in the low five bits, green in the next five, blue above them and STP in bit 15.
  // Entries 0 and 1 show the same black and entries 2 and 3 the same red, so these pairs tell
  // whether an index was truly kept or merely found again by colour.
  std::vector<std::uint16_t> entries = {0x0000, 0x8000, 0x001F, 0x801F, 0x03E0, 0x7C00, 0x7FFF};
  // Fills indexes 7 to 15 with the odd levels 9 to 25. Levels 9, 15 and 21 divide by 3 and get
  // STP; level 9 becomes 0x2529 and then 0xA529. No grey repeats, so the black and red pairs stay
  // the palette's sole duplicates.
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
  // The low nibble is the left pixel, so 0x10 holds index 0 and then index 1. The default 2 words
  // make 4 bytes a row, and row 1 starts at 0x98.
  f.pixels = Bytes({0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE});
  return f;
}
// File header, CLUT header, 16 entries of 2 bytes, image header: the first pixel byte is at offset
// 64.
constexpr std::size_t kFourBitPixelsAt = 8 + 12 + 32 + 12;

// Three palettes of 256 entries, the first holding the 16 above and then
// greys; 6 x 3 pixels.
TimFields EightBitFields() {
  TimFields f;
  f.flags = 0x09;
  f.clut_width = 256;
  f.clut_height = 3;
  f.entries = SixteenEntries();
  // Red and blue carry the level and green the palette number, so a colour from palette 1 or 2
  // cannot be mistaken for one in palette 0. Levels repeat every 32 entries, which gives the first
  // palette many more duplicates: entry 200 has level 8, the same colour as entry 40.
  for (std::size_t i = 16; i < 256 * 3; ++i) {
    const auto level = static_cast<std::uint16_t>(i % 32);
    f.entries.push_back(static_cast<std::uint16_t>(level | (i / 256) << 5 | level << 10));
  }
  f.width_words = 3;
  f.height = 3;
  // One byte a pixel, rows of 6. Indexes 200 and 255 share their colours with lower entries, and
  // row 2 mixes both blacks and both reds, so a plain search by colour would not restore these
  // bytes.
  f.pixels = Bytes({0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 200, 255, 0, 0, 1, 1, 3, 2});
  return f;
}
// The CLUT takes 1536 bytes here, which puts the first pixel at offset 1568.
constexpr std::size_t kEightBitPixelsAt = 8 + 12 + 256 * 3 * 2 + 12;

// 3 x 2 direct pixels: blacks, reds with and without STP, white.
TimFields SixteenBitFields() {
  TimFields f;
  // Mode 2 without the CLUT bit: each 16-bit word is a colour with its own STP bit.
  f.flags = 0x02;
  f.width_words = 3;
  // Row 0 is transparent black, opaque black and red with STP; row 1 is plain red, white and grey
  // of level 3 with STP. The edit tests use these to see when STP is kept and when it is added.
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
  // Each row is 10 bytes: three pixels of three bytes and one left over, 0xAB in row 0 and 0xCD in
  // row 1. Row 1 therefore starts at byte 10, not 9.
  f.pixels = Bytes({1, 2, 3, 255, 0, 0, 10, 20, 30, 0xAB, 0, 0, 0, 4, 5, 6, 7, 8, 9, 0xCD});
  return f;
}
constexpr std::size_t kTwentyFourBitPixelsAt = 8 + 12;

struct Fixture {
  // Null for files read from the shared folder; NameOf makes up a label for those.
  const char* name;
  std::string bytes;
};

// Every entry must be well-formed and have its pixel indexes inside the first palette, because the
// tests decode it, show it as a bitmap and expect the same bytes back.
std::vector<Fixture> Fixtures() {
  TimFields narrow_clut = FourBitFields();  // 4-bit with a CLUT of 256 entries
  narrow_clut.clut_width = 256;
  // Adds 240 entries after the first sixteen. A 4-bit pixel cannot reach them, yet they have to
  // survive the round trip.
  narrow_clut.entries.resize(256, 0x1234);
  TimFields upper_flags = EightBitFields();  // as a real homebrew converter writes them
  upper_flags.flags = 0x0028F609;
  TimFields direct_with_clut = SixteenBitFields();
  direct_with_clut.flags = 0x0A;
  // A direct-colour image does not look at these entries; they are there to show that an unused
  // CLUT is carried along.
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
  // Returning an empty list lets the round-trip tests still run on the hand-made files. The folder
  // is tested first because directory_iterator throws on a missing one.
  if (folder.empty() || !fs::is_directory(folder + "/tim")) return files;
  for (const auto& entry : fs::directory_iterator(folder + "/tim")) {
    // The comparison is case-sensitive, so a file ending in .TIM is passed over.
    if (entry.path().extension() != ".tim") continue;
    files.push_back({nullptr, test::ReadFile(entry.path().string())});
  }
  return files;
}

// The index is the position in the caller's list. Where shared files are appended to the ten
// fixtures, the first of them is reported as "shared file 10"; the order comes from the directory
// iterator, which promises none.
std::string NameOf(const Fixture& fixture, std::size_t index) {
  return fixture.name != nullptr ? fixture.name : "shared file " + std::to_string(index);
}

// What a translator's editor hands back: the bitmap saved and loaded again.
Bitmap ThroughBmp(const Bitmap& bitmap) { return DecodeBmp(EncodeBmp(bitmap)); }

// Throws if the TIM is malformed or a pixel points beyond the CLUT, so it suits only fixtures that
// show as a bitmap.
Bitmap Extracted(const std::string& tim) { return ThroughBmp(TimToBitmap(DecodeTim(tim))); }

std::string Inserted(const std::string& tim, const Bitmap& edited,
                     const std::string& name = "LOGO.TIM.bmp") {
  // The original is decoded afresh to supply all that a bitmap cannot carry, such as STP bits,
  // frame buffer positions and further palettes. The name is the one that refusal messages start
  // with.
  return EncodeTim(TimFromEditedBitmap(DecodeTim(tim), ThroughBmp(edited), name));
}

// Offsets and new values of the bytes where two files of one size differ.
std::map<std::size_t, unsigned> Differences(const std::string& before, const std::string& after) {
  std::map<std::size_t, unsigned> changed;
  // Bytes beyond the shorter file are not reported, so equal sizes have to be checked separately.
  for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
    // The cast keeps bytes of 0x80 and above positive: where char is signed, 0xB2 would otherwise
    // become 0xFFFFFFB2 and match no expected value.
    if (before[i] != after[i]) changed[i] = static_cast<unsigned char>(after[i]);
  }
  return changed;
}

// ---- Reading and writing --------------------------------------------------------------

TEST(TimDecodeTest, ReadsTheFieldsOfEachMode) {
  const TimImage four = DecodeTim(BuildTim(FourBitFields()));
  EXPECT_EQ(four.bits, 4);
  EXPECT_TRUE(four.has_clut);
  EXPECT_EQ(four.clut_y, 480);
  EXPECT_EQ(four.clut, SixteenEntries());
  EXPECT_EQ(four.image_x, 512);
  // Two words are 32 bits, so 8 pixels of 4 bits.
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
  // Without a CLUT the count is 0, which the replacement warnings print as "no palette".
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
  // The width is words x 2 / 3, rounded down: 4 words are 8 bytes, so 2 pixels and 2 bytes over.
  // The widest case is 131070 bytes, too many for 16 bits, and gives exactly 43690 pixels.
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
  // The strings are moved out of the temporary list, which lives until the loop ends, so no file
  // is copied.
  for (Fixture& shared : SharedTims()) files.push_back(std::move(shared));
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_TRUE(IsWellFormedTim(files[i].bytes)) << NameOf(files[i], i);
    // Comparing whole files also covers what no field test looks at: row padding, unused CLUT
    // entries and the upper flags.
    EXPECT_EQ(EncodeTim(DecodeTim(files[i].bytes)), files[i].bytes) << NameOf(files[i], i);
  }
}

TEST(TimDecodeTest, UpperFlagBitsAreKeptAndTheModeReadBeneathThem) {
  TimFields f = EightBitFields();
  f.flags = 0x0028F609;
  const TimImage image = DecodeTim(BuildTim(f));
  EXPECT_EQ(image.bits, 8);
  EXPECT_TRUE(image.has_clut);
  // The upper bits are kept in place, not shifted down. Bits 4 to 7 are clear in this value; the
  // damage cases with flags 0x18 and 0xC8 show that set bits there are refused.
  EXPECT_EQ(image.upper_flags, 0x0028F600u);
}

// ---- Damaged files ----------------------------------------------------------------------

struct DamagedCase {
  const char* name;
  std::string file;
  // A part of the expected message, not the whole: the test looks for it anywhere after the common
  // prefix.
  const char* problem;
};

// Each case is meant to break one thing, so that the message can be tied to one check. Where two
// fields describe the same size, the case adjusts both unless their disagreement is the point.
std::vector<DamagedCase> DamagedFiles() {
  // This file is 72 bytes: CLUT header at offset 8, entries at 20, image header at 52, pixels at
  // 64. The cuts below and the offsets in their messages follow from that.
  const std::string good = BuildTim(FourBitFields());
  // Starts from fresh fields on each call, so one case's change cannot leak into the next.
  const auto with = [](const std::function<void(TimFields&)>& change) {
    TimFields f = FourBitFields();
    change(f);
    return BuildTim(f);
  };
  TimFields direct = SixteenBitFields();
  direct.flags = 0x03;
  // One word is 16 bits, less than a 24-bit pixel. Two rows of one word match the 4 pixel bytes,
  // so the block length is right and the width alone is at fault.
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
      {"huge CLUT in a tiny file", with([](TimFields& f) {
         f.clut_width = 65535;
         f.clut_height = 65535;
         // The real size is 8589672462 bytes; in 32 bits it wraps to 4294705166, which is what is
         // stored here. A check done in 32-bit arithmetic would find the length consistent, so the
         // product has to be computed in a wider type.
         f.clut_length = 12 + 65535u * 65535u * 2u;  // wraps around, as a damaged file may
       }),
       "the CLUT block claims"},
      {"huge CLUT with a length to match", with([](TimFields& f) {
         f.clut_width = 32768;
         f.clut_height = 65534;
         // Here nothing wraps: 4294836224 bytes of entries plus 12 still fit in 32 bits. The
         // claimed length agrees with the dimensions, which leaves the comparison with the file's
         // real size to catch it.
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
         // The counterpart for the image block: 4294770690 bytes of pixels plus 12 fit the field
         // and match the dimensions, so the end of the file is what gives it away.
         f.image_length = 12u + 65535u * 2u * 32767u;
       }),
       "the pixel data runs past the end of the file (4294770690 bytes at offset 64"},
      {"one byte after the image", good + Bytes({0}), "1 byte follows the image block"},
      {"a second image after the image", good + good, "72 bytes follow the image block"},
  };
}

TEST(TimDamagedTest, EachDamageEndsWithAMessageNamingIt) {
  for (const DamagedCase& c : DamagedFiles()) {
    // The yes-or-no check and the throwing decoder have to agree on every damaged file.
    EXPECT_FALSE(IsWellFormedTim(c.file)) << c.name;
    const std::string message = test::MessageOf([&] { DecodeTim(c.file); });
    // Searching backwards from position 0 can match only at the start, so this tests the prefix. A
    // decode that succeeds makes MessageOf return "(no error)", which fails here too.
    EXPECT_EQ(message.rfind("TIM image is not valid: ", 0), 0u) << c.name << ": " << message;
    EXPECT_NE(message.find(c.problem), std::string::npos) << c.name << ": " << message;
  }
}

TEST(TimDamagedTest, TheMessageNamesTheImage) {
  // A given name goes between "TIM image" and "is not valid"; the other damage tests pass none and
  // get the shorter form.
  EXPECT_EQ(test::MessageOf([&] { DecodeTim("", "DATA/LOGO.TIM"); }),
            "TIM image DATA/LOGO.TIM is not valid: the file is 0 bytes, too short for a TIM "
            "header");
}

// These images are changed in memory after a good decode, so the encoder has to check consistency
// itself and cannot rely on the decoder having done so.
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
         // A 16-bit image may do without a CLUT, so clearing the flag is allowed in this mode; the
         // sixteen entries still in clut are what the message names.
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
    // TimToBitmap must refuse the same images, but only the fact of an error is checked, not its
    // wording.
    EXPECT_NE(test::MessageOf([&] { TimToBitmap(image); }), "(no error)") << c.name;
  }
}

// ---- TIM to bitmap ------------------------------------------------------------------------

TEST(TimToBitmapTest, FourBitPixelsKeepTheirIndexesLowNibbleLeft) {
  const Bitmap bitmap = TimToBitmap(DecodeTim(BuildTim(FourBitFields())));
  ASSERT_EQ(bitmap.Format(), PixelFormat::kIndexed4);
  ASSERT_EQ(bitmap.Width(), 8);
  ASSERT_EQ(bitmap.Height(), 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The fixture uses each index once in reading order, so pixel (1, 1) has to hold 9. Swapped
      // nibbles would give 8 there.
      EXPECT_EQ(bitmap.StoredValue(x, y), static_cast<std::uint32_t>(y * 8 + x)) << x << "," << y;
    }
  }
  const std::vector<Colour>& palette = bitmap.Palette();
  ASSERT_EQ(palette.size(), 16u);
  EXPECT_EQ(palette[0], kBlack);  // 0x0000
  EXPECT_EQ(palette[1], kBlack);  // 0x8000: the STP bit is not shown
  EXPECT_EQ(palette[2], kRed);
  EXPECT_EQ(palette[3], kRed);
  EXPECT_EQ(palette[4], kGreen);
  EXPECT_EQ(palette[5], kBlue);
  EXPECT_EQ(palette[6], kWhite);
  EXPECT_EQ(palette[7], Rgb(74, 74, 74));  // level 9
}

TEST(TimToBitmapTest, FiveBitChannelsWidenToTheFullRange) {
  struct Case {
    std::uint16_t tim;
    Colour shown;
  };
  // The shown value is level << 3 | level >> 2. Levels 3 and 4 tell this apart from scaling by
  // 255/31: they show as 24 and 33, where rounding would give 25 for level 3 and cutting off would
  // give 32 for level 4. STP has no effect on the colour.
  const std::vector<Case> cases = {
      {0x0000, kBlack},          {0x8000, kBlack},         {0x001F, kRed},
      {0x03E0, kGreen},          {0x7C00, kBlue},          {0x7FFF, kWhite},
      {0xFFFF, kWhite},          {0x0421, Rgb(8, 8, 8)},   {0x0C63, Rgb(24, 24, 24)},
      {0x1084, Rgb(33, 33, 33)}, {0x0001, Rgb(8, 0, 0)},   {0x0040, Rgb(0, 16, 0)},
      {0x3C00, Rgb(0, 0, 123)},  {0x801E, Rgb(247, 0, 0)},
  };
  TimFields f = SixteenBitFields();
  // One word is one pixel at 16 bits, so the cases form a single row and the case number is the x
  // coordinate.
  f.width_words = static_cast<std::uint16_t>(cases.size());
  f.height = 1;
  f.pixels.clear();
  for (const Case& c : cases) f.pixels += U16(c.tim);
  const Bitmap bitmap = TimToBitmap(DecodeTim(BuildTim(f)));
  ASSERT_EQ(bitmap.Format(), PixelFormat::kRgb24);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(bitmap.Pixel(static_cast<int>(i), 0), cases[i].shown) << std::hex << cases[i].tim;
  }
}

TEST(TimToBitmapTest, TwentyFourBitPixelsAreRedGreenBlue) {
  const Bitmap bitmap = TimToBitmap(DecodeTim(BuildTim(TwentyFourBitFields())));
  ASSERT_EQ(bitmap.Format(), PixelFormat::kRgb24);
  ASSERT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Pixel(0, 0), Rgb(1, 2, 3));
  EXPECT_EQ(bitmap.Pixel(1, 0), kRed);
  EXPECT_EQ(bitmap.Pixel(2, 0), Rgb(10, 20, 30));
  // Row 1 begins after the padding byte; were that not skipped, this pixel would start with 0xAB.
  EXPECT_EQ(bitmap.Pixel(0, 1), kBlack);
  EXPECT_EQ(bitmap.Pixel(2, 1), Rgb(7, 8, 9));
}

// The expected size is the smaller of the CLUT's width and what the index can address, 16 at 4
// bits and 256 at 8 bits. Further CLUT rows never add to it.
TEST(TimToBitmapTest, ThePaletteIsTheFirstCLUTRowCutToWhatTheBitmapHolds) {
  struct Case {
    const char* name;
    TimFields fields;
    std::size_t palette_size;
    PixelFormat format;
  };
  TimFields wide_four = FourBitFields();
  wide_four.clut_width = 256;
  wide_four.entries.resize(256, 0x7FFF);
  TimFields narrow_eight = EightBitFields();
  narrow_eight.clut_width = 20;
  narrow_eight.clut_height = 2;
  // This shortens the 768 entries to two rows of 20, so the fill value is not used.
  narrow_eight.entries.resize(40, 0x7FFF);
  // 0x13 is index 19, the last entry of a 20-entry palette. The usual pixels would not do, since
  // they include 200 and 255.
  narrow_eight.pixels = std::string(18, '\x13');
  TimFields wide_eight = EightBitFields();
  wide_eight.clut_width = 384;
  // Two rows of 384 are again 768 entries, so the fixture's entries fit without change; the first
  // row loses its last 128 in the bitmap.
  wide_eight.clut_height = 2;
  const std::vector<Case> cases = {
      {"4-bit, 16 entries", FourBitFields(), 16, PixelFormat::kIndexed4},
      {"4-bit, 256 entries", wide_four, 16, PixelFormat::kIndexed4},
      {"8-bit, 3 x 256 entries", EightBitFields(), 256, PixelFormat::kIndexed8},
      {"8-bit, 2 x 20 entries", narrow_eight, 20, PixelFormat::kIndexed8},
      {"8-bit, 2 x 384 entries", wide_eight, 256, PixelFormat::kIndexed8},
  };
  for (const Case& c : cases) {
    const Bitmap bitmap = TimToBitmap(DecodeTim(BuildTim(c.fields)));
    EXPECT_EQ(bitmap.Format(), c.format) << c.name;
    ASSERT_EQ(bitmap.Palette().size(), c.palette_size) << c.name;
    EXPECT_EQ(bitmap.Palette()[2], kRed) << c.name;
    EXPECT_EQ(bitmap.Palette()[6], kWhite) << c.name;
  }
}

TEST(TimToBitmapTest, AnIndexBeyondTheCLUTIsAnErrorNamingThePixel) {
  TimFields f = FourBitFields();
  f.clut_width = 12;
  f.entries.resize(12);  // row 1 uses entries 8 to 15: (4, 1) is the first beyond
  EXPECT_EQ(test::MessageOf([&] { TimToBitmap(DecodeTim(BuildTim(f)), "LOGO.TIM"); }),
            "TIM image LOGO.TIM is not valid: pixel (4, 1) uses palette entry 12, but the CLUT "
            "has only 12 entries");
  // With one entry left, the scan already fails in row 0 at index 1; this also checks the singular
  // "1 entry".
  f.clut_width = 1;
  f.entries.resize(1);
  EXPECT_EQ(test::MessageOf([&] { TimToBitmap(DecodeTim(BuildTim(f))); }),
            "TIM image is not valid: pixel (1, 0) uses palette entry 1, but the CLUT has only 1 "
            "entry");
}

// ---- Back from the bitmap ---------------------------------------------------------------

TEST(TimFromBitmapTest, AnUneditedBitmapGivesTheOriginalBackByteForByte) {
  std::vector<Fixture> files = Fixtures();
  for (Fixture& shared : SharedTims()) files.push_back(std::move(shared));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& tim = files[i].bytes;
    // The bitmap goes through BMP encoding twice here, once when extracted and once when inserted,
    // and must lose nothing either time.
    EXPECT_EQ(Inserted(tim, Extracted(tim)), tim) << NameOf(files[i], i);
  }
}

// An editor may save the picture in another format. With no new colour, the
// TIM must come out as from the bitmap's own format: duplicates of a colour
// in the palette keep their indexes, STP bits stay.
TEST(TimFromBitmapTest, ResavingInAnotherFormatWithoutNewColoursChangesNothing) {
  // These also serve the 16-bit TIMs, whose five-bit channels fit in each of the four.
  const std::vector<PixelFormat> paletted_formats = {PixelFormat::kRgb24, PixelFormat::kRgb32,
                                                     PixelFormat::kRgb555, PixelFormat::kRgb565};
  std::vector<Fixture> files = Fixtures();
  for (Fixture& shared : SharedTims()) files.push_back(std::move(shared));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& tim = files[i].bytes;
    const TimImage image = DecodeTim(tim);
    std::vector<PixelFormat> formats = paletted_formats;
    // A 4-bit picture can move to a wider indexed format. For an 8-bit TIM that would be no
    // change.
    if (image.bits == 4) formats.push_back(PixelFormat::kIndexed8);
    if (image.bits == 24) formats = {PixelFormat::kRgb32};  // 16 bits would lose colour
    for (const PixelFormat format : formats) {
      Bitmap resaved = Extracted(tim);
      resaved.SetPixelFormat(format);
      // Indexes are gone in these formats and entries 2 and 3 are both plain red, so taking the
      // first match by colour would turn index 3 into 2. A pixel whose colour did not change has
      // to keep its original index.
      EXPECT_EQ(Inserted(tim, resaved), tim)
          << NameOf(files[i], i) << " saved with " << BitsPerPixel(format) << " bits";
    }
  }
}

// The green of 5-6-5 has a bit more than the TIM holds; every level of it
// must still find its entry.
TEST(TimFromBitmapTest, EveryFiveBitLevelSurvivesASixteenBitBitmap) {
  TimFields f = EightBitFields();
  f.clut_height = 1;
  f.entries.clear();
  f.pixels.clear();
  for (std::uint16_t level = 0; level < 32; ++level) {
    // Entry 2 x level is pure green of that level; the next one pairs red of that level with blue
    // of 31 - level. All 32 levels of each channel thus occur in 64 distinct entries.
    f.entries.push_back(static_cast<std::uint16_t>(level << 5));
    f.entries.push_back(static_cast<std::uint16_t>(level | (31 - level) << 10));
  }
  // The default fixture width is 256, so the CLUT is filled up with white to keep the block length
  // right.
  f.entries.resize(256, 0x7FFF);
  // One pixel for each of the 64 entries; 64 bytes make a row of 32 words.
  for (int i = 0; i < 64; ++i) f.pixels += static_cast<char>(i);
  f.width_words = 32;
  f.height = 1;
  const std::string tim = BuildTim(f);
  for (const PixelFormat format : {PixelFormat::kRgb555, PixelFormat::kRgb565}) {
    Bitmap resaved = Extracted(tim);
    resaved.SetPixelFormat(format);
    EXPECT_EQ(Inserted(tim, resaved), tim) << BitsPerPixel(format);
  }
}

struct PixelEditCase {
  const char* name;
  std::string tim;
  std::function<void(Bitmap&)> edit;
  // Offset in the whole file to new value, and complete: a changed byte that is not listed fails
  // the test.
  std::map<std::size_t, unsigned> changed_bytes;
};

// For the indexed cases, take the 4-bit file: pixel (2, 0) is the low nibble of 0x32, so index 6
// makes 0x36. Pixel (3, 1) is the high nibble of 0xBA, so index 0 makes 0x0A. When a pixel gets a
// new colour without an index, the lowest entry with that colour wins: red over index 10 turns
// 0xBA into 0xB2, not 0xB3.
std::vector<PixelEditCase> PixelEdits() {
  const std::string four = BuildTim(FourBitFields());
  const std::string eight = BuildTim(EightBitFields());
  const std::string sixteen = BuildTim(SixteenBitFields());
  const std::string wide = BuildTim(TwentyFourBitFields());
  const auto as24 = [](const std::function<void(Bitmap&)>& edit) {
    // The inner edit is captured by value, because the parameter of as24 is gone by the time the
    // returned function runs.
    return [edit](Bitmap& bitmap) {
      bitmap.SetPixelFormat(PixelFormat::kRgb24);
      edit(bitmap);
    };
  };
  constexpr std::size_t k4 = kFourBitPixelsAt;
  constexpr std::size_t k8 = kEightBitPixelsAt;
  constexpr std::size_t k16 = kSixteenBitPixelsAt;
  constexpr std::size_t k24 = kTwentyFourBitPixelsAt;
  // For the 16-bit cases, a repainted pixel keeps its STP bit: green over 0x801F gives 0x83E0,
  // stored low byte first. Black over a pixel without STP becomes 0x8000, since 0x0000 would be
  // transparent. Colours between levels are cut down, not rounded: (15, 250, 130) becomes levels
  // 1, 31 and 16, which is 0x43E1.
  return {
      {"4-bit, left pixel to another index",
       four,
       [](Bitmap& b) { b.SetStoredValue(2, 0, 6); },
       {{k4 + 1, 0x36}}},
      {"4-bit, right pixel to another index",
       four,
       [](Bitmap& b) { b.SetStoredValue(3, 1, 0); },
       {{k4 + 5, 0x0A}}},
      {"4-bit, painted red in 24 bits: the lowest red entry",
       four,
       as24([](Bitmap& b) { b.SetPixel(2, 1, kRed); }),
       {{k4 + 5, 0xB2}}},
      {"4-bit, painted black in 24 bits: the lowest black entry",
       four,
       as24([](Bitmap& b) { b.SetPixel(7, 1, kBlack); }),
       {{k4 + 7, 0x0E}}},
      {"8-bit, to another index",
       eight,
       [](Bitmap& b) { b.SetStoredValue(1, 2, 250); },
       {{k8 + 13, 250}}},
      {"8-bit, painted white in 32 bits",
       eight,
       [](Bitmap& b) {
         // Pixel (5, 1) is byte 6 + 5 = 11. It held index 255 and gets 6, the white entry.
         b.SetPixelFormat(PixelFormat::kRgb32);
         b.SetPixel(5, 1, kWhite);
       },
       {{k8 + 11, 6}}},
      {"16-bit, transparent black to green",
       sixteen,
       as24([](Bitmap& b) { b.SetPixel(0, 0, kGreen); }),
       {{k16, 0xE0}, {k16 + 1, 0x03}}},
      {"16-bit, red with STP to green keeps STP",
       sixteen,
       as24([](Bitmap& b) { b.SetPixel(2, 0, kGreen); }),
       {{k16 + 4, 0xE0}, {k16 + 5, 0x83}}},
      {"16-bit, red to black is opaque black",
       sixteen,
       as24([](Bitmap& b) { b.SetPixel(0, 1, kBlack); }),
       {{k16 + 6, 0x00}, {k16 + 7, 0x80}}},
      {"16-bit, grey with STP to black",
       sixteen,
       as24([](Bitmap& b) { b.SetPixel(2, 1, kBlack); }),
       {{k16 + 10, 0x00}, {k16 + 11, 0x80}}},
      {"16-bit, white to a colour between levels",
       sixteen,
       as24([](Bitmap& b) { b.SetPixel(1, 1, Rgb(15, 250, 130)); }),
       {{k16 + 8, 0xE1}, {k16 + 9, 0x43}}},
      {"16-bit, edited in 16 bits",
       sixteen,
       [](Bitmap& b) {
         // The pixel was opaque black, 0x8000. Blue with its STP kept is 0xFC00, so the low byte
         // stays 0 and one byte changes.
         b.SetPixelFormat(PixelFormat::kRgb555);
         b.SetPixel(1, 0, kBlue);
       },
       {{k16 + 3, 0xFC}}},
      {"24-bit, painted as it is",
       wide,
       [](Bitmap& b) { b.SetPixel(1, 1, Rgb(0xFE, 0x01, 0x80)); },
       {{k24 + 13, 0xFE}, {k24 + 14, 0x01}, {k24 + 15, 0x80}}},
  };
}

TEST(TimFromBitmapTest, EditingOnePixelChangesOnlyThatPixel) {
  for (const PixelEditCase& c : PixelEdits()) {
    Bitmap edited = Extracted(c.tim);
    c.edit(edited);
    const std::string result = Inserted(c.tim, edited);
    // Checked before the comparison, which looks no further than the shorter file.
    ASSERT_EQ(result.size(), c.tim.size()) << c.name;
    EXPECT_EQ(Differences(c.tim, result), c.changed_bytes) << c.name;
  }
}

// The same on the public files: the pixel in the middle gets another
// colour, and only its bytes change.
TEST(TimFromBitmapTest, EditingOnePixelOfARealImageChangesOnlyThatPixel) {
  const std::vector<Fixture> files = SharedTims();
  NEED_SHARED_TEST_DATA(!files.empty());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& tim = files[i].bytes;
    const TimImage image = DecodeTim(tim);
    Bitmap edited = Extracted(tim);
    // One column right of the middle, which needs an image at least 3 pixels wide to stay inside.
    const int x = edited.Width() / 2 + 1;
    const int y = edited.Height() / 2;
    if (IsPaletted(edited.Format())) {
      const std::uint32_t index = edited.StoredValue(x, y);
      // The first entry that shows a different colour, so the edit is visible; if there is none,
      // the result equals the palette's size and the assertion below stops the test.
      const auto other = static_cast<std::uint32_t>(
          std::find_if(edited.Palette().begin(), edited.Palette().end(),
                       [&](Colour c) { return c != edited.Palette()[index]; }) -
          edited.Palette().begin());
      ASSERT_LT(other, edited.Palette().size()) << NameOf(files[i], i);
      edited.SetStoredValue(x, y, other);
    } else {
      // Flipping the top bit of each channel moves it by 128, a change that is still there after
      // narrowing to five bits.
      edited.SetPixel(x, y, edited.Pixel(x, y) ^ 0x808080);
    }
    const std::string result = Inserted(tim, edited);
    // A well-formed TIM ends with its pixels, so the data start at the file size less the pixel
    // size, whatever CLUT comes before them.
    const std::size_t row_at =
        tim.size() - image.pixels.size() + static_cast<std::size_t>(y) * image.width_words * 2;
    const std::size_t first = row_at + static_cast<std::size_t>(x) * image.bits / 8;
    // The byte that holds the pixel's last bit. At 4 bits, x = 5 gives byte 2 for both ends; at 24
    // bits it gives bytes 15 to 17.
    const std::size_t last = row_at + (static_cast<std::size_t>(x + 1) * image.bits - 1) / 8;
    const std::map<std::size_t, unsigned> changed = Differences(tim, result);
    // Has to hold before the first and last elements of the map are read.
    ASSERT_FALSE(changed.empty()) << NameOf(files[i], i);
    EXPECT_GE(changed.begin()->first, first) << NameOf(files[i], i);
    EXPECT_LE(changed.rbegin()->first, last) << NameOf(files[i], i);
  }
}

TEST(TimFromBitmapTest, PaletteEditsReplaceTheFirstPaletteEntryByEntry) {
  const std::string tim = BuildTim(EightBitFields());
  Bitmap edited = Extracted(tim);
  std::vector<Colour> palette = edited.Palette();
  palette[2] = kGreen;           // was 0x001F
  palette[3] = kBlue;            // was 0x801F: keeps STP
  palette[6] = kBlack;           // was 0x7FFF: 0x0000 would be transparent
  palette[7] = Rgb(82, 82, 82);  // level 10 in place of level 9 with STP
  // Entry 8 was a grey without STP. Because its new colour narrows to 0, it has to become opaque
  // black, 0x8000, as entry 6 does.
  palette[8] = Rgb(7, 7, 7);     // narrows to 0 as well
  palette[255] = kBlue;
  edited.SetPalette(palette);
  const TimImage result = DecodeTim(Inserted(tim, edited));
  // Starts from all 768 entries, so the comparison also proves that palettes 1 and 2 did not move.
  std::vector<std::uint16_t> expected = DecodeTim(tim).clut;
  expected[2] = 0x03E0;
  expected[3] = 0xFC00;
  expected[6] = 0x8000;
  // Level 10 in each channel is 0x294A, and the STP bit of the old entry makes it 0xA94A.
  expected[7] = 0xA94A;
  expected[8] = 0x8000;
  expected[255] = 0x7C00;
  EXPECT_EQ(result.clut, expected);  // the other two palettes as they were
  EXPECT_EQ(result.pixels, DecodeTim(tim).pixels);
}

TEST(TimFromBitmapTest, APaletteWithFewerEntriesLeavesTheRestAsTheyWere) {
  const std::string tim = BuildTim(FourBitFields());
  Bitmap edited = Extracted(tim);
  // Entry 3 is already shown as red, so its STP bit has to stay. The new blue narrows to 132 >> 3
  // = 16, which is 0x4000 in place of entry 2. Entries 4 to 15 are not in the bitmap's palette and
  // keep their values.
  edited.SetPalette({kBlack, kBlack, Rgb(0, 0, 132), kRed});  // a blue the palette lacks
  edited.SetStoredValue(0, 0, 9);  // beyond the bitmap's palette, inside the CLUT
  const TimImage result = DecodeTim(Inserted(tim, edited));
  std::vector<std::uint16_t> expected = SixteenEntries();
  expected[2] = 0x4000;
  EXPECT_EQ(result.clut, expected);
  // The low nibble of 0x10 takes the new index 9; the right neighbour keeps its 1.
  EXPECT_EQ(static_cast<unsigned char>(result.pixels[0]), 0x19);
}

// What an editor that sorts the colour map does: one entry per colour, in
// the order of their values, and every pixel pointed at its colour's entry.
Bitmap WithSortedPalette(const Bitmap& bitmap) {
  std::vector<Colour> colours = bitmap.Palette();
  std::sort(colours.begin(), colours.end());
  // unique drops only neighbours that are equal, so the sort has to come first. The sixteen-entry
  // fixture shrinks to 14 colours, its two blacks and two reds merging.
  colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
  Bitmap sorted = bitmap;
  // From here until the loop is done, the copied indexes point into the wrong palette, which is
  // why the loop reads colours from the untouched bitmap.
  sorted.SetPalette(colours);
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      // The search finds an exact match as long as each pixel's index lies inside the bitmap's
      // palette, because the list was made from that palette.
      const auto at = std::lower_bound(colours.begin(), colours.end(), bitmap.Pixel(x, y));
      sorted.SetStoredValue(x, y, static_cast<std::uint32_t>(at - colours.begin()));
    }
  }
  return sorted;
}

// Pixels keep their colours and STP bits when only the palette's order
// changed (transparent and opaque black share one sorted entry); a pixel
// painted with another of the palette's colours is the only change.
TEST(TimFromBitmapTest, ARePaletteSortedByAnEditorIsMappedByColour) {
  std::vector<Fixture> files = Fixtures();
  for (Fixture& shared : SharedTims()) files.push_back(std::move(shared));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& tim = files[i].bytes;
    // Direct-colour images have no palette to sort.
    if (DecodeTim(tim).bits > 8) continue;
    EXPECT_EQ(Inserted(tim, WithSortedPalette(Extracted(tim))), tim) << NameOf(files[i], i);
  }

  const std::string tim = BuildTim(FourBitFields());
  Bitmap painted = Extracted(tim);
  // Pixel 6 is the low nibble of the fourth byte, so 0x76 becomes 0x75 once the sorted index is
  // mapped back to entry 5.
  painted.SetStoredValue(6, 0, 5);  // white to blue, both in the palette
  const std::string result = Inserted(tim, WithSortedPalette(painted));
  EXPECT_EQ(Differences(tim, result),
            (std::map<std::size_t, unsigned>{{kFourBitPixelsAt + 3, 0x75}}));
}

struct RefusalCase {
  const char* name;
  std::string tim;
  std::function<void(Bitmap&)> edit;
  // The complete message, compared for equality, so any change of wording has to be made here too.
  std::string message;
};

std::vector<RefusalCase> Refusals() {
  const std::string four = BuildTim(FourBitFields());
  TimFields narrow = FourBitFields();
  narrow.clut_width = 8;
  narrow.entries.resize(8);
  // All pixels use entry 0. The usual indexes 8 to 15 would lie beyond this 8-entry CLUT and fail
  // in extraction, before the edit is reached.
  narrow.pixels = std::string(8, '\0');
  const std::string eight = BuildTim(EightBitFields());
  const std::string sixteen = BuildTim(SixteenBitFields());
  const std::string colour_refusal =
      "LOGO.TIM.bmp: pixel (5, 1) has the colour #123456, which the image's palette does not "
      "hold; use only the palette's colours";
  return {
      {"4-bit, a new colour in 24 bits", four,
       [](Bitmap& b) {
         b.SetPixelFormat(PixelFormat::kRgb24);
         b.SetPixel(6, 1, Rgb(1, 1, 1));
         b.SetPixel(5, 1, Rgb(0x12, 0x34, 0x56));  // first in reading order
       },
       colour_refusal},
      {"8-bit, a new colour in a 4-bit bitmap", eight,
       [](Bitmap& b) {
         b.SetPixelFormat(PixelFormat::kRgb24);
         b.SetPixelFormat(PixelFormat::kIndexed4);
         b.SetPalette({kBlack, Rgb(0x12, 0x34, 0x56)});
         // Covers the whole 6 x 3 image with black, which the TIM's palette holds, so the pixel
         // painted next is the one that can be refused.
         b.FillRect({0, 0, 6, 3}, kBlack);
         b.SetPixel(5, 1, Rgb(0x12, 0x34, 0x56));
       },
       colour_refusal},
      {"8-bit, a colour only another palette holds, in 16 bits", eight,
       [](Bitmap& b) {
         b.SetPixelFormat(PixelFormat::kRgb555);
         // Green of level 1 widens to 8, and in the first palette no entry has it. Colours are
         // looked up in that palette alone, though the CLUT has more.
         b.SetPixel(0, 0, Rgb(0, 8, 0));  // entry 256: palette 1
       },
       "LOGO.TIM.bmp: pixel (0, 0) has the colour #000800, which the image's palette does not "
       "hold; use only the palette's colours"},
      {"index beyond the CLUT", BuildTim(narrow),
       [](Bitmap& b) {
         // The new colour fills 16 places while the CLUT row has 8, so index 12 is valid in the
         // bitmap but has no entry in the TIM.
         b.SetPalette(std::vector<Colour>(16, Rgb(8, 16, 24)));  // a palette edit
         b.SetStoredValue(1, 1, 12);
       },
       "LOGO.TIM.bmp: pixel (1, 1) uses palette entry 12, but the image's palette has only 8 "
       "entries; use only the palette's colours"},
      {"fewer rows", four, [](Bitmap& b) { b.SetHeight(1); },
       "LOGO.TIM.bmp: the image is 8 x 1, but the original image is 8 x 2; keep the original "
       "size"},
      {"more columns, 16-bit", sixteen, [](Bitmap& b) { b.SetWidth(4); },
       "LOGO.TIM.bmp: the image is 4 x 2, but the original image is 3 x 2; keep the original "
       "size"},
  };
}

TEST(TimFromBitmapTest, RefusalsNameTheImageAndTheCause) {
  for (const RefusalCase& c : Refusals()) {
    Bitmap edited = Extracted(c.tim);
    c.edit(edited);
    // The edits themselves run outside MessageOf, so the text can come only from the way back into
    // the TIM.
    EXPECT_EQ(test::MessageOf([&] { Inserted(c.tim, edited); }), c.message) << c.name;
  }
}

// ---- Replacement warnings ------------------------------------------------------------------

TEST(TimWarningsTest, EachDifferenceTheGameMayNoticeIsNamed) {
  // The warnings are compared as a list, so their number and order count as well as their text.
  struct Case {
    const char* name;
    std::string original;
    std::string replacement;
    std::vector<std::string> warnings;
  };
  const std::string four = BuildTim(FourBitFields());
  const std::string eight = BuildTim(EightBitFields());
  TimFields moved = FourBitFields();
  moved.image_x = 640;
  moved.image_y = 256;
  TimFields moved_down = FourBitFields();
  moved_down.image_y = 256;
  TimFields moved_clut = FourBitFields();
  moved_clut.clut_x = 16;
  TimFields moved_clut_down = FourBitFields();
  moved_clut_down.clut_y = 481;
  TimFields taller = FourBitFields();
  taller.height = 3;
  // One more row of 2 words needs 4 more bytes; without them the file would be malformed and give
  // a different warning.
  taller.pixels += "abcd";
  TimFields more_palettes = FourBitFields();
  more_palettes.clut_height = 3;
  more_palettes.entries.resize(48);
  TimFields wider_palette = FourBitFields();
  wider_palette.clut_width = 256;
  wider_palette.entries.resize(256);
  TimFields sixteen_same_size = SixteenBitFields();
  sixteen_same_size.width_words = 8;
  // 8 words by 2 rows at 16 bits are 8 x 2 pixels and 32 bytes. The size equals the original's,
  // which leaves the mode and the lost palette to be reported.
  sixteen_same_size.pixels = std::string(32, '\0');
  Bitmap edited = Extracted(four);
  edited.SetStoredValue(0, 0, 5);
  edited.SetPalette(std::vector<Colour>(16, kGreen));
  const std::string repainted = Inserted(four, edited);
  // Makes sure the second case really compares two different files; otherwise its empty list would
  // prove nothing.
  ASSERT_NE(repainted, four);
  // A replacement that is not well-formed gives one warning with the decoder's reason and no
  // comparison of fields. An original that is not well-formed gives none, whatever replaces it. In
  // the "not a TIM" case the bytes 42 4D 20 6E, read low byte first, are the 0x6E204D42 in the
  // message.
  const std::vector<Case> cases = {
      {"the same file", four, four, {}},
      {"pixels and palette changed only", four, repainted, {}},
      {"moved in the frame buffer",
       four,
       BuildTim(moved),
       {"LOGO.TIM: image placed at (512, 0) in the frame buffer replaced by one placed at "
        "(640, 256)"}},
      {"moved down only",
       four,
       BuildTim(moved_down),
       {"LOGO.TIM: image placed at (512, 0) in the frame buffer replaced by one placed at "
        "(512, 256)"}},
      {"palette moved",
       four,
       BuildTim(moved_clut),
       {"LOGO.TIM: palette placed at (0, 480) in the frame buffer replaced by one placed at "
        "(16, 480)"}},
      {"palette moved down only",
       four,
       BuildTim(moved_clut_down),
       {"LOGO.TIM: palette placed at (0, 480) in the frame buffer replaced by one placed at "
        "(0, 481)"}},
      {"another size",
       four,
       BuildTim(taller),
       {"LOGO.TIM: image of 8 x 2 replaced by one of 8 x 3; the game expects 8 x 2"}},
      {"more palettes",
       four,
       BuildTim(more_palettes),
       {"LOGO.TIM: 1 palette replaced by 3 palettes; the game expects 1 palette"}},
      {"a wider palette",
       four,
       BuildTim(wider_palette),
       {"LOGO.TIM: a palette of 16 colours replaced by one of 256 colours; the game expects 16 "
        "colours"}},
      {"another mode, same size",
       four,
       BuildTim(sixteen_same_size),
       {"LOGO.TIM: 4-bit image replaced by a 16-bit one; the game expects 4-bit",
        "LOGO.TIM: 1 palette replaced by no palette; the game expects 1 palette"}},
      {"8-bit with 3 palettes replaced by 4-bit",
       eight,
       four,
       {"LOGO.TIM: 8-bit image replaced by a 4-bit one; the game expects 8-bit",
        "LOGO.TIM: image of 6 x 3 replaced by one of 8 x 2; the game expects 6 x 3",
        "LOGO.TIM: 3 palettes replaced by 1 palette; the game expects 3 palettes",
        "LOGO.TIM: a palette of 256 colours replaced by one of 16 colours; the game expects 256 "
        "colours"}},
      {"not a TIM",
       four,
       "BM not a TIM",
       {"LOGO.TIM: the replacement is not a well-formed TIM image (it does not start with the "
        "TIM magic 0x00000010 (it starts with 0x6E204D42)); the game may not read it"}},
      {"trailing bytes",
       four,
       four + "xx",
       {"LOGO.TIM: the replacement is not a well-formed TIM image (2 bytes follow the image "
        "block); the game may not read it"}},
      {"original not well-formed", four + "xx", eight, {}},
      {"neither well-formed", "", "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimReplacementWarnings("LOGO.TIM", c.original, c.replacement), c.warnings) << c.name;
  }
}

}  // namespace
}  // namespace eitool

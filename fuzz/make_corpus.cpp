// Writes the starting inputs of every fuzz target: the bundled samples in the
// shape each target takes, and small hand-made files of the variants the
// samples lack (other BMP depths and headers, RLE, TIM modes, entries that
// share a string, case twins in a package, logs of every format).
// Usage: make-fuzz-corpus SAMPLES_FOLDER CORPUS_FOLDER

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/bitmap/bitmap.h"
#include "core/bitmap/bmp_codec.h"
#include "core/formats/text/po_writer.h"
#include "core/formats/text/stored_text.h"
#include "core/formats/text/text_table.h"
#include "fuzz/fuzz_inputs.h"
#include "samplegen/sample_kit.h"

namespace {

namespace fs = std::filesystem;
using eitool::Bitmap;
using eitool::PixelFormat;

std::string corpus;
std::string samples;

void Add(const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(corpus + "/" + target);
  samplekit::WriteFile(corpus + "/" + target + "/" + name, bytes);
}

std::string Sample(const std::string& name) { return samplekit::ReadFile(samples + "/" + name); }

void PutU16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8 & 0xFF);
}

void PutU32(std::string& out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

// A 2-byte length, then the part: the split the targets read.
std::string Sized(const std::string& part) {
  std::string out;
  PutU16(out, static_cast<std::uint32_t>(part.size()));
  return out + part;
}

void SetU32(std::string& bytes, std::size_t at, std::uint32_t value) {
  std::string field;
  PutU32(field, value);
  bytes.replace(at, 4, field);
}

// A bitmap of the format with a little pattern, as the codec writes it.
std::string Encoded(PixelFormat format, int width, int height) {
  Bitmap bitmap(width, height, format);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bitmap.SetPixel(x, y,
                      eitool::Rgb(static_cast<std::uint8_t>(x * 40),
                                  static_cast<std::uint8_t>(y * 60), 90));
    }
  }
  return eitool::EncodeBmp(bitmap);
}

// A BMP with a 40-byte header and what follows it as given.
std::string InfoBmp(std::int32_t width, std::int32_t height, int bits, std::uint32_t compression,
                    const std::string& after_header, std::uint32_t colours_used = 0) {
  std::string out = "BM";
  PutU32(out, static_cast<std::uint32_t>(54 + after_header.size()));
  PutU32(out, 0);
  PutU32(out, 0);  // the pixel offset, set below
  PutU32(out, 40);
  PutU32(out, static_cast<std::uint32_t>(width));
  PutU32(out, static_cast<std::uint32_t>(height));
  PutU16(out, 1);
  PutU16(out, static_cast<std::uint32_t>(bits));
  PutU32(out, compression);
  PutU32(out, 0);
  PutU32(out, 2835);
  PutU32(out, 2835);
  PutU32(out, colours_used);
  PutU32(out, 0);
  return out + after_header;
}

std::string Palette(int entries) {
  std::string out;
  for (int i = 0; i < entries; ++i) PutU32(out, static_cast<std::uint32_t>(i * 0x101010));
  return out;
}

void BmpCorpus() {
  const std::string target = "fuzz_bmp";
  Add(target, "font-atlas.bmp", Sample("FONT.bmp"));
  Add(target, "rgb24.bmp", samplekit::MakeBmp24(5, 3, 1));
  Add(target, "indexed1.bmp", Encoded(PixelFormat::kIndexed1, 9, 3));
  Add(target, "indexed4.bmp", Encoded(PixelFormat::kIndexed4, 5, 2));
  Add(target, "indexed8.bmp", Encoded(PixelFormat::kIndexed8, 3, 3));
  Add(target, "rgb555.bmp", Encoded(PixelFormat::kRgb555, 3, 2));
  Add(target, "rgb565.bmp", Encoded(PixelFormat::kRgb565, 3, 2));
  Add(target, "rgb32.bmp", Encoded(PixelFormat::kRgb32, 2, 2));

  std::string top_down = samplekit::MakeBmp24(4, 2, 2);
  SetU32(top_down, 22, static_cast<std::uint32_t>(-2));
  Add(target, "top-down.bmp", top_down);

  // RLE8: a run, a literal, a delta, end of line, end of bitmap.
  std::string rle8 = InfoBmp(6, 3, 8, 1,
                             Palette(4) + std::string("\x03\x01\x00\x03\x02\x03\x01\x00"
                                                      "\x00\x00\x02\x01\x00\x02\x02\x00\x00\x01",
                                                      18),
                             4);
  SetU32(rle8, 10, 54 + 16);
  Add(target, "rle8.bmp", rle8);

  std::string rle4 =
      InfoBmp(5, 2, 4, 2, Palette(3) + std::string("\x05\x12\x00\x00\x00\x03\x21\x20\x00\x01", 10),
              3);
  SetU32(rle4, 10, 54 + 12);
  Add(target, "rle4.bmp", rle4);

  // RLE8 runs and a literal that pass the row's end, which a reader cuts.
  std::string rle_past = InfoBmp(
      4, 2, 8, 1,
      Palette(2) + std::string("\x06\x01\x00\x00\x00\x05\x01\x00\x01\x00\x01\x00\x00\x01", 14), 2);
  SetU32(rle_past, 10, 54 + 8);
  Add(target, "rle8-past-the-row.bmp", rle_past);

  // Bit fields that no native format has: 32 bits of 10-10-10.
  std::string masks;
  PutU32(masks, 0x3FF00000);
  PutU32(masks, 0x000FFC00);
  PutU32(masks, 0x000003FF);
  std::string pixels;
  PutU32(pixels, 0x3FF00000);
  PutU32(pixels, 0x000003FF);
  std::string fields = InfoBmp(2, 1, 32, 3, masks + pixels);
  SetU32(fields, 10, 54 + 12);
  Add(target, "bitfields32.bmp", fields);

  // OS/2 1.x: a 12-byte header, 3-byte palette entries.
  std::string os2 = "BM";
  PutU32(os2, 0);
  PutU32(os2, 0);
  PutU32(os2, 14 + 12 + 6);
  PutU32(os2, 12);
  PutU16(os2, 3);
  PutU16(os2, 2);
  PutU16(os2, 1);
  PutU16(os2, 1);
  os2 += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
  os2 += std::string("\xA0\x00\x00\x00\x40\x00\x00\x00", 8);
  Add(target, "os2.bmp", os2);
}

// A TIM of 24 bits: 3 words (2 pixels) a row.
std::string Tim24() {
  std::string out;
  PutU32(out, 0x10);
  PutU32(out, 3);
  PutU32(out, 12 + 12);
  PutU16(out, 0);
  PutU16(out, 0);
  PutU16(out, 3);
  PutU16(out, 2);
  for (int i = 0; i < 12; ++i) out += static_cast<char>(i * 20);
  return out;
}

void TimCorpus() {
  const std::string target = "fuzz_tim";
  Add(target, "4bit.tim", samplekit::MakeTim(4, 8, 4, 1));
  Add(target, "8bit.tim", samplekit::MakeTim(8, 4, 4, 2));
  Add(target, "16bit.tim", samplekit::MakeTim(16, 3, 2, 3));
  Add(target, "24bit.tim", Tim24());
  // Two palettes of 4 entries, and converter bits above the flag byte.
  std::string two_palettes;
  PutU32(two_palettes, 0x10);
  PutU32(two_palettes, 0x0200 | 8);
  PutU32(two_palettes, 12 + 16);
  PutU16(two_palettes, 0);
  PutU16(two_palettes, 480);
  PutU16(two_palettes, 4);
  PutU16(two_palettes, 2);
  for (int i = 0; i < 8; ++i)
    PutU16(two_palettes, static_cast<std::uint32_t>(i == 0 ? 0 : 0x8000 | i * 997));
  PutU32(two_palettes, 12 + 4);
  PutU16(two_palettes, 512);
  PutU16(two_palettes, 0);
  PutU16(two_palettes, 1);
  PutU16(two_palettes, 2);
  two_palettes += std::string("\x10\x32\x03\x21", 4);
  Add(target, "4bit-two-palettes.tim", two_palettes);
}

void PackageCorpus() {
  const std::string target = "fuzz_package_extract";
  Add(target, "DATA.MTD", Sample("DATA.MTD"));
  Add(target, "MENU.MAD", Sample("MENU.MAD"));
  // The last byte is odd: TIM images extracted as BMP.
  Add(target, "tims-as-bmp.mtd",
      samplekit::MakePackage({{"A.TIM", samplekit::MakeTim(4, 4, 2, 1)},
                              {"B.TIM", samplekit::MakeTim(16, 2, 2, 2)},
                              {"C.DAT", "x"}}) +
          "\x01");
  Add(target, "case-twins-and-gap.mtd",
      samplekit::MakePackage({{"LOGO.TIM", samplekit::MakeTim(4, 4, 1, 1)},
                              {"logo.tim", samplekit::MakeTim(4, 4, 1, 2)},
                              {"Pic.Bmp", samplekit::MakeBmp24(1, 1, 3)}},
                             8));
  // Cyrillic names beyond А to Я, a pair of them differing only in case.
  Add(target, "cyrillic-names.mtd",
      samplekit::MakePackage({{"\x80\xC0.TIM", samplekit::MakeTim(4, 4, 1, 3)},
                              {"\x90\xE0.tim", samplekit::MakeTim(4, 4, 1, 4)},
                              {"\xA5\xB2.BMP", samplekit::MakeBmp24(1, 1, 5)}}));
}

void TextCorpus() {
  std::string target = "fuzz_text_export";
  Add(target, "MENU.sized", Sized(Sample("MENU.OFS")) + Sample("MENU.bin"));
  const samplekit::TextTable& table = eitool::fuzz::SmallTextTable();
  Add(target, "small.sized", Sized(table.offsets) + table.block);
  // Entries that share one string, one inside it, one past the block.
  std::string offsets;
  for (const std::uint32_t start : {0u, 0u, 3u, 0u, 200u}) PutU16(offsets, start);
  Add(target, "shared.sized", Sized(offsets) + "Shared long string\x0A\x0D" + std::string(1, '\0'));

  target = "fuzz_text_insert";
  Add(target, "menu.txt",
      "[00000000]\r\nNew Game\r\n[########]\r\n[00000001]\r\nContinue\r\n[########]\r\n"
      "[00000002]\r\n\xD0\xE5\xE6\xE8\xEC \xE8\xE3\xF0\xFB\r\n[########]\r\n");
  Add(target, "empty-and-open.txt",
      "[00000000]\r\n\r\n[########]\r\n[00000001]\nline one\nline two\n[00000002]\r\nopen");
  // Saved as UTF-16 with its byte-order mark: no entry at all.
  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string_view("[00000000]\r\nA\r\n[########]\r\n")) utf16 += {c, '\0'};
  Add(target, "utf16.txt", utf16);
}

// The samples' table and the small one as the PO files the export writes,
// and one as another editor saves it: translated, fuzzy, rewrapped, obsolete.
std::string PoOfTable(const std::string& name, const std::string& offsets,
                      const std::string& block) {
  std::string po;
  eitool::AppendPoHeader(po, name, "eitool");
  for (std::size_t k = 0; k + 1 < offsets.size(); k += 2) {
    std::size_t at =
        static_cast<unsigned char>(offsets[k]) | static_cast<unsigned char>(offsets[k + 1]) << 8;
    std::string text;
    for (; at < block.size() && block[at] != '\0'; ++at) {
      text += static_cast<char>(eitool::DecodeStoredByte(static_cast<std::uint8_t>(block[at])));
    }
    eitool::AppendPoMessage(po, name, k / 2, eitool::EntryId(k / 2), text);
  }
  return po;
}

void PoCorpus() {
  const std::string target = "fuzz_po_reader";
  Add(target, "MENU.po", PoOfTable("MENU.OFS", Sample("MENU.OFS"), Sample("MENU.bin")));
  const samplekit::TextTable& table = eitool::fuzz::SmallTextTable();
  Add(target, "small.po", PoOfTable("SMALL.OFS", table.offsets, table.block));
  Add(target, "edited.po",
      "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
      "#, fuzzy\nmsgctxt \"00000000\"\nmsgid \"New Game\"\nmsgstr \"\xD0\x9D\"\n\n"
      "# comment\nmsgctxt \"00000001\"\nmsgid \"\"\n\"Contin\"\n\"ue\"\nmsgstr "
      "\"\xD0\x94\xD0\xB0{x0A}\"\n\n"
      "msgctxt \"00000002\"\nmsgid \"a\"\nmsgstr \"\\\"\xE2\x86\x92\\\"\"\n\n"
      "#~ msgctxt \"00000003\"\n#~ msgid \"old\"\n#~ msgstr \"\"\n");
}

void FontCorpus() {
  std::string target = "fuzz_font_export";
  Add(target, "FONT.sized", Sized(Sample("FONT.TAB")) + Sample("FONT.bmp"));
  const samplekit::Font small = samplekit::MakeFont(70, 3, 4, 24, 10);
  Add(target, "small24.sized", Sized(small.metrics) + small.atlas);
  const samplekit::Font tiny = samplekit::MakeFont(2, 2, 2, 8, 2);
  Add(target, "tiny8.sized", Sized(tiny.metrics) + tiny.atlas);

  target = "fuzz_font_rebuild";
  Add(target, "exported-sheet.bmp", eitool::fuzz::SmallFontSheet());
  // A sheet of three bands (marker white, background black) in 4 bits.
  Bitmap sheet(8, 12, PixelFormat::kIndexed4);
  sheet.FillRect({0, 0, 8, 12}, eitool::kBlack);
  for (int band = 0; band < 3; ++band) {
    sheet.DrawVerticalLine(0, band * 4, band * 4 + 3, eitool::kWhite);
    sheet.SetPixel(2 + band, band * 4 + 1, eitool::kWhite);
  }
  Add(target, "three-bands.bmp", eitool::EncodeBmp(sheet));
  Bitmap spilt = sheet;
  spilt.SetPixel(4, 3, eitool::kWhite);  // below band 0's marked rows
  Add(target, "paint-below-a-band.bmp", eitool::EncodeBmp(spilt));
  const samplekit::Font font = samplekit::MakeFont(68, 2, 3, 24, 10);
  Add(target, "split.sized", Sized(font.metrics) + Sized(font.atlas) + eitool::EncodeBmp(sheet));
}

void LogCorpus() {
  const std::string target = "fuzz_log_replay";
  const std::string package =
      "#Format: PAK\r\n#Source: game/GAME.MTD\r\nTIM/GAME_A.TIM\r\nTIM/GAME_B.BMP\r\n"
      "TIM/GAME_D.TIM\r\n";
  const std::string text = "#Format: OFS\r\n#Source: game/MENU.OFS\r\nMENU.txt\r\n";
  const std::string font = "#Format: FNT\r\n#Source: game/FONT.TAB\r\nsheet/FONT.bmp\r\n";
  Add(target, "all.log", package + text + font);
  Add(target, "package.log", package);
  Add(target, "text.log", text);
  Add(target, "font.log", font);
  Add(target, "odd.log",
      "#Format: NONE\r\n#Source: game/GAME.MTD\r\n#Target x\r\n\r\n  #Format:\tPAK\n"
      "#Source: game/GAME.MTD\nTIM/GAME_A.TIM\n#Source: game/GAME.MTD\n");
}

constexpr char kSettings[] =
    "# every setting, a range and a later range over it\r\n"
    "[MENU.OFS]\r\nbox = 40\r\nlines = 2\r\nspace = 3\r\nspacing = 1\r\nbreak = 0x7C\r\n"
    "font = FONT.TAB\r\noverflow = error\r\n"
    "[MENU.OFS 1-2]\r\nbox = 12\r\nbreak = none\r\n[menu.ofs 2]\r\nspacing = -1\r\n";

void MeasureCorpus() {
  std::string target = "fuzz_measure_settings";
  Add(target, "every-setting.ini", kSettings);
  Add(target, "bad-lines.ini",
      "box = 5\n[MENU.OFS\n[MENU.OFS 20-10]\nbox = x\nspace = 99999999999\nbreak = 0x1FF\n"
      "[MENU.OFS 0-FFFFFFFFFFFFFFFF]\nlines = 0\nwhat = ever\n");

  target = "fuzz_measure_preview";
  const std::string text =
      "[00000000]\r\nNEW GAME|NOW\r\n[########]\r\n[00000001]\r\ncontinue\r\n[########]\r\n";
  // The small font, the settings and a text with a break and small letters.
  Add(target, "small-font.sized", Sized("") + Sized("") + Sized(kSettings) + text);
  // A font of its own: glyphs as tall as their atlas, the defaults taken from it.
  const samplekit::Font font = samplekit::MakeFont(100, 2, 12, 8, 50);
  Add(target, "own-font.sized", Sized(font.metrics) + Sized(font.atlas) + Sized("") + text);
}

void MergeCorpus() {
  const std::string target = "fuzz_log_merge";
  Add(target, "other-sources.log",
      "#Format: PAK\r\n#Source: game/GAME.MTD\r\nTIM/GAME_A.TIM\r\n#Format: OFS\r\n"
      "#Source: game/OTHER.OFS\r\nOTHER.txt\r\n");
  Add(target, "same-source-as-po.log", "#Format: OFS\r\n#Source: game/MENU.OFS\r\nMENU.po\r\n");
  Add(target, "edited-line.log", "#Format: OFS\r\n#Source: game/MENU.OFS\r\nMENU_ru.txt\r\n");
  Add(target, "odd.log",
      "\xEF\xBB\xBFjunk\r\n#Source:  game/A.OFS \r\n#Target x\r\n\r\n  #Format:\tOFS\n"
      "#Source: game/MENU.OFS\nMENU.txt\n#Format:OFS\n#Source: game/B.OFS\rB.txt\r#Source:");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make-fuzz-corpus SAMPLES_FOLDER CORPUS_FOLDER\n");
    return 2;
  }
  samples = argv[1];
  corpus = argv[2];
  try {
    BmpCorpus();
    TimCorpus();
    PackageCorpus();
    TextCorpus();
    PoCorpus();
    FontCorpus();
    LogCorpus();
    MeasureCorpus();
    MergeCorpus();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make-fuzz-corpus: %s\n", error.what());
    return 1;
  }
  return 0;
}

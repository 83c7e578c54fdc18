// Writes the bundled sample game files: two image packages with TIM images
// of 4, 8 and 16 bits, BMP images and one entry that is not an image, and a
// text table of menu strings, and a bitmap font of 96 glyphs.
// Usage: make-samples FOLDER

#include <cstdio>
#include <exception>
#include <string>

#include "samplegen/sample_kit.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-samples FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  try {
    using samplekit::Item;
    samplekit::WriteFile(folder + "/DATA.MTD",
                         samplekit::MakePackage({
                             {"LOGO.TIM", samplekit::MakeTim(4, 32, 16, 1)},
                             {"FACE.TIM", samplekit::MakeTim(8, 32, 32, 2)},
                             {"CREDITS.DAT", "Sample credits: made by eitool's generator.\n"},
                             {"SKY.TIM", samplekit::MakeTim(16, 24, 16, 3)},
                             {"TITLE.BMP", samplekit::MakeBmp24(20, 10, 4)},
                         }));
    samplekit::WriteFile(folder + "/MENU.MAD", samplekit::MakePackage({
                                                   {"BACK.TIM", samplekit::MakeTim(16, 16, 16, 5)},
                                                   {"CURSOR.bmp", samplekit::MakeBmp24(8, 8, 6)},
                                               }));
    const samplekit::TextTable menu =
        samplekit::MakeTextTable({"New Game", "Continue", "Options", "Sound: %d%%", "Quit"});
    samplekit::WriteFile(folder + "/MENU.OFS", menu.offsets);
    samplekit::WriteFile(folder + "/MENU.bin", menu.block);
    const samplekit::Font font = samplekit::MakeFont(96, 8, 12, 8);
    samplekit::WriteFile(folder + "/FONT.TAB", font.metrics);
    samplekit::WriteFile(folder + "/FONT.bmp", font.atlas);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make-samples: %s\n", error.what());
    return 1;
  }
  return 0;
}

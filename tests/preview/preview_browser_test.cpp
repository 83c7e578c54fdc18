// The preview in a real browser: headless Chromium draws the page, and the
// pixels of a known entry on its screenshot must be the glyphs' own, at 1x.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/bitmap/bmp_codec.h"
#include "core/formats/text/stored_text.h"
#include "core/measure/line_width.h"
#include "core/platform/lines.h"
#include "core/preview/preview_page.h"
#include "core/run/processing_run.h"
#include "support/program_run.h"
#include "support/test_support.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace eitool {
namespace {

namespace fs = std::filesystem;

std::string FindChromium() {
  for (const char* name : {"chromium", "chromium-browser"}) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const fs::path candidate = fs::path(std::string(rest.substr(0, colon))) / name;
      if (fs::exists(candidate)) return candidate.string();
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  return {};
}

// The screenshot as 24-bit pixels.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};

  Colour At(int x, int y) const {
    const unsigned char* p = pixels.get() + (static_cast<std::size_t>(y) * width + x) * 3;
    return Rgb(p[0], p[1], p[2]);
  }
};

// True when `expected` appears pixel for pixel somewhere on the shot.
bool Shows(const Screenshot& shot, const Bitmap& expected) {
  for (int top = 0; top + expected.Height() <= shot.height; ++top) {
    for (int left = 0; left + expected.Width() <= shot.width; ++left) {
      bool same = true;
      for (int y = 0; y < expected.Height() && same; ++y) {
        for (int x = 0; x < expected.Width() && same; ++x)
          same = shot.At(left + x, top + y) == expected.Pixel(x, y);
      }
      if (same) return true;
    }
  }
  return false;
}

// The line as the game draws it: on the atlas's background, each glyph's
// atlas pixels from the pen on.
Bitmap Drawn(const GlyphFont& font, std::string_view text, const LayoutSettings& layout) {
  const std::string stored = StoredBytesOf(text);
  Bitmap line(MeasureStored(font, stored, layout).width, font.LineHeight(), PixelFormat::kRgb24);
  line.FillRect({0, 0, line.Width(), line.Height()}, font.Background());
  int pen = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (i > 0) pen += layout.letter_spacing;
    const std::uint8_t shown = DecodeStoredByte(static_cast<std::uint8_t>(stored[i]));
    if (shown == kSpaceTextByte) {
      pen += layout.space_width;
    } else if (const auto glyph = font.GlyphOf(shown)) {
      line.CopyRect(pen, 0, font.Atlas(), font.AtlasRect(*glyph));
      pen += glyph->Width;
    }
  }
  return line;
}

TEST(PreviewBrowserTest, ChromiumDrawsAKnownEntryWithTheGlyphsOwnPixels) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string_view(ci) == "true") FAIL() << "chromium is not installed";
    GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
  }
  test::TempDir dir;
  test::ExtractTextAndFontProject(dir.Path(), {"HELLO WORLD", "QUIT"}, 24);
  // The translation uses letters: they show the new glyphs of the rebuild.
  const std::string translation = "\xC2\xDB\xD5\xCE\xC4 1";  // ВЫХОД 1
  dir.Write("text/MENU.txt", "[00000000]\r\nHELLO WORLD\r\n[########]\r\n[00000001]\r\n" +
                                 translation + "\r\n[########]\r\n");
  fs::create_directories(dir / "view");
  const std::string page =
      WritePreview(dir / "out", {dir / "text/result.log", dir / "font/result.log"}, dir / "view");

  const FontFiles old_files = ReadFontFiles(dir / "game/FONT.TAB");
  const GlyphFont old_font(old_files);
  const GlyphFont rebuilt(
      RebuildFontInMemory(old_files, LoadBmp(dir / "font/FONT.bmp"), "FONT.TAB"));
  const LayoutSettings layout{old_font.DefaultSpaceWidth(), old_font.DefaultLetterSpacing(),
                              std::nullopt};
  const Bitmap source_line = Drawn(old_font, "QUIT", layout);
  const Bitmap translated_line = Drawn(rebuilt, translation, layout);

  // The page draws once the browser has decoded its atlas images, which
  // happens off the page's clock: on a busy machine the screenshot can come
  // first. A later shot, with more time, shows what the page draws.
  Screenshot shot;
  for (const int budget_ms : {5000, 15000, 30000}) {
    const std::string shot_path = dir / "shot.png";
    test::ProgramRun run{chromium,
                         {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                          "--disable-background-networking", "--disable-component-update",
                          "--disable-sync", "--user-data-dir=" + (dir / "profile"),
                          "--force-device-scale-factor=1", "--force-color-profile=srgb",
                          "--hide-scrollbars", "--window-size=900,500",
                          "--virtual-time-budget=" + std::to_string(budget_ms),
                          "--screenshot=" + shot_path, "file://" + page},
                         dir.Path(),
                         test::StreamUse::kNullDevice,
                         test::StreamUse::kNullDevice,
                         test::StreamUse::kNullDevice};
    ASSERT_EQ(test::RunProgram(run).exit_code, 0);
    int channels = 0;
    shot.pixels.reset(stbi_load(shot_path.c_str(), &shot.width, &shot.height, &channels, 3));
    ASSERT_NE(shot.pixels, nullptr) << stbi_failure_reason();
    if (Shows(shot, source_line) && Shows(shot, translated_line)) break;
  }
  EXPECT_TRUE(Shows(shot, source_line)) << "the source line in the font as it is";
  EXPECT_TRUE(Shows(shot, translated_line)) << "the translation in the rebuilt font";
  // The same letters in the old font would show other glyphs.
  EXPECT_FALSE(Shows(shot, Drawn(old_font, translation, layout)));
}

}  // namespace
}  // namespace eitool

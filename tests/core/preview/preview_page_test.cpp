/*
 * Checks that a project's texts and fonts become one HTML page that stands alone, and that the PNG
 * and Base64 encoding behind its pictures is right. The page tests share a fixture that extracts a
 * small project into a temporary folder, whose logs they pass on. WritePreview is used where the
 * files on disk matter, while MeasureProject and PreviewPage give the page as a string. Refusals
 * arrive as Error, so those tests check the message and, where a page would have been written,
 * what is left on disk.
 */
#include "core/preview/preview_page.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/formats/font/font.h"
#include "core/platform/error.h"
#include "core/platform/lines.h"
#include "core/preview/png_image.h"
#include "core/run/processing_run.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;

TEST(PngImageTest, Base64PadsTheLastGroup) {
  // Three bytes make four characters, and "=" fills up a short last group. FF 00 80 splits into
  // the six-bit values 63, 48, 2 and 0, which are "/wCA"; its length is given because a zero byte
  // would otherwise end the string.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xFF\x00\x80", 3), "/wCA"}};
  for (const auto& [bytes, encoded] : cases) EXPECT_EQ(Base64(bytes), encoded) << encoded;
}

TEST(PngImageTest, APngStartsWithItsSignatureAndHoldsTheSize) {
  Bitmap bitmap(3, 2, PixelFormat::kIndexed8);
  const std::string png = EncodePng(bitmap);
  // The signature takes 8 bytes, the first chunk's length and type 8 more, so width and height,
  // four bytes each with the high byte first, fill bytes 16 to 23.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\3\0\0\0\2", 8));  // width, height
}

class PreviewPageTest : public ::testing::Test {
 protected:
  // Runs afresh before each test of the fixture. The second text is markup on purpose: written
  // into the page as it is, it would close the script early.
  void SetUp() override { test::ExtractTextAndFontProject(dir.Path(), {"HELLO", "</script><b>"}); }

  test::TempDir dir;
};

TEST_F(PreviewPageTest, ThePageIsOneFileThatNeedsNothingElse) {
  fs::create_directories(dir / "view");
  const std::string path =
      WritePreview(dir / "out", {dir / "text/result.log", dir / "font/result.log"}, dir / "view");
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(dir / "view"))
    written.push_back(entry.path().filename().string());
  // The whole listing is compared, so a temporary file left beside the page fails the test too.
  EXPECT_EQ(written, std::vector<std::string>{"preview.html"});
  EXPECT_FALSE(fs::exists(dir / "out"));
  const std::string page = test::ReadFile(path);
  EXPECT_EQ(page.find("://"), std::string::npos);  // no network
  EXPECT_EQ(page.find("src=\"", 0), std::string::npos);
  EXPECT_NE(page.find("data:image/png;base64,"), std::string::npos);
  // A translation's text cannot end the script: its bytes go as hex.
  EXPECT_EQ(page.find("</script>"), page.rfind("</script>"));
  // The entries, as the game's text bytes: HELLO is 48 45 4c 4c 4f.
  EXPECT_NE(page.find("[\"00000000\",\"48454c4c4f\",\"48454c4c4f\",30,30,"), std::string::npos);
}

// Only the text log is passed, so the font extracted by the fixture is not part of this project.
TEST_F(PreviewPageTest, ATableWithoutAFontSaysWhy) {
  MeasuredProject project = MeasureProject(dir / "out", {dir / "text/result.log"});
  const std::string page = PreviewPage(project);
  EXPECT_NE(page.find("why:\"the project holds no font\""), std::string::npos);
}

// What keeps a preview from being written says which file it is about, and
// a preview that would take the place of a file of the project, or show a
// log that is not there, writes nothing.
TEST_F(PreviewPageTest, APreviewThatCannotBeMadeSaysWhyAndWritesNothing) {
  // The folder exists beforehand, so a page missing from it later is due to the refusal and not to
  // a missing folder.
  fs::create_directories(dir / "fresh");
  dir.Write("view/preview.html", "the translator's page");
  // This log lists preview.html as its text file, which makes the page already in "view" a file of
  // the project that must not be replaced.
  const std::string listed =
      dir.Write("text/listed.log", "#Format: OFS\r\n#Source: " + (dir / "game/MENU.OFS") + "\r\n" +
                                       (dir / "view/preview.html") + "\r\n");
  struct Case {
    const char* what;
    std::vector<std::string> logs;
    std::string folder;
    std::string message;  // a part of it
  };
  for (const Case& c : {
           Case{"a log that is not there",
                {dir / "text/gone.log"},
                dir / "fresh",
                "Cannot open file " + (dir / "text/gone.log")},
           Case{"a page the log names as its text",
                {listed},
                dir / "view",
                "Cannot create file " + (dir / "view/preview.html")},
           Case{"a page that is a log", {dir / "text/result.log"}, dir / "text", ""},
       }) {
    SCOPED_TRACE(c.what);
    // An empty message marks the case that needs its own steps. It could not go through the common
    // check below, since searching for an empty string succeeds in any message.
    if (c.message.empty()) {
      // The log itself as the page: a log named preview.html.
      fs::copy_file(dir / "text/result.log", dir / "text/preview.html");
      try {
        WritePreview(dir / "out", {dir / "text/preview.html"}, dir / "text");
        ADD_FAILURE() << "the log was replaced by the page";
      } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("Cannot create file"), std::string::npos)
            << error.what();
      }
      // The untouched result.log serves as the reference for the copy that was at risk.
      EXPECT_EQ(test::ReadFile(dir / "text/preview.html"), test::ReadFile(dir / "text/result.log"));
      continue;
    }
    try {
      WritePreview(dir / "out", c.logs, c.folder);
      // This records a failure without leaving the test, so the checks of the disk below still
      // run.
      ADD_FAILURE() << "a page was written";
    } catch (const Error& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    EXPECT_FALSE(fs::exists(dir / "fresh/preview.html"));
    EXPECT_EQ(test::ReadFile(dir / "view/preview.html"), "the translator's page");
  }

  // An atlas too large to draw is named.
  MeasuredProject project;
  // The font is built in memory, so no huge file is needed: 4097 x 4097 is 16,785,409 pixels. Its
  // name is set before the move, after which the project owns it.
  auto font = std::make_unique<ProjectFont>();
  font->name = "HUGE.TAB";
  font->old = GlyphFont(FontFiles{"", Bitmap(4097, 4097, PixelFormat::kIndexed8)});
  project.fonts.push_back(std::move(font));
  try {
    PreviewPage(project);
    ADD_FAILURE() << "a page was made";
  } catch (const Error& error) {
    // Only the start of the message is compared, which must name the font and give the atlas size;
    // the wording after it may change freely.
    EXPECT_TRUE(std::string(error.what())
                    .starts_with("The atlas of HUGE.TAB, 4097 x 4097 pixels, is too large"))
        << error.what();
  }
}

}  // namespace
}  // namespace eitool

// The parts of the Win32 dialogs that need no dialog on screen.

#include "win32/dialog_parts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/file_kinds.h"
#include "core/platform/native_path.h"
#include "support/test_support.h"

namespace eitool {
namespace {

using Wides = std::vector<std::wstring>;

TEST(CommonDialogFilterTest, PairsBecomeZeroSeparatedAndEveryEntryKeepsItsNumber) {
  const struct {
    std::string_view filter;
    std::wstring expected;
  } cases[] = {
      {app::kSaveListFilter, std::wstring(L"Project list files (*.lst)\0*.lst\0\0", 34)},
      {"A (*.a;*.b)|*.a;*.b|Б|*.б", std::wstring(L"A (*.a;*.b)\0*.a;*.b\0Б\0*.б\0\0", 27)},
      // An empty half would end the list early in the dialog.
      {"A||B|*.b", std::wstring(L"A\0*\0B\0*.b\0\0", 11)},
      {"|*.a|B|*.b", std::wstring(L"*.a\0*.a\0B\0*.b\0\0", 15)},
      {std::string_view("A\0B|*.a", 7), std::wstring(L"AB\0*.a\0\0", 8)},
      {"Lonely", std::wstring(L"\0", 1)},
      {"A|*.a|B", std::wstring(L"A\0*.a\0\0", 7)},
      {"", std::wstring(L"\0", 1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(winui::CommonDialogFilter(c.filter), c.expected) << c.filter;
  }
}

TEST(CommonDialogFilterTest, TheOpenDialogKeepsEveryEntryInItsPlace) {
  // The dialog's entry number is what the model reads back: none may be lost.
  const std::wstring filter = winui::CommonDialogFilter(app::SelectLogFilter());
  std::size_t zeros = 0;
  for (const wchar_t c : filter) zeros += c == L'\0' ? 1 : 0;
  std::size_t bars = 0;
  for (const char c : app::SelectLogFilter()) bars += c == '|' ? 1 : 0;
  EXPECT_EQ(zeros, bars + 2);
}

TEST(PickedFilesTest, OneFileOrAFolderWithNames) {
  const struct {
    const char* what;
    std::wstring buffer;
    Wides files;
  } cases[] = {
      {"one file", std::wstring(L"C:\\game\\A.MTD\0\0", 15), {L"C:\\game\\A.MTD"}},
      {"several", std::wstring(L"C:\\game\0A.MTD\0Б.MAD\0\0", 21), {L"C:\\game\\A.MTD", L"C:\\game\\Б.MAD"}},
      {"several at a root", std::wstring(L"C:\\\0A.MTD\0B.MAD\0\0", 17), {L"C:\\A.MTD", L"C:\\B.MAD"}},
      {"nothing", std::wstring(L"\0\0", 2), {}},
      {"cut off", std::wstring(L"C:\\game\0A.MTD\0B.M", 17), {L"C:\\game\\A.MTD"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(winui::PickedFiles(c.buffer.data(), c.buffer.size()), c.files) << c.what;
  }
}

TEST(AcceptTypedFolderTest, AFolderIsTakenAFileIsNotAMissingOneIsCreatedOnceAgreed) {
  test::TempDir dir;
  dir.Write("file.txt", "x");
  std::filesystem::create_directories(ToNativePath(dir / "there"));
  const struct {
    const char* what;
    std::string path;
    bool agree;
    winui::FolderAnswer answer;
    bool asked;
    bool reported;
    bool folder_after;
  } cases[] = {
      {"an existing folder", dir / "there", true, winui::FolderAnswer::kTake, false, false, true},
      {"an existing file", dir / "file.txt", true, winui::FolderAnswer::kStay, false, false, false},
      {"a new folder, agreed", dir / "new/Папка/deep", true, winui::FolderAnswer::kTake, true, false, true},
      {"a new folder, refused", dir / "refused/x", false, winui::FolderAnswer::kStay, true, false, false},
      {"below a file", dir / "file.txt/x", true, winui::FolderAnswer::kStay, true, true, false},
      {"nothing typed", "", true, winui::FolderAnswer::kStay, false, false, false},
  };
  for (const auto& c : cases) {
    std::string asked;
    std::string reported;
    const winui::FolderAnswer answer = winui::AcceptTypedFolder(
        c.path,
        [&](const std::string& path) {
          asked = winui::CreateFolderQuestion(path);
          return c.agree;
        },
        [&](const std::string& message) { reported = message; });
    EXPECT_EQ(answer, c.answer) << c.what;
    EXPECT_EQ(!asked.empty(), c.asked) << c.what;
    if (c.asked) {
      EXPECT_EQ(asked, "The folder \"" + c.path + "\" does not exist.\nCreate it?") << c.what;
    }
    EXPECT_EQ(!reported.empty(), c.reported) << c.what << ": " << reported;
    if (!c.path.empty()) {
      EXPECT_EQ(std::filesystem::is_directory(ToNativePath(c.path)), c.folder_after) << c.what;
    }
  }
}

}  // namespace
}  // namespace eitool

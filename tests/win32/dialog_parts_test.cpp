// The parts of the Win32 dialogs that need no dialog on screen.

#include "win32/dialog_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/file_kinds.h"
#include "support/test_support.h"

namespace eitool {
namespace {

using Wides = std::vector<std::wstring>;

// Each entry becomes its text, a zero, its patterns and a zero, with one more zero closing the
// list. An empty pattern turns into "*", an empty text is replaced by the patterns, and a zero
// inside a text is dropped.
TEST(CommonDialogFilterTest, PairsBecomeZeroSeparatedAndEveryEntryKeepsItsNumber) {
  using Types = std::vector<app::FileType>;
  const struct {
    const char* what;
    Types types;
    // Built with an explicit length, since a plain literal would stop at its first zero. The count
    // includes the closing zeros.
    std::wstring expected;
  } cases[] = {
      {"the list file", app::SaveListTypes(),
       std::wstring(L"Project list files (*.lst)\0*.lst\0\0", 34)},
      {"two entries", Types{{"A (*.a;*.b)", "*.a;*.b"}, {"Б", "*.б"}},
       std::wstring(L"A (*.a;*.b)\0*.a;*.b\0Б\0*.б\0\0", 27)},
      // An empty half would end the list early in the dialog.
      {"no patterns", Types{{"A", ""}, {"B", "*.b"}}, std::wstring(L"A\0*\0B\0*.b\0\0", 11)},
      {"no text", Types{{"", "*.a"}, {"B", "*.b"}}, std::wstring(L"*.a\0*.a\0B\0*.b\0\0", 15)},
      {"a 0 inside", Types{{std::string("A\0B", 3), "*.a"}}, std::wstring(L"AB\0*.a\0\0", 8)},
      {"no entry", Types{}, std::wstring(L"\0", 1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(winui::CommonDialogFilter(c.types), c.expected) << c.what;
  }
}

TEST(CommonDialogFilterTest, TheOpenDialogKeepsEveryEntryInItsPlace) {
  // The dialog's entry number is what the model reads back: none may be lost.
  const std::wstring filter = winui::CommonDialogFilter(app::OpenDialogTypes());
  // Each entry adds two zeros and the list one more, so two entries make five. A lost or merged
  // entry would change the sum.
  std::size_t zeros = 0;
  for (const wchar_t c : filter) zeros += c == L'\0' ? 1 : 0;
  EXPECT_EQ(zeros, 2 * app::OpenDialogTypes().size() + 1);
}

// A single path stands alone; with several files the folder comes first and is joined to each
// name. "C:\" already ends in a backslash, so no second one is added. In the cut-off row "B.M" has
// no closing zero and is left out, while the complete name before it is kept.
TEST(PickedFilesTest, OneFileOrAFolderWithNames) {
  const struct {
    const char* what;
    std::wstring buffer;
    Wides files;
  } cases[] = {
      {"one file", std::wstring(L"C:\\game\\A.MTD\0\0", 15), {L"C:\\game\\A.MTD"}},
      {"several",
       std::wstring(L"C:\\game\0A.MTD\0Б.MAD\0\0", 21),
       {L"C:\\game\\A.MTD", L"C:\\game\\Б.MAD"}},
      {"several at a root",
       std::wstring(L"C:\\\0A.MTD\0B.MAD\0\0", 17),
       {L"C:\\A.MTD", L"C:\\B.MAD"}},
      {"nothing", std::wstring(L"\0\0", 2), {}},
      {"cut off", std::wstring(L"C:\\game\0A.MTD\0B.M", 17), {L"C:\\game\\A.MTD"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(winui::PickedFiles(c.buffer.data(), c.buffer.size()), c.files) << c.what;
  }
}

}  // namespace
}  // namespace eitool

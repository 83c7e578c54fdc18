// The dialogs' filters in Qt's form, and the folder chooser's
// rule for folders that do not exist yet.

#include "gui/file_filters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>
#include <string>
#include <vector>

#include "app/file_kinds.h"
#include "core/formats/format_table.h"
#include "gui/qt_dialogs.h"
#include "gui_test_support.h"
#include "support/test_support.h"

namespace eitool {
namespace {

QStringList ToQt(const std::vector<std::string>& texts) {
  QStringList list;
  for (const std::string& text : texts) list << QString::fromStdString(text);
  return list;
}

TEST(FileFilters, EveryEntryBecomesOneQtFilterInOrder) {
  EXPECT_EQ(gui::QtNameFilters(app::SelectLogFilter()),
            ToQt({"Vantor Packages (*.mtd *.mad)", "Vantor Text (*.ofs)", "Vantor Font (*.tab)",
                  "Project list files (*.lst) (*.lst)", "Log files (*.log) (*.log)",
                  "Vantor Packages, TIM images as BMP (*.mtd *.mad)",
                  "Vantor Text, as PO for translation editors (*.ofs)"}));
  EXPECT_EQ(gui::QtNameFilters(app::kSaveListFilter), ToQt({"Project list files (*.lst) (*.lst)"}));
  EXPECT_EQ(gui::QtNameFilters(app::kSaveResultsFilter), ToQt({"Text files (*.txt) (*.txt)"}));
}

// The window offers every row of the table of formats an entry of its own
// in the open dialog, chosen again by its text.
TEST(FileFilters, EveryFormatOfTheTableHasItsEntry) {
  const QStringList qt_filters = gui::QtNameFilters(app::SelectLogFilter());
  for (const FormatRow& row : Formats()) {
    const QString text = QString::fromUtf8(row.FilterText.data(), static_cast<qsizetype>(row.FilterText.size()));
    const int entry = gui::FilterEntryNumber(app::SelectLogFilter(), text);
    ASSERT_GT(entry, 0) << row.FilterText;
    EXPECT_TRUE(qt_filters[entry - 1].startsWith(text + " (")) << row.FilterText;
  }
}

TEST(FileFilters, TheSelectedFilterIsKnownByItsQtFilterOrByItsTextAlone) {
  const struct {
    const char* selected;
    int entry;
  } cases[] = {
      {"Vantor Packages (*.mtd *.mad)", 1}, {"Vantor Packages", 1},
      {"Vantor Text", 2},                   {"Vantor Font (*.tab)", 3},
      {"Project list files (*.lst)", 4},    {"Project list files (*.lst) (*.lst)", 4},
      {"Log files (*.log)", 5},             {"Log files (*.log) (*.log)", 5},
      {"Log files", 0},                     {"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gui::FilterEntryNumber(app::SelectLogFilter(), c.selected), c.entry) << c.selected;
  }
}

TEST(FolderChooser, AnExistingFolderIsTakenWithoutAQuestion) {
  test::TempDir dir;
  int questions = 0;
  const auto answer = gui::AcceptChosenFolder(QString::fromStdString(dir.Path()), [&](const QString&) {
    ++questions;
    return false;
  });
  EXPECT_EQ(answer, gui::FolderAnswer::kTake);
  EXPECT_EQ(questions, 0);
}

TEST(FolderChooser, AMissingFolderIsCreatedWithItsParentsOnlyWhenTheUserAgrees) {
  for (const bool agree : {true, false}) {
    test::TempDir dir;
    const std::string wanted = dir / "new/deeper/work";
    std::vector<std::string> asked;
    const auto answer =
        gui::AcceptChosenFolder(QString::fromStdString(wanted), [&](const QString& folder) {
          asked.push_back(folder.toStdString());
          return agree;
        });
    EXPECT_EQ(asked, std::vector<std::string>{wanted});
    EXPECT_EQ(answer, agree ? gui::FolderAnswer::kTake : gui::FolderAnswer::kStay);
    EXPECT_EQ(std::filesystem::is_directory(wanted), agree);
    EXPECT_EQ(std::filesystem::exists(dir / "new"), agree);
  }
}

TEST(FolderChooser, AFileIsNoFolder) {
  test::TempDir dir;
  const std::string file = dir.Write("notes.txt", "x");
  const auto answer =
      gui::AcceptChosenFolder(QString::fromStdString(file), [](const QString&) { return true; });
  EXPECT_EQ(answer, gui::FolderAnswer::kStay);
}

}  // namespace
}  // namespace eitool

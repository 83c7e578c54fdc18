// The dialogs' filters, the kinds of dropped files, and the folder chooser's
// rule for folders that do not exist yet.

#include "gui/file_filters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>
#include <string>
#include <vector>

#include "core/formats/format_table.h"
#include "gui/qt_dialogs.h"
#include "gui_test_support.h"
#include "support/test_support.h"

namespace eitool {
namespace {

using gui::FilterEntryOfDrop;
using gui::FilterEntryOfFile;
using gui::RefusedDrop;

QStringList ToQt(const std::vector<std::string>& texts) {
  QStringList list;
  for (const std::string& text : texts) list << QString::fromStdString(text);
  return list;
}

TEST(FileFilters, EveryEntryBecomesOneQtFilterInOrder) {
  EXPECT_EQ(gui::QtNameFilters(gui::SelectLogFilter()),
            ToQt({"Vantor Packages (*.mtd *.mad)", "Vantor Text (*.ofs)", "Vantor Font (*.tab)",
                  "Project list files (*.lst) (*.lst)", "Log files (*.log) (*.log)",
                  "Vantor Packages, TIM images as BMP (*.mtd *.mad)"}));
  EXPECT_EQ(gui::QtNameFilters(gui::kSaveListFilter), ToQt({"Project list files (*.lst) (*.lst)"}));
  EXPECT_EQ(gui::QtNameFilters(gui::kSaveResultsFilter), ToQt({"Text files (*.txt) (*.txt)"}));
}

// The window offers every row of the table of formats: an entry of its own
// in the open dialog, chosen again by its text, and drops of its files.
TEST(FileFilters, EveryFormatOfTheTableHasItsEntryAndItsDrops) {
  const QStringList qt_filters = gui::QtNameFilters(gui::SelectLogFilter());
  for (const FormatRow& row : Formats()) {
    const QString text = QString::fromUtf8(row.FilterText.data(), static_cast<qsizetype>(row.FilterText.size()));
    const int entry = gui::FilterEntryNumber(gui::SelectLogFilter(), text);
    ASSERT_GT(entry, 0) << row.FilterText;
    EXPECT_TRUE(qt_filters[entry - 1].startsWith(text + " (")) << row.FilterText;
    const std::string patterns(row.Patterns);
    const std::string extension = patterns.substr(1, patterns.find(';') - 1);
    const auto dropped = FilterEntryOfDrop(ToQt({"/game/FILE" + extension}));
    ASSERT_TRUE(std::holds_alternative<int>(dropped)) << extension;
    EXPECT_EQ(std::get<int>(dropped), entry);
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
    EXPECT_EQ(gui::FilterEntryNumber(gui::SelectLogFilter(), c.selected), c.entry) << c.selected;
  }
}

TEST(FileFilters, AFileMatchesTheEntryOfItsExtensionInAnyLetterCase) {
  const struct {
    const char* path;
    std::optional<int> entry;
  } cases[] = {
      {"/game/DATA.MTD", FilterEntry::kPackages},  {"/game/menu.mad", FilterEntry::kPackages},
      {"/game/Menu.Ofs", FilterEntry::kText},      {"/game/FONT.TAB", FilterEntry::kFont},
      {"/work/project.lst", FilterEntry::kListFiles}, {"/work/result.LOG", FilterEntry::kLogFiles},
      {"/game/MENU.bin", std::nullopt},            {"/game/mtd", std::nullopt},
      {"/game/.mtd", FilterEntry::kPackages},                {"/game/DATA.MTD.bak", std::nullopt},
      {"/game.mtd/README", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FilterEntryOfFile(c.path), c.entry) << c.path;
  }
}

TEST(FileFilters, ADropOfOneKindTakesThatKindsEntry) {
  const struct {
    std::vector<std::string> paths;
    FilterEntry entry;
  } cases[] = {
      {{"/g/DATA.MTD", "/g/MENU.MAD", "/g/data.mtd"}, FilterEntry::kPackages},
      {{"/g/MENU.OFS"}, FilterEntry::kText},
      {{"/g/FONT.TAB"}, FilterEntry::kFont},
      {{"/w/a.lst", "/w/b.LST"}, FilterEntry::kListFiles},
      {{"/w/result.log"}, FilterEntry::kLogFiles},
  };
  for (const auto& c : cases) {
    const auto kind = FilterEntryOfDrop(ToQt(c.paths));
    ASSERT_TRUE(std::holds_alternative<int>(kind)) << c.paths.front();
    EXPECT_EQ(std::get<int>(kind), c.entry) << c.paths.front();
  }
}

TEST(FileFilters, ADropOfMixedOrUnknownKindsIsRefusedWithAClearMessage) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "images.mtd");
  const struct {
    std::vector<std::string> paths;
    const char* message;
  } cases[] = {
      {{"/g/DATA.MTD", "/g/MENU.OFS"},
       "Cannot add these files together: image packages (*.mtd, *.mad) and text tables (*.ofs) "
       "are different kinds. Drop files of one kind at a time: image packages (*.mtd, *.mad), "
       "text tables (*.ofs), fonts (*.tab), project list files (*.lst) or project logs (*.log)."},
      {{"/w/result.log", "/w/project.lst"},
       "Cannot add these files together: project logs (*.log) and project list files (*.lst) "
       "are different kinds. Drop files of one kind at a time: image packages (*.mtd, *.mad), "
       "text tables (*.ofs), fonts (*.tab), project list files (*.lst) or project logs (*.log)."},
      {{"/g/DATA.MTD", "/g/MENU.bin"},
       "Cannot add \"MENU.bin\": only image packages (*.mtd, *.mad), text tables (*.ofs), fonts "
       "(*.tab), project list files (*.lst) and project logs (*.log) can be added."},
      {{dir / "images.mtd"}, "Cannot add the folder \"images.mtd\": drop the files themselves."},
      {{}, "Nothing to add: only files can be dropped on the list."},
  };
  for (const auto& c : cases) {
    const auto kind = FilterEntryOfDrop(ToQt(c.paths));
    ASSERT_TRUE(std::holds_alternative<RefusedDrop>(kind)) << c.message;
    EXPECT_EQ(std::get<RefusedDrop>(kind).message.toStdString(), c.message);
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

// Which dialog entry a file belongs to, and which drops the list takes.

#include "app/file_kinds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/open_dialog_entries.h"
#include "app_test_support.h"
#include "core/formats/format_table.h"
#include "support/test_support.h"

namespace eitool {
namespace {

using app::FilterEntryOfDrop;
using app::FilterEntryOfFile;
using app::OpenDialogEntries;
using app::RefusedDrop;

// Every row of the table of formats takes drops of its files, under its own entry.
TEST(FileKinds, EveryFormatOfTheTableTakesDropsOfItsFiles) {
  for (const FormatRow& row : Formats()) {
    // The text between the leading asterisk and the first semicolon is the extension. For
    // "*.mtd;*.mad", find gives 5, so four characters from index 1 make ".mtd". With a single
    // pattern find gives npos, and the huge count just takes the rest of the string.
    const std::string patterns(row.Patterns);
    const std::string extension = patterns.substr(1, patterns.find(';') - 1);
    const auto dropped = FilterEntryOfDrop({"/game/FILE" + extension});
    // A refusal holds no int, and std::get would throw on it below, so the test must stop here.
    ASSERT_TRUE(std::holds_alternative<int>(dropped)) << extension;
    // Entry numbers count from one, as the open dialog does, so entry 1 is element 0 of the list.
    EXPECT_EQ(OpenDialogEntries()[static_cast<std::size_t>(std::get<int>(dropped)) - 1].mode,
              RunMode::Extract(row));
  }
}

TEST(FileKinds, AFileMatchesTheEntryOfItsExtensionInAnyLetterCase) {
  const struct {
    const char* path;
    // Empty means the name belongs to no entry. Only the last extension of the file name counts:
    // "DATA.MTD.bak" and a dot in a folder's name match nothing. "/game/.mtd" does match, although
    // std::filesystem's extension() would call that name a stem with no extension.
    std::optional<int> entry;
  } cases[] = {
      {"/game/DATA.MTD", FilterEntry::kPackages},
      {"/game/menu.mad", FilterEntry::kPackages},
      {"/game/Menu.Ofs", FilterEntry::kText},
      {"/game/FONT.TAB", FilterEntry::kFont},
      {"/work/project.lst", FilterEntry::kListFiles},
      {"/work/result.LOG", FilterEntry::kLogFiles},
      {"/game/MENU.bin", std::nullopt},
      {"/game/mtd", std::nullopt},
      {"/game/.mtd", FilterEntry::kPackages},
      {"/game/DATA.MTD.bak", std::nullopt},
      {"/game.mtd/README", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FilterEntryOfFile(c.path), c.entry) << c.path;
  }
}

TEST(FileKinds, ADropOfOneKindTakesThatKindsEntry) {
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
    const auto kind = FilterEntryOfDrop(c.paths);
    // The failure text reads front(), so each case here needs at least one path; the empty drop is
    // a case of the refusals below.
    ASSERT_TRUE(std::holds_alternative<int>(kind)) << c.paths.front();
    EXPECT_EQ(std::get<int>(kind), c.entry) << c.paths.front();
  }
}

TEST(FileKinds, ADropOfMixedOrUnknownKindsIsRefusedWithAClearMessage) {
  test::TempDir dir;
  // The folder has to exist on disk. By its name alone "images.mtd" would pass for a package, just
  // as the paths above are accepted without their files being made.
  std::filesystem::create_directory(dir / "images.mtd");
  const struct {
    std::vector<std::string> paths;
    // Compared in full. The two kinds in conflict are named in the order they were dropped, logs
    // before list files in the second case, while the closing list of kinds keeps its fixed order.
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
    const auto kind = FilterEntryOfDrop(c.paths);
    ASSERT_TRUE(std::holds_alternative<RefusedDrop>(kind)) << c.message;
    EXPECT_EQ(std::get<RefusedDrop>(kind).message, c.message);
  }
}

}  // namespace
}  // namespace eitool

// The open dialog offers every row of the table of formats with its
// patterns, then the two kinds of project file, then the variants; a choice
// gives the run its mode.

#include "app/open_dialog_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/file_kinds.h"
#include "core/formats/package/package.h"
#include "core/formats/text/text_table.h"
#include "support/test_support.h"

namespace eitool::app {
namespace {

TEST(OpenDialogEntries, EveryFormatIsOfferedWithItsPatterns) {
  const std::vector<DialogEntry>& entries = OpenDialogEntries();
  for (const FormatRow& row : Formats()) {
    SCOPED_TRACE(std::string(row.LogName));
    const std::size_t index = static_cast<std::size_t>(&row - Formats().data());
    ASSERT_LT(index, entries.size());
    const DialogEntry& entry = entries[index];  // the formats come first, in table order
    EXPECT_EQ(entry.mode, RunMode::Extract(row));
    EXPECT_EQ(entry.text, row.FilterText);
    EXPECT_EQ(entry.patterns, row.Patterns);
    for (const std::string& extension : test::ExtensionsOf(row.Patterns)) {
      EXPECT_EQ(DialogEntryOfFile("Game" + extension), static_cast<int>(index) + 1) << extension;
    }
    ASSERT_LT(index, OpenDialogTypes().size());
    // Its text shows its patterns: "Vantor Packages (*.mtd *.mad)".
    std::string shown(row.Patterns);
    std::replace(shown.begin(), shown.end(), ';', ' ');
    EXPECT_EQ(OpenDialogTypes()[index], (FileType{std::string(row.FilterText) + " (" + shown + ")",
                                                  std::string(row.Patterns)}));
  }
}

TEST(OpenDialogEntries, KeepTheirOrderWithVariantsLast) {
  EXPECT_EQ(
      OpenDialogTypes(),
      (std::vector<FileType>{{"Vantor Packages (*.mtd *.mad)", "*.mtd;*.mad"},
                             {"Vantor Text (*.ofs)", "*.ofs"},
                             {"Vantor Font (*.tab)", "*.tab"},
                             {"Project list files (*.lst)", "*.lst"},
                             {"Log files (*.log)", "*.log"},
                             {"Vantor Packages, TIM images as BMP (*.mtd *.mad)", "*.mtd;*.mad"},
                             {"Vantor Text, as PO for translation editors (*.ofs)", "*.ofs"}}));
  const std::vector<DialogEntry>& entries = OpenDialogEntries();
  ASSERT_EQ(entries.size(), 7u);
  EXPECT_EQ(entries[6].mode, RunMode::Extract(*FormatByLogName("OFS")));
  EXPECT_EQ(entries[6].options.Variant, &kTextAsPo);
  EXPECT_EQ(entries[1].options.Variant, nullptr);
  EXPECT_EQ(DialogEntryOfFile("MENU.OFS"), 2);
  EXPECT_EQ(entries[5].mode, RunMode::Extract(*FormatByLogName("PAK")));
  EXPECT_EQ(entries[5].options.Variant, &kTimAsBmp);
  EXPECT_EQ(entries[0].options.Variant, nullptr);
  EXPECT_EQ(DialogEntryOfFile("DATA.MTD"), 1);  // a drop takes the plain entry
  EXPECT_EQ(entries[3].mode, RunMode::ReplayList());
  EXPECT_EQ(entries[4].mode, RunMode::ReplayLogs());
  EXPECT_EQ(entries[3].mode.Format(), nullptr);
  EXPECT_EQ(entries[4].mode.Format(), nullptr);
}

}  // namespace
}  // namespace eitool::app

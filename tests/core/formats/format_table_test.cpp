// The table of formats is what every front end offers: each row must be
// found by its log name and its command-line name, and offered by the open
// dialog's entries with its patterns.

#include "core/formats/format_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/run/run_modes.h"

namespace eitool {
namespace {

// "*.mtd;*.mad" -> {".mtd", ".mad"}
std::vector<std::string> ExtensionsOf(std::string_view patterns) {
  std::vector<std::string> extensions;
  while (!patterns.empty()) {
    const std::size_t end = patterns.find(';');
    extensions.emplace_back(patterns.substr(1, end == std::string_view::npos ? end : end - 1));
    patterns = end == std::string_view::npos ? std::string_view() : patterns.substr(end + 1);
  }
  return extensions;
}

TEST(FormatTable, EveryRowIsFoundByItsNamesAndOfferedByTheOpenDialog) {
  ASSERT_FALSE(Formats().empty());
  const std::vector<DialogEntry>& entries = OpenDialogEntries();
  for (const FormatRow& row : Formats()) {
    SCOPED_TRACE(std::string(row.LogName));
    EXPECT_EQ(FormatByLogName(row.LogName), &row);
    EXPECT_EQ(FormatByCliName(row.CliName), &row);
    ASSERT_NE(row.Extract, nullptr);
    ASSERT_NE(row.Insert, nullptr);

    const std::size_t index = static_cast<std::size_t>(&row - Formats().data());
    ASSERT_LT(index, entries.size());
    const DialogEntry& entry = entries[index];  // the formats come first, in table order
    EXPECT_EQ(entry.Format, &row);
    EXPECT_EQ(entry.Mode, row.Mode);
    EXPECT_EQ(entry.Text, row.FilterText);
    EXPECT_EQ(entry.Patterns, row.Patterns);
    for (const std::string& extension : ExtensionsOf(row.Patterns)) {
      EXPECT_TRUE(row.TakesFile("GAME" + extension)) << extension;
      EXPECT_EQ(DialogEntryOfFile("Game" + extension), static_cast<int>(index) + 1) << extension;
    }
    EXPECT_NE(OpenDialogFilter().find(std::string(row.FilterText) + "|" + std::string(row.Patterns)),
              std::string::npos);
  }
}

TEST(FormatTable, NamesAndModesAreUnique) {
  std::set<std::string_view> log_names, cli_names;
  std::set<RunMode> modes;
  for (const FormatRow& row : Formats()) {
    EXPECT_TRUE(log_names.insert(row.LogName).second) << row.LogName;
    EXPECT_TRUE(cli_names.insert(row.CliName).second) << row.CliName;
    EXPECT_TRUE(modes.insert(row.Mode).second) << row.LogName;
  }
}

TEST(FormatTable, TheOpenDialogKeepsItsFiltersInTheirOrderWithVariantsLast) {
  EXPECT_EQ(OpenDialogFilter(),
            "Vantor Packages|*.mtd;*.mad|Vantor Text|*.ofs|Vantor Font|*.tab|"
            "Project list files (*.lst)|*.lst|Log files (*.log)|*.log|"
            "Vantor Packages, TIM images as BMP|*.mtd;*.mad");
  const std::vector<DialogEntry>& entries = OpenDialogEntries();
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[5].Format, FormatByLogName("PAK"));
  EXPECT_TRUE(entries[5].Options.TimAsBmp);
  EXPECT_FALSE(entries[0].Options.TimAsBmp);
  EXPECT_EQ(DialogEntryOfFile("DATA.MTD"), 1);  // a drop takes the plain entry
  EXPECT_EQ(entries[3].Mode, RunMode::pmListRun);
  EXPECT_EQ(entries[4].Mode, RunMode::pmLogRun);
  EXPECT_EQ(entries[3].Format, nullptr);
  EXPECT_EQ(entries[4].Format, nullptr);
}

TEST(FormatTable, PatternsMatchTheEndOfANameInAnyLetterCase) {
  const struct {
    const char* patterns;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.mtd;*.mad", "DATA.MTD", true}, {"*.mtd;*.mad", "menu.Mad", true},
      {"*.mtd;*.mad", ".mtd", true},     {"*.mtd;*.mad", "DATA.MTD.bak", false},
      {"*.mtd;*.mad", "mtd", false},     {"*.ofs", "x.OFS", true},
      {"", "x.ofs", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesPatterns(c.patterns, c.name), c.matches) << c.name;
}

}  // namespace
}  // namespace eitool

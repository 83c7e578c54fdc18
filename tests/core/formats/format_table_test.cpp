// The table of formats is what every front end offers: each row must be
// found by its log name and its command-line name, and take its patterns.

#include "core/formats/format_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace eitool {
namespace {

TEST(FormatTable, EveryRowIsFoundByItsNamesAndTakesItsPatterns) {
  ASSERT_FALSE(Formats().empty());
  for (const FormatRow& row : Formats()) {
    SCOPED_TRACE(std::string(row.LogName));
    EXPECT_EQ(FormatByLogName(row.LogName), &row);
    EXPECT_EQ(FormatByCliName(row.CliName), &row);
    ASSERT_NE(row.Extract, nullptr);
    ASSERT_NE(row.Insert, nullptr);
    for (const std::string& extension : test::ExtensionsOf(row.Patterns)) {
      EXPECT_TRUE(row.TakesFile("GAME" + extension)) << extension;
    }
  }
}

// The command line makes a flag of each variant and the open dialog an
// entry: a variant without them, or a row offering one flag twice, would
// be a form nobody can choose.
TEST(FormatTable, EveryVariantHasItsFlagAndItsDialogEntry) {
  for (const FormatRow& row : Formats()) {
    std::set<std::string_view> flags;
    for (const ExtractVariant& variant : row.Variants) {
      SCOPED_TRACE(std::string(row.LogName) + " " + std::string(variant.CliFlag));
      EXPECT_TRUE(variant.CliFlag.starts_with("--"));
      EXPECT_TRUE(flags.insert(variant.CliFlag).second);
      EXPECT_FALSE(variant.CliHelp.empty());
      EXPECT_FALSE(variant.FormatsWithIt.empty());
      EXPECT_FALSE(variant.DialogSuffix.empty());
    }
  }
}

TEST(FormatTable, NamesAreUnique) {
  std::set<std::string_view> log_names, cli_names;
  for (const FormatRow& row : Formats()) {
    EXPECT_TRUE(log_names.insert(row.LogName).second) << row.LogName;
    EXPECT_TRUE(cli_names.insert(row.CliName).second) << row.CliName;
  }
}

TEST(FormatTable, PatternsMatchTheEndOfANameInAnyLetterCase) {
  const struct {
    const char* patterns;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.mtd;*.mad", "DATA.MTD", true},
      {"*.mtd;*.mad", "menu.Mad", true},
      {"*.mtd;*.mad", ".mtd", true},
      {"*.mtd;*.mad", "DATA.MTD.bak", false},
      {"*.mtd;*.mad", "mtd", false},
      {"*.ofs", "x.OFS", true},
      {"", "x.ofs", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesPatterns(c.patterns, c.name), c.matches) << c.name;
}

}  // namespace
}  // namespace eitool

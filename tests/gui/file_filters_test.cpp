// The dialogs' filters in Qt's form.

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

// The comparisons below are between QStringLists, so the expected texts are converted here one by
// one, keeping their order.
QStringList ToQt(const std::vector<std::string>& texts) {
  QStringList list;
  for (const std::string& text : texts) list << QString::fromStdString(text);
  return list;
}

TEST(FileFilters, EveryEntryBecomesOneQtFilterInOrder) {
  // Each expected filter ends in its patterns a second time: the entry's text already shows them,
  // and Qt takes the patterns from the closing parentheses. Order counts as well, because an entry
  // is later known by its position in this list.
  EXPECT_EQ(gui::QtNameFilters(app::OpenDialogTypes()),
            ToQt({"Vantor Packages (*.mtd *.mad) (*.mtd *.mad)", "Vantor Text (*.ofs) (*.ofs)",
                  "Vantor Font (*.tab) (*.tab)", "Project list files (*.lst) (*.lst)",
                  "Log files (*.log) (*.log)",
                  "Vantor Packages, TIM images as BMP (*.mtd *.mad) (*.mtd *.mad)",
                  "Vantor Text, as PO for translation editors (*.ofs) (*.ofs)"}));
  EXPECT_EQ(gui::QtNameFilters(app::SaveListTypes()), ToQt({"Project list files (*.lst) (*.lst)"}));
  EXPECT_EQ(gui::QtNameFilters(app::SaveJournalTypes()), ToQt({"Text files (*.txt) (*.txt)"}));
}

// The window offers every row of the table of formats an entry of its own
// in the open dialog, chosen again by its text.
TEST(FileFilters, EveryFormatOfTheTableHasItsEntry) {
  const QStringList qt_filters = gui::QtNameFilters(app::OpenDialogTypes());
  for (const FormatRow& row : Formats()) {
    const QString text =
        QString::fromUtf8(row.FilterText.data(), static_cast<qsizetype>(row.FilterText.size()));
    // The table separates patterns with semicolons and Qt with spaces, so *.mtd;*.mad has to
    // become (*.mtd *.mad) before the lookup.
    const QString shown =
        text + " (" +
        QString::fromUtf8(row.Patterns.data(), static_cast<qsizetype>(row.Patterns.size()))
            .replace(';', ' ') +
        ")";
    const int entry = gui::FilterEntryNumber(app::OpenDialogTypes(), shown);
    // Entry numbers start at 1 and 0 means no match, so the test has to stop here before entry - 1
    // is used as an index.
    ASSERT_GT(entry, 0) << row.FilterText;
    EXPECT_TRUE(qt_filters[entry - 1].startsWith(text + " (")) << row.FilterText;
  }
}

TEST(FileFilters, TheSelectedFilterIsKnownByItsQtFilterOrByItsTextAlone) {
  // A match needs the entry's whole text: "Vantor Packages (*.mtd *.mad)" gives 1 with or without
  // the repeated patterns, while the bare "Vantor Packages" gives 0, as does an empty selection.
  const struct {
    const char* selected;
    int entry;
  } cases[] = {
      {"Vantor Packages (*.mtd *.mad) (*.mtd *.mad)", 1},
      {"Vantor Packages (*.mtd *.mad)", 1},
      {"Vantor Text (*.ofs)", 2},
      {"Vantor Font (*.tab) (*.tab)", 3},
      {"Vantor Packages", 0},
      {"Project list files (*.lst)", 4},
      {"Project list files (*.lst) (*.lst)", 4},
      {"Log files (*.log)", 5},
      {"Log files (*.log) (*.log)", 5},
      {"Log files", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gui::FilterEntryNumber(app::OpenDialogTypes(), c.selected), c.entry) << c.selected;
  }
}

}  // namespace
}  // namespace eitool

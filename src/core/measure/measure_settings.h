#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The measuring settings file, `measure.ini`, beside the edited texts: per
// table, and per range of its entries, the box, the layout and the font.
// Every setting is optional; what it leaves out comes from the font and the
// table's own source entries. Its layout:
//
//   # MENU.OFS: the game file the table's "#Source:" line names
//   [MENU.OFS]
//   box = 200          # pixels a line may take
//   lines = 2          # lines the box holds (needs a line break byte)
//   space = 4          # pixels a space takes
//   spacing = 1        # pixels between two characters
//   break = 0x7C       # the text byte that starts a new line, or "none"
//   font = FONT.TAB    # the font, by its metrics file's name
//   overflow = error   # or "warning" (the default)
//
//   [MENU.OFS 10-1F]   # entries 0x10 to 0x1F, numbered as the header lines
//   box = 120
namespace eitool {

/// The name the settings file is found by, letter case aside.
inline constexpr std::string_view kMeasureSettingsName = "measure.ini";

/// What a section sets; what it leaves out stays unset.
struct MeasureRule {
  std::optional<int> box;
  std::optional<int> lines;
  std::optional<int> space_width;
  std::optional<int> letter_spacing;
  /// Set to nothing by "break = none".
  std::optional<std::optional<std::uint8_t>> line_break;
  std::optional<std::string> font;
  std::optional<bool> overflow_is_error;

  /// This rule with what `over` sets put over it.
  MeasureRule With(const MeasureRule& over) const;
};

/// One table's settings: the table's own section, then its ranges in file
/// order, a later one over an earlier one.
struct TableRules {
  MeasureRule table;
  struct Range {
    std::size_t first = 0;
    std::size_t last = 0;
    MeasureRule rule;
  };
  std::vector<Range> ranges;

  /// The rule for entry k.
  MeasureRule For(std::size_t k) const;
  /// True when a range sets a box: its entries do not count for the
  /// table's default box, since they are drawn in another one.
  bool BoxSetFor(std::size_t k) const { return For(k).box.has_value(); }
};

/// A line of the file that was not understood: it is left out.
struct SettingsProblem {
  std::size_t line = 0;  ///< from 1
  std::string text;
};

class MeasureSettings {
 public:
  /// Reads the settings from the file's text.
  static MeasureSettings Parse(std::string_view text);
  /// The settings of the folder `folder`: its measure.ini, or none.
  static MeasureSettings Find(const std::string& folder);

  /// The rules of the table whose game file is named `table_name`, letter
  /// case aside; empty when the file names it nowhere.
  TableRules ForTable(std::string_view table_name) const;
  const std::vector<SettingsProblem>& Problems() const { return problems_; }
  /// The file's path; empty when there is none.
  const std::string& Path() const { return path_; }

 private:
  struct Section {
    std::string table;
    std::optional<std::pair<std::size_t, std::size_t>> range;
    MeasureRule rule;
  };
  void ParseLine(std::string_view line, std::size_t number);
  void StartSection(std::string_view inside, std::size_t number);
  void SetValue(std::string_view key, std::string_view value, std::size_t number);

  std::vector<Section> sections_;
  std::vector<SettingsProblem> problems_;
  std::string path_;
};

}  // namespace eitool

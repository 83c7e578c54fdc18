/*
 * Reads line-based settings into sections of optional values and combines them into the rule for
 * one table entry. ParseLine hands a header to StartSection, which appends a section, and a
 * setting to SetValue, which writes to the section appended last, so line order matters. A line
 * that can't be used is noted in problems_ with its number and parsing goes on. ForTable then
 * gathers the sections naming a table, and TableRules::For lays the matching ranges over the
 * table-wide rule.
 */
#include "core/measure/measure_settings.h"

#include <charconv>

#include "core/platform/case_lookup.h"
#include "core/platform/file_stream.h"
#include "core/platform/lines.h"
#include "core/platform/paths.h"
#include "core/platform/size_limits.h"
#include "core/platform/text_format.h"
#include "core/platform/utf8.h"

namespace eitool {

namespace {

// The largest number a pixel setting takes: far past any screen.
constexpr long long kLargestSetting = 1'000'000;

std::optional<long long> NumberOf(std::string_view text, int base) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value, base);
  // The whole text must be the number: "12px" stops before the end and is refused, as is a value
  // too large for long long.
  if (error != std::errc() || at != end || text.empty()) return std::nullopt;
  return value;
}

// A decimal number, or a hexadecimal one after "0x".
std::optional<long long> SettingNumber(std::string_view text) {
  // from_chars takes no "0x" prefix even in base 16, so it is cut off first.
  if (text.starts_with("0x") || text.starts_with("0X")) return NumberOf(text.substr(2), 16);
  return NumberOf(text, 10);
}

}  // namespace

// A field set in `over` replaces this rule's, and an unset one leaves it as it was, so the rule
// applied last wins field by field.
MeasureRule MeasureRule::With(const MeasureRule& over) const {
  MeasureRule result = *this;
  if (over.box) result.box = over.box;
  if (over.lines) result.lines = over.lines;
  if (over.space_width) result.space_width = over.space_width;
  if (over.letter_spacing) result.letter_spacing = over.letter_spacing;
  if (over.line_break) result.line_break = over.line_break;
  if (over.font) result.font = over.font;
  if (over.overflow_is_error) result.overflow_is_error = over.overflow_is_error;
  return result;
}

// Both ends of a range belong to it. Where ranges overlap, the later one wins only in the fields
// it sets: with box 100 for 10-1F and then box 80 for 18, entry 0x18 gets 80 but keeps the first
// range's other settings.
MeasureRule TableRules::For(std::size_t k) const {
  MeasureRule rule = table;
  for (const Range& range : ranges) {
    if (k >= range.first && k <= range.last) rule = rule.With(range.rule);
  }
  return rule;
}

MeasureSettings MeasureSettings::Parse(std::string_view text) {
  MeasureSettings settings;
  const Lines lines = SplitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) settings.ParseLine(lines[i], i + 1);
  return settings;
}

MeasureSettings MeasureSettings::Find(const std::string& folder) {
  const std::optional<std::string> path =
      FindExistingIgnoringCase(JoinPath(folder, kMeasureSettingsName));
  // Having no settings file is no error: the result has no sections, so ForTable gives empty
  // rules.
  if (!path) return {};
  MeasureSettings settings = Parse(ReadWholeFile(*path, kSettingsLimit));
  settings.path_ = *path;
  return settings;
}

// Several sections may name the same table. Those without a range merge into one rule, while
// ranges are kept apart in file order, so a range overrides the table-wide rule even when it is
// written above it.
TableRules MeasureSettings::ForTable(std::string_view table_name) const {
  TableRules rules;
  for (const Section& section : sections_) {
    if (!SameNameIgnoringCase(section.table, table_name)) continue;
    if (section.range) {
      rules.ranges.push_back({section.range->first, section.range->second, section.rule});
    } else {
      rules.table = rules.table.With(section.rule);
    }
  }
  return rules;
}

void MeasureSettings::ParseLine(std::string_view line, std::size_t number) {
  // The comment is cut before anything else is looked at, so no name or value can contain '#'.
  const std::size_t comment = line.find('#');
  const std::string_view content = Trimmed(line.substr(0, comment));
  if (content.empty()) return;
  // A lone "[" fails the second test, so the content has at least two characters here and size() -
  // 2 can't wrap around.
  if (content.front() == '[' && content.back() == ']') {
    StartSection(Trimmed(content.substr(1, content.size() - 2)), number);
    return;
  }
  const std::size_t equals = content.find('=');
  if (equals == std::string_view::npos) {
    problems_.push_back({number, "neither a [TABLE] line nor a setting \"name = value\""});
    return;
  }
  // SetValue uses sections_.back(), which needs at least one section.
  if (sections_.empty()) {
    problems_.push_back({number, "a setting before the first [TABLE] line"});
    return;
  }
  SetValue(Trimmed(content.substr(0, equals)), Trimmed(content.substr(equals + 1)), number);
}

void MeasureSettings::StartSection(std::string_view inside, std::size_t number) {
  Section section;
  const std::size_t blank = inside.find_first_of(" \t");
  section.table = std::string(inside.substr(0, blank));
  if (blank != std::string_view::npos) {
    const std::string_view range = Trimmed(inside.substr(blank));
    const std::size_t dash = range.find('-');
    // Without a dash the whole text is the first number and also the last: "2A" is entry 42 alone,
    // "10-1F" entries 16 to 31. The digits are hexadecimal without a prefix, so "0x10" is refused.
    const auto first = NumberOf(Trimmed(range.substr(0, dash)), 16);
    const auto last =
        dash == std::string_view::npos ? first : NumberOf(Trimmed(range.substr(dash + 1)), 16);
    if (!first || !last || *first < 0 || *last < *first) {
      problems_.push_back({number, "\"" + QuotedForMessage(range) +
                                       "\" is no range of entries, such as 10-1F (hexadecimal, as "
                                       "the header lines number them); the section is left out"});
      // Its settings go to a section no table has.
      section.table.clear();
    } else {
      section.range = {static_cast<std::size_t>(*first), static_cast<std::size_t>(*last)};
    }
  }
  // Appended even when its range was refused; otherwise the settings below it would change the
  // section before it.
  sections_.push_back(std::move(section));
}

void MeasureSettings::SetValue(std::string_view key, std::string_view value, std::size_t number) {
  MeasureRule& rule = sections_.back().rule;
  const auto problem = [&](const std::string& text) { problems_.push_back({number, text}); };
  const std::optional<long long> n = SettingNumber(value);
  // Checks the range before narrowing to int. A refused value leaves the field as it was, so an
  // unset one still takes its value from the rule beneath.
  const auto pixels = [&](std::optional<int>& field, long long least) {
    if (!n || *n < least || *n > kLargestSetting) {
      problem(QuotedForMessage(key) + " takes a whole number from " + std::to_string(least) +
              " to " + std::to_string(kLargestSetting) + ", not \"" + QuotedForMessage(value) +
              "\"");
      return;
    }
    field = static_cast<int>(*n);
  };
  if (key == "box") {
    pixels(rule.box, 1);
  } else if (key == "lines") {
    pixels(rule.lines, 1);
  } else if (key == "space") {
    pixels(rule.space_width, 0);
  } else if (key == "spacing") {
    pixels(rule.letter_spacing, -kLargestSetting);
  } else if (key == "break") {
    if (value == "none") {
      rule.line_break = std::optional<std::uint8_t>();
    } else if (n && *n >= 1 && *n <= 255) {
      rule.line_break = std::optional<std::uint8_t>(static_cast<std::uint8_t>(*n));
    } else {
      problem("break takes a text byte from 1 to 255 (such as 0x7C) or none, not \"" +
              QuotedForMessage(value) + "\"");
    }
  } else if (key == "font") {
    rule.font = std::string(value);
  } else if (key == "overflow") {
    if (value == "error" || value == "warning") {
      rule.overflow_is_error = value == "error";
    } else {
      problem("overflow takes error or warning, not \"" + QuotedForMessage(value) + "\"");
    }
  } else {
    // Setting names must match exactly, so "Box" ends up here, although table names ignore case.
    problem("unknown setting \"" + QuotedForMessage(key) +
            "\" (known: box, lines, space, spacing, break, font, overflow)");
  }
}

}  // namespace eitool

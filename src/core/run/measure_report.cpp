/*
 * Words the problems of measured texts and hands them to the reporter, for a check or ahead of an
 * insertion. ProblemsOf builds the messages for both, and WorthReporting picks the tables.
 * ReportMeasurements gives the place to the reporter separately and adds a summary line per
 * reported table. MeasureBeforeInsertion measures by itself, puts the place in front of each
 * message, and throws after the last table if an overflow counts as an error.
 */
#include "core/run/measure_report.h"

#include <string>
#include <vector>

#include "core/formats/text/edited_text.h"
#include "core/formats/text/text_table.h"
#include "core/platform/error.h"
#include "core/platform/paths.h"
#include "core/platform/text_format.h"

namespace eitool {

namespace {

struct EntryProblem {
  std::string text;
  bool is_error = false;
};

// What the check says of one measured entry: its overflow (an error where
// the settings say so) and the characters the rebuilt font misdraws.
// Fuzzy and untranslated entries insert their source text, so that is
// what is measured: the message says so, or the translator would look for
// the fault in a translation that is not inserted.
std::string_view MeasuredText(const MeasuredEntry& entry) {
  // An entry that is both fuzzy and untranslated is described as fuzzy.
  if (entry.fuzzy) return " (fuzzy: its source text, which it inserts, is measured)";
  if (entry.untranslated) return " (untranslated: its source text is measured)";
  return {};
}

// One entry can give up to four problems, in a fixed order. The two glyph messages read
// `table.font`, so an entry with such characters must belong to a table that has a font.
std::vector<EntryProblem> ProblemsOf(const MeasuredTable& table, const MeasuredEntry& entry) {
  std::vector<EntryProblem> problems;
  const std::string name = table.name + ": entry " + EntryId(entry.index);
  const std::string_view measured = MeasuredText(entry);
  if (entry.TooWide()) {
    problems.push_back({name + " is " + std::to_string(entry.translation.width) +
                            " px wide, its box " + std::to_string(entry.box) + " px" +
                            std::string(measured),
                        entry.overflow_is_error});
  }
  if (entry.TooManyLines()) {
    problems.push_back({name + " has " + std::to_string(entry.translation.lines) +
                            " lines, its box " + std::to_string(entry.box_lines) +
                            std::string(measured),
                        entry.overflow_is_error});
  }
  if (!entry.missing_names.empty()) {
    // No error flag is given here or for the Latin letters below, so both stay warnings whatever
    // the settings say of overflows.
    problems.push_back({name + " uses " + entry.missing_names + ", which the rebuilt font " +
                        table.font->name + " has no glyph for" + std::string(measured)});
  }
  if (!entry.latin_as_cyrillic.empty()) {
    // The size counts characters: "g" gives "letter g" and "capital", "gh" gives "letters gh" and
    // "capitals".
    const bool one = entry.latin_as_cyrillic.size() == 1;
    problems.push_back({name + " uses the Latin small letter" + (one ? " " : "s ") +
                        entry.latin_as_cyrillic + ", which the rebuilt font " + table.font->name +
                        " shows as Cyrillic capital" + (one ? "" : "s") +
                        "; write Latin in capitals"});
  }
  return problems;
}

void ReportEntry(RunReporter& reporter, const MeasuredTable& table, const MeasuredEntry& entry) {
  if (!entry.HasProblem()) return;
  // The place is set before the first message because the texts name the table and entry but no
  // file or line.
  reporter.SetProblemPlace(table.text_path, entry.line, table.name);
  for (const EntryProblem& problem : ProblemsOf(table, entry)) {
    if (problem.is_error) {
      reporter.ReportCheckError(problem.text);
    } else {
      reporter.AddWarning(problem.text);
    }
  }
}

// A table a project of texts alone cannot measure is no news.
bool WorthReporting(const MeasuredProject& project, const MeasuredTable& table) {
  // Once the project has a font, a table without one is reported too, and TableLine then tells why
  // it was not measured.
  return table.font != nullptr || !project.fonts.empty();
}

std::string TableLine(const MeasuredTable& table) {
  // This case has to leave first, as the rest reads the font's name.
  if (table.font == nullptr) return table.name + ": not measured: " + table.not_measured + ".";
  std::string line = table.name + ": " + std::to_string(table.measured) + " entries measured in " +
                     table.font->name;
  // With no entry measured there is no widest one to name.
  if (table.measured > 0) {
    line += ", the widest " + std::to_string(table.widest_width) + " px (entry " +
            EntryId(table.widest_index) + ")";
  }
  const std::size_t over = table.overflow_count;
  return line + ", " + std::to_string(over) +
         OneOrMany(over, " overflows its box.", " overflow their box.");
}

}  // namespace

void ReportMeasurements(RunReporter& reporter, const MeasuredProject& project) {
  for (const SettingsNote& note : project.settings_notes) {
    reporter.SetProblemPlace(note.path, note.problem.line, {});
    reporter.AddWarning(note.problem.text +
                        (note.problem.line > 0 ? "; the line is left out" : ""));
  }
  for (const MeasuredTable& table : project.tables) {
    if (!WorthReporting(project, table)) continue;
    for (const MeasuredEntry& entry : table.entries) ReportEntry(reporter, table, entry);
    reporter.AddJournalLineEvenInCheck(TableLine(table));
  }
}

namespace {

// "MENU.txt:12: ", as an insertion's journal names where a problem is.
std::string PlaceInFile(std::string_view path, std::size_t line) {
  return std::string(FileNamePart(path)) + (line > 0 ? ":" + std::to_string(line) : "") + ": ";
}

}  // namespace

// Must run before the insertion writes its first file, since the error it throws says that nothing
// was written.
void MeasureBeforeInsertion(RunReporter& reporter, const std::string& work_dir,
                            const std::vector<std::string>& logs) {
  const MeasuredProject project = MeasureProject(work_dir, logs, false);
  for (const SettingsNote& note : project.settings_notes) {
    reporter.AddWarning(PlaceInFile(note.path, note.problem.line) + note.problem.text +
                        (note.problem.line > 0 ? "; the line is left out" : ""));
  }
  // Errors are gathered over all tables before the throw, so the translator sees the whole list in
  // one run.
  std::vector<std::string> errors;
  for (const MeasuredTable& table : project.tables) {
    if (!WorthReporting(project, table)) continue;
    for (const MeasuredEntry& entry : table.entries) {
      const std::string place = PlaceInFile(table.text_path, entry.line);
      for (const EntryProblem& problem : ProblemsOf(table, entry)) {
        if (problem.is_error) {
          // Just the two overflow problems can carry the error flag, which is why the closing
          // message speaks of overflows alone.
          errors.push_back(place + problem.text);
          reporter.AddError(errors.back());
        } else {
          reporter.AddWarning(place + problem.text);
        }
      }
    }
  }
  // Warnings alone let the insertion go on. Past this point there is at least one error, so
  // `size() - 1` cannot wrap around and front() exists.
  if (errors.empty()) return;
  const std::size_t more = errors.size() - 1;
  // With three errors the text gives the count 3, quotes the first and ends with "and 2 more";
  // with one, that ending is left out.
  throw Error(WithThousands(errors.size()) +
              OneOrMany(errors.size(), " line overflows its", " lines overflow their") +
              " box where " + std::string(kMeasureSettingsName) +
              " makes that an error (listed above): " + errors.front() +
              (more > 0 ? ", and " + WithThousands(more) + " more" : "") + ". Nothing was written");
}

}  // namespace eitool

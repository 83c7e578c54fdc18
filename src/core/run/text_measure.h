#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/measure/glyph_font.h"
#include "core/formats/kept_for_measuring.h"
#include "core/measure/line_width.h"
#include "core/measure/measure_settings.h"
#include "core/run/run_reporter.h"

// Every text table of a project measured in its font: the source entries in
// the font as it is, the translations in the font as its rebuild makes it.
namespace eitool {

/// A font of the project, as it is and as it is rebuilt.
struct ProjectFont {
  std::string Name;  ///< the metrics file's name, as the "#Source:" line gives it
  GlyphFont Old;
  GlyphFont Rebuilt;
  /// What a table's settings leave out: the space width and the spacing of
  /// the font as it is, worked out once, as they look at every glyph.
  LayoutSettings Defaults;
};

/// One entry of a table, measured.
struct MeasuredEntry {
  std::size_t Index = 0;
  std::size_t Line = 0;        ///< its line in the edited text (0: no translation)
  std::string SourceShown;     ///< the text bytes the game shows now (when all are kept)
  std::string Shown;           ///< the text bytes it shows after the insertion (when all are kept)
  bool Translated = false;     ///< its text differs from the source's
  bool Fuzzy = false;
  bool Untranslated = false;   ///< it inserts its source text as it is
  std::string FuzzyShown;      ///< a fuzzy entry's translation, not inserted (when all are kept)
  int FuzzyWidth = 0;          ///< its width in the rebuilt font
  LineWidth Source;            ///< (when kept)
  LineWidth Translation;
  LayoutSettings Layout;       ///< (when kept)
  int Box = 0;
  int BoxLines = 0;            ///< lines the box holds; 0 when not set
  bool OverflowIsError = false;
  std::string MissingNames;    ///< the translation's characters without a glyph, in UTF-8
  std::string LatinAsCyrillic; ///< its Latin small letters the rebuilt font draws as Cyrillic

  bool TooWide() const { return Translation.Width > Box; }
  bool TooManyLines() const { return BoxLines > 0 && Translation.Lines > BoxLines; }
  bool Overflows() const { return TooWide() || TooManyLines(); }
  bool HasProblem() const { return Overflows() || !MissingNames.empty() || !LatinAsCyrillic.empty(); }
};

/// One text table of the project.
struct MeasuredTable {
  std::string Name;      ///< the game file's name ("MENU.OFS")
  std::string TextPath;  ///< the edited text, resolved
  const ProjectFont* Font = nullptr;  ///< null when not measured
  std::string NotMeasured;            ///< why, when Font is null
  /// Every entry, or, when not all are kept, those with a problem.
  std::vector<MeasuredEntry> Entries;
  std::size_t Measured = 0;           ///< entries measured
  int WidestWidth = 0;                ///< the widest translation (first of equals)
  std::size_t WidestIndex = 0;
  std::size_t OverflowCount = 0;
};

/// A settings file's problem, for the check to report.
struct SettingsNote {
  std::string Path;
  SettingsProblem Problem;
};

struct MeasuredProject {
  std::vector<std::unique_ptr<ProjectFont>> Fonts;
  std::vector<MeasuredTable> Tables;
  std::vector<SettingsNote> SettingsNotes;
};

/// Reads, parses and rebuilds what measuring needs of the text tables and
/// fonts that the project logs `logs` (resolved against `work_dir`) list,
/// as a check's replay keeps them. A font that cannot be rebuilt is left
/// out: the replay reports it.
KeptForMeasuring ReadProjectForMeasuring(const std::string& work_dir, const std::vector<std::string>& logs);

/// Measures every kept text table in the font the settings name or the
/// project's only font. Without `keep_all` only the entries with a problem
/// are kept, without their bytes (the check needs no more, and tables run
/// to tens of thousands).
MeasuredProject MeasureKept(KeptForMeasuring kept, bool keep_all);

/// Both: what a preview draws.
MeasuredProject MeasureProject(const std::string& work_dir, const std::vector<std::string>& logs,
                               bool keep_all = true);

/// The check's report of the measuring: a warning (or, where the settings
/// say so, an error) per problem entry at its line of the edited text, and
/// a line per table.
void ReportMeasurements(RunReporter& state, const MeasuredProject& project);

/// An insertion's measuring before it writes anything: the same warnings
/// as the check's, as journal warnings; fails, and nothing is written,
/// when the settings make an entry's overflow an error.
void MeasureBeforeInsertion(RunReporter& state, const std::string& work_dir, const std::vector<std::string>& logs);

}  // namespace eitool

#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/formats/inserted_data.h"
#include "core/measure/glyph_font.h"
#include "core/measure/line_width.h"
#include "core/measure/measure_settings.h"

// Every text table of a project measured in its font: the source entries in
// the font as it is, the translations in the font as its rebuild makes it.
namespace eitool {

/// A font of the project, as it is and as it is rebuilt.
struct ProjectFont {
  std::string name;  ///< the metrics file's name, as the "#Source:" line gives it
  GlyphFont old;
  GlyphFont rebuilt;
  /// What a table's settings leave out: the space width and the spacing of
  /// the font as it is, worked out once, as they look at every glyph.
  LayoutSettings defaults;
};

/// One entry of a table, measured.
struct MeasuredEntry {
  std::size_t index = 0;
  std::size_t line = 0;      ///< its line in the edited text (0: no translation)
  std::string source_shown;  ///< the text bytes the game shows now (when all are kept)
  std::string shown;         ///< the text bytes it shows after the insertion (when all are kept)
  bool translated = false;   ///< its text differs from the source's
  bool fuzzy = false;
  bool untranslated = false;  ///< it inserts its source text as it is
  std::string fuzzy_shown;    ///< a fuzzy entry's translation, not inserted (when all are kept)
  int fuzzy_width = 0;        ///< its width in the rebuilt font
  LineWidth source;           ///< (when kept)
  LineWidth translation;
  LayoutSettings layout;  ///< (when kept)
  int box = 0;
  int box_lines = 0;  ///< lines the box holds; 0 when not set
  bool overflow_is_error = false;
  std::string missing_names;      ///< the translation's characters without a glyph, in UTF-8
  std::string latin_as_cyrillic;  ///< its Latin small letters the rebuilt font draws as Cyrillic

  bool TooWide() const { return translation.width > box; }
  bool TooManyLines() const { return box_lines > 0 && translation.lines > box_lines; }
  bool Overflows() const { return TooWide() || TooManyLines(); }
  bool HasProblem() const {
    return Overflows() || !missing_names.empty() || !latin_as_cyrillic.empty();
  }
};

/// One text table of the project.
struct MeasuredTable {
  std::string name;                   ///< the game file's name ("MENU.OFS")
  std::string text_path;              ///< the edited text, resolved
  const ProjectFont* font = nullptr;  ///< null when not measured
  std::string not_measured;           ///< why, when font is null
  /// Every entry, or, when not all are kept, those with a problem.
  std::vector<MeasuredEntry> entries;
  std::size_t measured = 0;  ///< entries measured
  int widest_width = 0;      ///< the widest translation (first of equals)
  std::size_t widest_index = 0;
  std::size_t overflow_count = 0;
};

/// A settings file's problem, for the check to report.
struct SettingsNote {
  std::string path;
  SettingsProblem problem;
};

struct MeasuredProject {
  std::vector<std::unique_ptr<ProjectFont>> fonts;
  std::vector<MeasuredTable> tables;
  std::vector<SettingsNote> settings_notes;
};

/// Reads, parses and rebuilds what measuring needs of the text tables and
/// fonts that the project logs `logs` (resolved against `work_dir`) list,
/// as a check's inserters hand them over. A font that cannot be rebuilt is left
/// out: the replay reports it.
InsertedData ReadProjectForMeasuring(const std::string& work_dir,
                                     const std::vector<std::string>& logs);

/// Measures every inserted text table in the font the settings name or the
/// project's only font. Without `keep_all` only the entries with a problem
/// are kept, without their bytes (the check needs no more, and tables run
/// to tens of thousands).
MeasuredProject MeasureInserted(InsertedData inserted, bool keep_all);

/// Both: what a preview draws.
MeasuredProject MeasureProject(const std::string& work_dir, const std::vector<std::string>& logs,
                               bool keep_all = true);

}  // namespace eitool

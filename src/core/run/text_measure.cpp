#include "core/run/text_measure.h"

#include <algorithm>
#include <array>
#include <optional>
#include <map>

#include "core/bitmap/bmp_codec.h"
#include "core/formats/text/printf_conversions.h"
#include "core/formats/text/text_table.h"
#include "core/platform/case_lookup.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/paths.h"
#include "core/platform/text_format.h"
#include "core/platform/utf8.h"
#include "core/run/log_files.h"
#include "core/run/project_log.h"

namespace eitool {

namespace {

// A "#Source:" line of a log with the line after it (the file its
// inserter reads), both resolved.
struct SourceLine {
  std::string Format;
  std::string Source;
  std::string Input;
};

std::vector<SourceLine> SourceLinesOf(const std::string& work_dir, const std::vector<std::string>& logs) {
  std::vector<SourceLine> found;
  for (const std::string& log : logs) {
    const std::string log_file = ResolveAgainst(work_dir, log);
    Lines lines;
    try {
      lines = LoadProjectLines(log_file, kLogLimit);
    } catch (const Error&) {
      continue;  // the replay reports it
    }
    // The files are found where the replay finds them.
    const LogFiles files(log_file, std::vector<std::string_view>(lines.begin(), lines.end()), work_dir);
    std::string format;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const LogTag tag = TagOf(lines[i]);
      if (tag == LogTag::kFormat) format = FirstWord(CutTag(lines[i], tag));
      if (tag != LogTag::kSource || i + 1 >= lines.size()) continue;
      found.push_back({format, ResolveAgainst(work_dir, CutTag(lines[i], tag)),
                       files.Resolve(lines[i + 1])});
    }
  }
  return found;
}

KeptFont ReadFont(const SourceLine& line) {
  std::string name(FileNamePart(line.Source));
  FontFiles old = ReadFontFiles(line.Source);
  FontFiles rebuilt = RebuildFontInMemory(old, LoadBmp(line.Input), name);
  return {std::move(name), std::move(old), std::move(rebuilt)};
}

KeptText ReadText(const SourceLine& line) {
  KeptText text{std::string(FileNamePart(line.Source)), line.Input, ReadExportedTexts(line.Source), {}};
  // Without the game's table (it could not be read) nothing is known of it.
  SourceTable source;
  if (text.SourceTexts) source = {text.SourceTexts->size(), text.SourceTexts};
  try {
    text.Entries = ReadEditedText(line.Input, source).entries;
  } catch (const Error& error) {
    text.NotRead = error.what();
  }
  return text;
}

std::unique_ptr<ProjectFont> ProjectFontOf(KeptFont& kept) {
  auto font = std::make_unique<ProjectFont>();
  font->Name = std::move(kept.Name);
  font->Old = GlyphFont(std::move(kept.Old));
  font->Rebuilt = GlyphFont(std::move(kept.Rebuilt));
  font->Defaults = {font->Old.DefaultSpaceWidth(), font->Old.DefaultLetterSpacing(), std::nullopt};
  return font;
}

// The font a table is drawn in: the one its settings name, else the
// project's only font.
const ProjectFont* FontForTable(const MeasuredProject& project, const MeasureRule& rule,
                                std::string& why_none) {
  if (rule.Font) {
    for (const auto& font : project.Fonts) {
      if (SameNameIgnoringCase(font->Name, *rule.Font)) return font.get();
    }
    why_none = "its font " + QuotedForMessage(*rule.Font) + " is not among the project's fonts";
    return nullptr;
  }
  if (project.Fonts.size() == 1) return project.Fonts.front().get();
  why_none = project.Fonts.empty()
                 ? "the project holds no font"
                 : "the project holds " + std::to_string(project.Fonts.size()) +
                       " fonts; name the table's font in " + std::string(kMeasureSettingsName);
  return nullptr;
}

// A text byte as the translator wrote it, or in words where it would not show.
std::string CharacterName(std::uint8_t text_byte) {
  const std::string utf8 = Cp1251ToUtf8(std::string(1, static_cast<char>(text_byte)));
  const std::optional<Utf8Char> c = DecodeUtf8At(utf8, 0);
  return c ? NameOfCharacter(c->code_point) : QuotedForMessage(utf8);
}

constexpr std::uint8_t kFirstLatinAsCyrillic = 'c';
constexpr std::uint8_t kLastLatinAsCyrillic = 'z';

// The Latin small letters of an edited text that the rebuilt font draws
// with a new glyph, by text byte.
std::array<bool, 256> LatinAsCyrillicIn(const GlyphFont& rebuilt) {
  std::array<bool, 256> shows_new{};
  for (std::uint8_t byte = kFirstLatinAsCyrillic; byte <= kLastLatinAsCyrillic; ++byte) {
    const std::size_t glyph = std::size_t{byte} - kFirstGlyphTextByte;
    shows_new[byte] = glyph >= kFirstNewGlyph && glyph < std::min(rebuilt.Count(), kFirstClearedGlyph);
  }
  return shows_new;
}

bool HasAny(std::string_view text, const std::array<bool, 256>& flagged) {
  return std::any_of(text.begin(), text.end(), [&](char c) { return flagged[static_cast<std::uint8_t>(c)]; });
}

// The edited text's characters whose shown byte has no glyph, named as the
// translator wrote them, and its Latin small letters that show a new glyph.
void NameTheTraps(MeasuredEntry& entry, std::string_view text, const std::array<bool, 256>& latin_as_cyrillic,
                  std::string_view words) {
  std::array<bool, 256> seen{};
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (seen[byte]) continue;
    seen[byte] = true;
    const std::uint8_t shown = ShownTextByte(EncodeTextByte(byte));
    if (entry.Translation.Missing.find(static_cast<char>(shown)) != std::string::npos) {
      entry.MissingNames += (entry.MissingNames.empty() ? "" : ", ") + CharacterName(byte);
    }
  }
  std::array<bool, 256> named{};
  for (const char c : words) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (!latin_as_cyrillic[byte] || named[byte]) continue;
    named[byte] = true;
    entry.LatinAsCyrillic += (entry.LatinAsCyrillic.empty() ? "" : ", ") + std::string(1, c);
  }
}

// The text without its printf conversions ("%d", "%s"): their letters are
// filled in by the game, not shown.
std::string WithoutConversions(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return std::string(text);
  std::string words;
  std::size_t from = 0;
  for (const PrintfConversion& conversion : PrintfConversions(text)) {
    words += text.substr(from, conversion.offset - from);
    from = conversion.offset + conversion.text.size();
  }
  return words + std::string(text.substr(from));
}

// What a rule leaves out comes from the font.
LayoutSettings LayoutOf(const MeasureRule& rule, const LayoutSettings& font_defaults) {
  LayoutSettings layout = font_defaults;
  if (rule.SpaceWidth) layout.SpaceWidth = *rule.SpaceWidth;
  if (rule.LetterSpacing) layout.LetterSpacing = *rule.LetterSpacing;
  if (rule.LineBreak) layout.LineBreak = *rule.LineBreak;
  return layout;
}

bool SameLayout(const LayoutSettings& a, const LayoutSettings& b) {
  return a.SpaceWidth == b.SpaceWidth && a.LetterSpacing == b.LetterSpacing && a.LineBreak == b.LineBreak;
}

// The measures of one table's entries, made anew only when a range of
// entries sets another layout: a table has tens of thousands of entries,
// and its ranges are few.
class TableMeasures {
 public:
  TableMeasures(const ProjectFont& font, const TableRules& rules)
      : font_(font),
        rules_(rules),
        font_defaults_(font.Defaults) {}

  /// The rule in force for entry k, with the measures of its layout.
  const MeasureRule& RuleFor(std::size_t k) {
    if (rules_.Ranges.empty() && source_) return rules_.Table;
    const MeasureRule* rule = &rules_.Table;
    if (!rules_.Ranges.empty()) {
      scratch_ = rules_.For(k);
      rule = &scratch_;
    }
    const LayoutSettings layout = LayoutOf(*rule, font_defaults_);
    if (!source_ || !SameLayout(layout, layout_)) {
      layout_ = layout;
      source_.emplace(font_.Old, layout, MeasuredBytes::kShown);
      translation_.emplace(font_.Rebuilt, layout, MeasuredBytes::kEdited);
      unchanged_.emplace(font_.Rebuilt, layout, MeasuredBytes::kShown);
    }
    return *rule;
  }

  const LayoutSettings& Layout() const { return layout_; }
  /// The game's text as it is, in the font as it is.
  const LineMeasure& Source() const { return *source_; }
  /// An edited text as its insertion stores it, in the rebuilt font.
  const LineMeasure& Translation() const { return *translation_; }
  /// The game's text left as it is, in the rebuilt font.
  const LineMeasure& Unchanged() const { return *unchanged_; }

 private:
  const ProjectFont& font_;
  const TableRules& rules_;
  const LayoutSettings font_defaults_;
  MeasureRule scratch_;
  LayoutSettings layout_;
  std::optional<LineMeasure> source_;
  std::optional<LineMeasure> translation_;
  std::optional<LineMeasure> unchanged_;
};

// The box that no setting gives: the widest source line, the game's
// longest original line being taken to fit.
int WidestSource(TableMeasures& measures, const std::vector<std::string>& source) {
  int widest = 0;
  for (std::size_t k = 0; k < source.size(); ++k) {
    if (measures.RuleFor(k).Box) continue;
    widest = std::max(widest, measures.Source().Of(source[k]).Width);
  }
  return widest;
}

// Every entry measured; kept are all of them, with their shown bytes, or
// only those with a problem. Run for tables of tens of thousands of
// entries: an entry without a problem costs its measure and no more.
void MeasureTable(MeasuredTable& table, const KeptText& text, const TableRules& rules, bool keep_all) {
  static const std::vector<std::string> kNoSource;
  const std::vector<std::string>& source = text.SourceTexts ? *text.SourceTexts : kNoSource;
  const std::vector<EditedEntry>& edited = text.Entries;
  TableMeasures measures(*table.Font, rules);
  const std::array<bool, 256> latin_as_cyrillic = LatinAsCyrillicIn(table.Font->Rebuilt);
  const int widest_source = WidestSource(measures, source);
  const std::size_t count = std::max(source.size(), edited.size());
  if (keep_all) table.Entries.reserve(count);
  table.Measured = count;
  for (std::size_t k = 0; k < count; ++k) {
    const MeasureRule& rule = measures.RuleFor(k);
    const std::string_view source_text = k < source.size() ? std::string_view(source[k]) : std::string_view();
    const EditedEntry* entry_text = k < edited.size() ? &edited[k] : nullptr;
    LineWidth translation =
        entry_text ? measures.Translation().Of(entry_text->text) : measures.Unchanged().Of(source_text);
    const int box = rule.Box.value_or(widest_source);
    const int box_lines = rule.Lines.value_or(0);
    if (translation.Width > table.WidestWidth || k == 0) {
      table.WidestWidth = translation.Width;
      table.WidestIndex = k;
    }
    const bool overflows = translation.Width > box || (box_lines > 0 && translation.Lines > box_lines);
    if (overflows) ++table.OverflowCount;
    // An untranslated entry is the game's own text: its Latin letters are
    // no slip of the translator's, and a fresh project has thousands.
    const bool untranslated = entry_text && entry_text->state == EntryState::kUntranslated;
    const std::string words = entry_text && !untranslated ? WithoutConversions(entry_text->text) : std::string();
    const bool has_traps = entry_text && (!translation.Missing.empty() || HasAny(words, latin_as_cyrillic));
    if (!keep_all && !has_traps && !overflows) continue;

    MeasuredEntry entry;
    entry.Translation = std::move(translation);
    entry.Box = box;
    entry.BoxLines = box_lines;
    entry.Index = k;
    entry.OverflowIsError = rule.OverflowIsError.value_or(false);
    entry.Layout = measures.Layout();
    entry.Source = measures.Source().Of(source_text);
    if (entry_text) {
      entry.Line = entry_text->line;
      entry.Fuzzy = entry_text->state == EntryState::kFuzzy;
      entry.Untranslated = untranslated;
      entry.Translated = entry_text->state == EntryState::kTranslated && entry_text->text != source_text;
      if (has_traps) NameTheTraps(entry, entry_text->text, latin_as_cyrillic, words);
    }
    if (keep_all) {
      entry.SourceShown = source_text;
      entry.Shown = entry_text ? TextBytesOf(StoredBytesOf(entry_text->text)) : std::string(source_text);
      if (entry.Fuzzy) {
        entry.FuzzyShown = TextBytesOf(StoredBytesOf(entry_text->fuzzy_translation));
        entry.FuzzyWidth = measures.Translation().Of(entry_text->fuzzy_translation).Width;
      }
    }
    table.Entries.push_back(std::move(entry));
  }
}

const MeasureSettings& SettingsOf(const std::string& folder, std::map<std::string, MeasureSettings>& by_folder,
                                  std::vector<SettingsNote>& notes) {
  auto found = by_folder.find(folder);
  if (found != by_folder.end()) return found->second;
  MeasureSettings settings;
  try {
    settings = MeasureSettings::Find(folder);
  } catch (const Error& error) {
    notes.push_back({JoinPath(folder, kMeasureSettingsName), {0, error.what()}});
  }
  for (const SettingsProblem& problem : settings.Problems()) notes.push_back({settings.Path(), problem});
  return by_folder.emplace(folder, std::move(settings)).first->second;
}

}  // namespace

KeptForMeasuring ReadProjectForMeasuring(const std::string& work_dir, const std::vector<std::string>& logs) {
  KeptForMeasuring kept;
  for (const SourceLine& line : SourceLinesOf(work_dir, logs)) {
    try {
      if (line.Format == "FNT") kept.Fonts.push_back(ReadFont(line));
      if (line.Format == "OFS") kept.Texts.push_back(ReadText(line));
    } catch (const Error&) {
      // The replay reports why the font cannot be rebuilt.
    }
  }
  return kept;
}

MeasuredProject MeasureKept(KeptForMeasuring kept, bool keep_all) {
  MeasuredProject project;
  for (KeptFont& font : kept.Fonts) project.Fonts.push_back(ProjectFontOf(font));
  std::map<std::string, MeasureSettings> settings_by_folder;
  for (const KeptText& text : kept.Texts) {
    MeasuredTable table;
    table.Name = text.TableName;
    table.TextPath = text.TextPath;
    const MeasureSettings& settings =
        SettingsOf(std::string(FolderPart(text.TextPath)), settings_by_folder, project.SettingsNotes);
    const TableRules rules = settings.ForTable(table.Name);
    table.Font = FontForTable(project, rules.Table, table.NotMeasured);
    if (table.Font != nullptr && !text.NotRead.empty()) {
      table.Font = nullptr;
      table.NotMeasured = text.NotRead;
    }
    if (table.Font != nullptr) MeasureTable(table, text, rules, keep_all);
    project.Tables.push_back(std::move(table));
  }
  return project;
}

MeasuredProject MeasureProject(const std::string& work_dir, const std::vector<std::string>& logs,
                               bool keep_all) {
  return MeasureKept(ReadProjectForMeasuring(work_dir, logs), keep_all);
}

namespace {

struct EntryProblem {
  std::string Text;
  bool IsError = false;
};

// What the check says of one measured entry: its overflow (an error where
// the settings say so) and the characters the rebuilt font misdraws.
// Fuzzy and untranslated entries insert their source text, so that is
// what is measured: the message says so, or the translator would look for
// the fault in a translation that is not inserted.
std::string_view MeasuredText(const MeasuredEntry& entry) {
  if (entry.Fuzzy) return " (fuzzy: its source text, which it inserts, is measured)";
  if (entry.Untranslated) return " (untranslated: its source text is measured)";
  return {};
}

std::vector<EntryProblem> ProblemsOf(const MeasuredTable& table, const MeasuredEntry& entry) {
  std::vector<EntryProblem> problems;
  const std::string name = table.Name + ": entry " + EntryId(entry.Index);
  const std::string_view measured = MeasuredText(entry);
  if (entry.TooWide()) {
    problems.push_back({name + " is " + std::to_string(entry.Translation.Width) + " px wide, its box " +
                            std::to_string(entry.Box) + " px" + std::string(measured),
                        entry.OverflowIsError});
  }
  if (entry.TooManyLines()) {
    problems.push_back({name + " has " + std::to_string(entry.Translation.Lines) + " lines, its box " +
                            std::to_string(entry.BoxLines) + std::string(measured),
                        entry.OverflowIsError});
  }
  if (!entry.MissingNames.empty()) {
    problems.push_back({name + " uses " + entry.MissingNames + ", which the rebuilt font " + table.Font->Name +
                        " has no glyph for" + std::string(measured)});
  }
  if (!entry.LatinAsCyrillic.empty()) {
    const bool one = entry.LatinAsCyrillic.size() == 1;
    problems.push_back({name + " uses the Latin small letter" + (one ? " " : "s ") + entry.LatinAsCyrillic +
                        ", which the rebuilt font " + table.Font->Name + " shows as Cyrillic capital" +
                        (one ? "" : "s") + "; write Latin in capitals"});
  }
  return problems;
}

void ReportEntry(RunReporter& state, const MeasuredTable& table, const MeasuredEntry& entry) {
  if (!entry.HasProblem()) return;
  state.SetProblemPlace(table.TextPath, entry.Line, table.Name);
  for (const EntryProblem& problem : ProblemsOf(table, entry)) {
    if (problem.IsError) {
      state.ReportCheckError(problem.Text);
    } else {
      state.AddWarning(problem.Text);
    }
  }
}

// A table a project of texts alone cannot measure is no news.
bool WorthReporting(const MeasuredProject& project, const MeasuredTable& table) {
  return table.Font != nullptr || !project.Fonts.empty();
}

std::string TableLine(const MeasuredTable& table) {
  if (table.Font == nullptr) return table.Name + ": not measured: " + table.NotMeasured + ".";
  std::string line = table.Name + ": " + std::to_string(table.Measured) + " entries measured in " + table.Font->Name;
  if (table.Measured > 0) {
    line += ", the widest " + std::to_string(table.WidestWidth) + " px (entry " + EntryId(table.WidestIndex) + ")";
  }
  const std::size_t over = table.OverflowCount;
  return line + ", " + std::to_string(over) + OneOrMany(over, " overflows its box.", " overflow their box.");
}

}  // namespace

void ReportMeasurements(RunReporter& state, const MeasuredProject& project) {
  for (const SettingsNote& note : project.SettingsNotes) {
    state.SetProblemPlace(note.Path, note.Problem.Line, {});
    state.AddWarning(note.Problem.Text + (note.Problem.Line > 0 ? "; the line is left out" : ""));
  }
  for (const MeasuredTable& table : project.Tables) {
    if (!WorthReporting(project, table)) continue;
    for (const MeasuredEntry& entry : table.Entries) ReportEntry(state, table, entry);
    state.AddJournalLine(TableLine(table));
  }
}

namespace {

// "MENU.txt:12: ", as an insertion's journal names where a problem is.
std::string PlaceInFile(std::string_view path, std::size_t line) {
  return std::string(FileNamePart(path)) + (line > 0 ? ":" + std::to_string(line) : "") + ": ";
}

}  // namespace

void MeasureBeforeInsertion(RunReporter& state, const std::string& work_dir, const std::vector<std::string>& logs) {
  const MeasuredProject project = MeasureProject(work_dir, logs, false);
  for (const SettingsNote& note : project.SettingsNotes) {
    state.AddWarning(PlaceInFile(note.Path, note.Problem.Line) + note.Problem.Text +
                     (note.Problem.Line > 0 ? "; the line is left out" : ""));
  }
  std::vector<std::string> errors;
  for (const MeasuredTable& table : project.Tables) {
    if (!WorthReporting(project, table)) continue;
    for (const MeasuredEntry& entry : table.Entries) {
      const std::string place = PlaceInFile(table.TextPath, entry.Line);
      for (const EntryProblem& problem : ProblemsOf(table, entry)) {
        if (problem.IsError) {
          errors.push_back(place + problem.Text);
          state.AddError(errors.back());
        } else {
          state.AddWarning(place + problem.Text);
        }
      }
    }
  }
  if (errors.empty()) return;
  const std::size_t more = errors.size() - 1;
  throw Error(WithThousands(errors.size()) + OneOrMany(errors.size(), " line overflows its", " lines overflow their") +
              " box where " + std::string(kMeasureSettingsName) + " makes that an error (listed above): " +
              errors.front() + (more > 0 ? ", and " + WithThousands(more) + " more" : "") + ". Nothing was written");
}

}  // namespace eitool

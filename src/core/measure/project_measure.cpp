#include "core/measure/project_measure.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "core/bitmap/bmp_codec.h"
#include "core/formats/font/font.h"
#include "core/formats/text/edited_text.h"
#include "core/formats/text/inserted_text.h"
#include "core/formats/text/printf_conversions.h"
#include "core/formats/text/stored_text.h"
#include "core/formats/text/text_table.h"
#include "core/platform/case_lookup.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/paths.h"
#include "core/platform/utf8.h"
#include "core/project/log_files.h"
#include "core/project/project_log.h"

namespace eitool {

namespace {

// A text table's or a font's "#Source:" line with the line after it (the
// file its inserter reads), both resolved as the replay resolves them.
struct SourceLine {
  std::string source;
  std::string input;
};

RebuiltFont ReadFont(const SourceLine& line) {
  std::string name(FileNamePart(line.source));
  FontFiles old = ReadFontFiles(line.source);
  FontFiles rebuilt = RebuildFontInMemory(old, LoadBmp(line.input), name);
  return {std::move(name), std::move(old.Metrics), std::move(old.Atlas), std::move(rebuilt.Metrics),
          std::move(rebuilt.Atlas)};
}

InsertedText ReadText(const SourceLine& line) {
  std::optional<std::vector<std::string>> source_texts = ReadExportedTexts(line.source);
  // Without the game's table (it could not be read) nothing is known of it.
  SourceTable source;
  if (source_texts) source = {source_texts->size(), source_texts};
  std::vector<EditedEntry> entries;
  std::string not_read;
  try {
    entries = ReadEditedText(line.input, source).entries;
  } catch (const Error& error) {
    not_read = error.what();
  }
  InsertedText text = TextAsInserted(std::string(FileNamePart(line.source)), line.input,
                                     std::move(source_texts), std::move(entries));
  text.not_read = std::move(not_read);
  return text;
}

// Reads what measuring needs of `section` of a log, `lines` (its inserter
// takes the one line after its "#Source:" line, whatever that holds).
void ReadSection(const LogSection& section, const Lines& lines, const LogFiles& files,
                 const std::string& work_dir, InsertedData& inserted) {
  const std::string format = FormatNameOf(section);
  const bool font = format == kFontRow.LogName;
  const bool text = format == kTextTableRow.LogName;
  const std::size_t input = section.first_line + 1;
  if ((!font && !text) || input >= lines.size()) return;
  const SourceLine line{ResolveAgainst(work_dir, SourceAsWritten(section)),
                        files.Resolve(lines[input])};
  try {
    if (font) inserted.fonts.push_back(ReadFont(line));
    if (text) inserted.texts.push_back(ReadText(line));
  } catch (const Error&) {
    // The replay reports why the font cannot be rebuilt.
  }
}

std::unique_ptr<ProjectFont> ProjectFontOf(RebuiltFont& rebuilt) {
  auto font = std::make_unique<ProjectFont>();
  font->name = std::move(rebuilt.name);
  font->old = GlyphFont(FontFiles{std::move(rebuilt.old_metrics), std::move(rebuilt.old_atlas)});
  font->rebuilt =
      GlyphFont(FontFiles{std::move(rebuilt.new_metrics), std::move(rebuilt.new_atlas)});
  font->defaults = {font->old.DefaultSpaceWidth(), font->old.DefaultLetterSpacing(), std::nullopt};
  return font;
}

// The font a table is drawn in: the one its settings name, else the
// project's only font.
const ProjectFont* FontForTable(const MeasuredProject& project, const MeasureRule& rule,
                                std::string& why_none) {
  if (rule.font) {
    for (const auto& font : project.fonts) {
      if (SameNameIgnoringCase(font->name, *rule.font)) return font.get();
    }
    why_none = "its font " + QuotedForMessage(*rule.font) + " is not among the project's fonts";
    return nullptr;
  }
  if (project.fonts.size() == 1) return project.fonts.front().get();
  why_none = project.fonts.empty()
                 ? "the project holds no font"
                 : "the project holds " + std::to_string(project.fonts.size()) +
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
    shows_new[byte] =
        glyph >= kFirstNewGlyph && glyph < std::min(rebuilt.Count(), kFirstClearedGlyph);
  }
  return shows_new;
}

bool HasAny(std::string_view text, const std::array<bool, 256>& flagged) {
  return std::any_of(text.begin(), text.end(),
                     [&](char c) { return flagged[static_cast<std::uint8_t>(c)]; });
}

// The edited text's characters whose shown byte has no glyph, named as the
// translator wrote them, and its Latin small letters that show a new glyph.
void NameTheTraps(MeasuredEntry& entry, std::string_view text,
                  const std::array<bool, 256>& latin_as_cyrillic, std::string_view words) {
  std::array<bool, 256> seen{};
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (seen[byte]) continue;
    seen[byte] = true;
    const std::uint8_t shown = DecodeStoredByte(EncodeTextByte(byte));
    if (entry.translation.missing.find(static_cast<char>(shown)) != std::string::npos) {
      entry.missing_names += (entry.missing_names.empty() ? "" : ", ") + CharacterName(byte);
    }
  }
  std::array<bool, 256> named{};
  for (const char c : words) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (!latin_as_cyrillic[byte] || named[byte]) continue;
    named[byte] = true;
    entry.latin_as_cyrillic += (entry.latin_as_cyrillic.empty() ? "" : ", ") + std::string(1, c);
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
  if (rule.space_width) layout.space_width = *rule.space_width;
  if (rule.letter_spacing) layout.letter_spacing = *rule.letter_spacing;
  if (rule.line_break) layout.line_break = *rule.line_break;
  return layout;
}

bool SameLayout(const LayoutSettings& a, const LayoutSettings& b) {
  return a.space_width == b.space_width && a.letter_spacing == b.letter_spacing &&
         a.line_break == b.line_break;
}

// The measures of one table's entries, made anew only when a range of
// entries sets another layout: a table has tens of thousands of entries,
// and its ranges are few.
class TableMeasures {
 public:
  TableMeasures(const ProjectFont& font, const TableRules& rules)
      : font_(font), rules_(rules), font_defaults_(font.defaults) {}

  /// The rule in force for entry k, with the measures of its layout.
  const MeasureRule& RuleFor(std::size_t k) {
    if (rules_.ranges.empty() && source_) return rules_.table;
    const MeasureRule* rule = &rules_.table;
    if (!rules_.ranges.empty()) {
      scratch_ = rules_.For(k);
      rule = &scratch_;
    }
    const LayoutSettings layout = LayoutOf(*rule, font_defaults_);
    if (!source_ || !SameLayout(layout, layout_)) {
      layout_ = layout;
      source_.emplace(font_.old, layout, MeasuredBytes::kShown);
      translation_.emplace(font_.rebuilt, layout, MeasuredBytes::kEdited);
      unchanged_.emplace(font_.rebuilt, layout, MeasuredBytes::kShown);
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
    if (measures.RuleFor(k).box) continue;
    widest = std::max(widest, measures.Source().Of(source[k]).width);
  }
  return widest;
}

// Every entry measured; kept are all of them, with their shown bytes, or
// only those with a problem. Run for tables of tens of thousands of
// entries: an entry without a problem costs its measure and no more.
void MeasureTable(MeasuredTable& table, const InsertedText& text, const TableRules& rules,
                  bool keep_all) {
  static const std::vector<std::string> no_source;
  const std::vector<std::string>& source = text.source_texts ? *text.source_texts : no_source;
  const std::vector<InsertedEntry>& edited = text.entries;
  TableMeasures measures(*table.font, rules);
  const std::array<bool, 256> latin_as_cyrillic = LatinAsCyrillicIn(table.font->rebuilt);
  const int widest_source = WidestSource(measures, source);
  const std::size_t count = std::max(source.size(), edited.size());
  if (keep_all) table.entries.reserve(count);
  table.measured = count;
  for (std::size_t k = 0; k < count; ++k) {
    const MeasureRule& rule = measures.RuleFor(k);
    const std::string_view source_text =
        k < source.size() ? std::string_view(source[k]) : std::string_view();
    const InsertedEntry* entry_text = k < edited.size() ? &edited[k] : nullptr;
    LineWidth translation = entry_text ? measures.Translation().Of(entry_text->text)
                                       : measures.Unchanged().Of(source_text);
    const int box = rule.box.value_or(widest_source);
    const int box_lines = rule.lines.value_or(0);
    if (translation.width > table.widest_width || k == 0) {
      table.widest_width = translation.width;
      table.widest_index = k;
    }
    const bool overflows =
        translation.width > box || (box_lines > 0 && translation.lines > box_lines);
    if (overflows) ++table.overflow_count;
    // An untranslated entry is the game's own text: its Latin letters are
    // no slip of the translator's, and a fresh project has thousands.
    const bool untranslated = entry_text && entry_text->untranslated;
    const std::string words =
        entry_text && !untranslated ? WithoutConversions(entry_text->text) : std::string();
    const bool has_traps =
        entry_text && (!translation.missing.empty() || HasAny(words, latin_as_cyrillic));
    if (!keep_all && !has_traps && !overflows) continue;

    MeasuredEntry entry;
    entry.translation = std::move(translation);
    entry.box = box;
    entry.box_lines = box_lines;
    entry.index = k;
    entry.overflow_is_error = rule.overflow_is_error.value_or(false);
    entry.layout = measures.Layout();
    entry.source = measures.Source().Of(source_text);
    if (entry_text) {
      entry.line = entry_text->line;
      entry.fuzzy = entry_text->fuzzy;
      entry.untranslated = untranslated;
      entry.translated = !entry_text->fuzzy && !untranslated && entry_text->text != source_text;
      if (has_traps) NameTheTraps(entry, entry_text->text, latin_as_cyrillic, words);
    }
    if (keep_all) {
      entry.source_shown = source_text;
      entry.shown =
          entry_text ? TextBytesOf(StoredBytesOf(entry_text->text)) : std::string(source_text);
      if (entry.fuzzy) {
        entry.fuzzy_shown = TextBytesOf(StoredBytesOf(entry_text->fuzzy_translation));
        entry.fuzzy_width = measures.Translation().Of(entry_text->fuzzy_translation).width;
      }
    }
    table.entries.push_back(std::move(entry));
  }
}

const MeasureSettings& SettingsOf(const std::string& folder,
                                  std::map<std::string, MeasureSettings>& by_folder,
                                  std::vector<SettingsNote>& notes) {
  auto found = by_folder.find(folder);
  if (found != by_folder.end()) return found->second;
  MeasureSettings settings;
  try {
    settings = MeasureSettings::Find(folder);
  } catch (const Error& error) {
    notes.push_back({JoinPath(folder, kMeasureSettingsName), {0, error.what()}});
  }
  for (const SettingsProblem& problem : settings.Problems())
    notes.push_back({settings.Path(), problem});
  return by_folder.emplace(folder, std::move(settings)).first->second;
}

}  // namespace

InsertedData ReadProjectForMeasuring(const std::string& work_dir,
                                     const std::vector<std::string>& logs) {
  InsertedData inserted;
  for (const std::string& log : logs) {
    const std::string log_file = ResolveAgainst(work_dir, log);
    Lines lines;
    try {
      lines = LoadProjectLines(log_file, kLogLimit);
    } catch (const Error&) {
      continue;  // the replay reports it
    }
    // The files are found where the replay finds them.
    const LogFiles files(log_file, std::vector<std::string_view>(lines.begin(), lines.end()),
                         work_dir);
    for (const LogSection& section : SectionsOf(lines)) {
      ReadSection(section, lines, files, work_dir, inserted);
    }
  }
  return inserted;
}

MeasuredProject MeasureInserted(InsertedData inserted, bool keep_all) {
  MeasuredProject project;
  for (RebuiltFont& font : inserted.fonts) project.fonts.push_back(ProjectFontOf(font));
  std::map<std::string, MeasureSettings> settings_by_folder;
  for (const InsertedText& text : inserted.texts) {
    MeasuredTable table;
    table.name = text.table_name;
    table.text_path = text.text_path;
    const MeasureSettings& settings = SettingsOf(std::string(FolderPart(text.text_path)),
                                                 settings_by_folder, project.settings_notes);
    const TableRules rules = settings.ForTable(table.name);
    table.font = FontForTable(project, rules.table, table.not_measured);
    if (table.font != nullptr && !text.not_read.empty()) {
      table.font = nullptr;
      table.not_measured = text.not_read;
    }
    if (table.font != nullptr) MeasureTable(table, text, rules, keep_all);
    project.tables.push_back(std::move(table));
  }
  return project;
}

MeasuredProject MeasureProject(const std::string& work_dir, const std::vector<std::string>& logs,
                               bool keep_all) {
  return MeasureInserted(ReadProjectForMeasuring(work_dir, logs), keep_all);
}

}  // namespace eitool

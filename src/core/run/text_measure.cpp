#include "core/run/text_measure.h"

#include <algorithm>
#include <map>

#include "core/bitmap/bmp_codec.h"
#include "core/formats/table_texts.h"
#include "core/formats/text_table.h"
#include "core/platform/case_lookup.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/paths.h"
#include "core/run/project_log.h"

namespace eitool {

namespace {

// A "#Source:" line of a log with the line after it (the file its
// inserter reads), both resolved.
struct SourceLine {
  std::string Format;
  std::string Source;
  std::string Input;
  std::string Log;
  std::size_t Line = 0;
};

std::vector<SourceLine> SourceLinesOf(const std::string& work_dir, const std::vector<std::string>& logs) {
  std::vector<SourceLine> found;
  for (const std::string& log : logs) {
    Lines lines;
    try {
      lines = LoadProjectLines(ResolveAgainst(work_dir, log), kLogLimit);
    } catch (const Error&) {
      continue;  // the replay reports it
    }
    std::string format;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const LogTag tag = TagOf(lines[i]);
      if (tag == LogTag::kFormat) format = FirstWord(CutTag(lines[i], tag));
      if (tag != LogTag::kSource || i + 1 >= lines.size()) continue;
      found.push_back({format, ResolveAgainst(work_dir, CutTag(lines[i], tag)),
                       ResolveAgainst(work_dir, lines[i + 1]), log, i + 1});
    }
  }
  return found;
}

std::unique_ptr<ProjectFont> LoadProjectFont(const SourceLine& line) {
  auto font = std::make_unique<ProjectFont>();
  font->Name = std::string(FileNamePart(line.Source));
  const FontFiles old = ReadFontFiles(line.Source);
  font->Old = GlyphFont(old);
  font->Rebuilt = GlyphFont(RebuildFontInMemory(old, LoadBmp(line.Input), font->Name));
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
    why_none = "its font " + *rule.Font + " is not among the project's fonts";
    return nullptr;
  }
  if (project.Fonts.size() == 1) return project.Fonts.front().get();
  why_none = project.Fonts.empty()
                 ? "the project holds no font"
                 : "the project holds " + std::to_string(project.Fonts.size()) +
                       " fonts; name the table's font in " + std::string(kMeasureSettingsName);
  return nullptr;
}

std::string CharacterName(std::uint8_t text_byte) {
  if (text_byte < 0x20 || text_byte == 0x7F) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[text_byte >> 4] + kDigits[text_byte & 0xF];
  }
  return Cp1251ToUtf8(std::string(1, static_cast<char>(text_byte)));
}

constexpr std::uint8_t kFirstLatinAsCyrillic = 'c';
constexpr std::uint8_t kLastLatinAsCyrillic = 'z';

// The edited text's characters whose shown byte has no glyph, named as the
// translator wrote them, and its Latin small letters that show a new glyph.
void NameTheTraps(MeasuredEntry& entry, std::string_view text, const GlyphFont& rebuilt) {
  std::string seen;
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (seen.find(c) != std::string::npos) continue;
    seen += c;
    const std::uint8_t shown = ShownTextByte(EncodeTextByte(byte));
    if (entry.Translation.Missing.find(static_cast<char>(shown)) != std::string::npos) {
      entry.MissingNames += (entry.MissingNames.empty() ? "" : ", ") + CharacterName(byte);
    }
    const std::size_t glyph = std::size_t{byte} - kFirstGlyphTextByte;
    if (byte >= kFirstLatinAsCyrillic && byte <= kLastLatinAsCyrillic && glyph >= kFirstNewGlyph &&
        glyph < std::min(rebuilt.Count(), kFirstClearedGlyph)) {
      entry.LatinAsCyrillic += (entry.LatinAsCyrillic.empty() ? "" : ", ") + std::string(1, c);
    }
  }
}

// What a rule leaves out comes from the font, worked out once per table:
// the spacing looks at every glyph's pixels.
LayoutSettings LayoutOf(const MeasureRule& rule, const LayoutSettings& font_defaults) {
  LayoutSettings layout = font_defaults;
  if (rule.SpaceWidth) layout.SpaceWidth = *rule.SpaceWidth;
  if (rule.LetterSpacing) layout.LetterSpacing = *rule.LetterSpacing;
  if (rule.LineBreak) layout.LineBreak = *rule.LineBreak;
  return layout;
}

// True when the edited text is the text the export showed for `stored`.
bool SameAsSource(std::string_view text, std::string_view stored) {
  if (text.size() != stored.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (static_cast<std::uint8_t>(text[i]) != DecodeStoredByte(static_cast<std::uint8_t>(stored[i]))) return false;
  }
  return true;
}

// The stored bytes of a text into `stored`, whose room is kept from entry
// to entry.
void StoreInto(std::string_view text, std::string& stored) {
  if (text.empty()) text = " ";
  stored.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    stored[i] = static_cast<char>(EncodeTextByte(static_cast<std::uint8_t>(text[i])));
  }
}

// The rule in force for entry k: the table's own unless ranges are set.
const MeasureRule& RuleFor(const TableRules& rules, std::size_t k, MeasureRule& scratch) {
  if (rules.Ranges.empty()) return rules.Table;
  scratch = rules.For(k);
  return scratch;
}

// Two passes: the box that no setting gives is the widest source line, so
// every source entry is measured before any translation is held against it.
void MeasureTable(MeasuredTable& table, std::vector<std::string> source, const std::vector<EditedEntry>& edited,
                  const TableRules& rules, bool keep_all) {
  const ProjectFont& font = *table.Font;
  const std::size_t count = std::max(source.size(), edited.size());
  const LayoutSettings font_defaults{font.Old.DefaultSpaceWidth(), font.Old.DefaultLetterSpacing(), std::nullopt};
  MeasureRule scratch;
  std::vector<LineWidth> source_widths(count);
  int widest_source = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const MeasureRule& rule = RuleFor(rules, k, scratch);
    const std::string_view bytes = k < source.size() ? std::string_view(source[k]) : std::string_view();
    source_widths[k] = MeasureStored(font.Old, bytes, LayoutOf(rule, font_defaults));
    if (!rule.Box) widest_source = std::max(widest_source, source_widths[k].Width);
  }

  if (keep_all) table.Entries.reserve(count);
  table.Measured = count;
  std::string stored;
  for (std::size_t k = 0; k < count; ++k) {
    const MeasureRule& rule = RuleFor(rules, k, scratch);
    const std::string_view source_bytes = k < source.size() ? std::string_view(source[k]) : std::string_view();
    MeasuredEntry entry;
    entry.Index = k;
    entry.Layout = LayoutOf(rule, font_defaults);
    entry.BoxLines = rule.Lines.value_or(0);
    entry.OverflowIsError = rule.OverflowIsError.value_or(false);
    entry.Box = rule.Box.value_or(widest_source);
    entry.Source = std::move(source_widths[k]);
    if (k < edited.size()) {
      const std::string_view text = edited[k].text;
      entry.Line = edited[k].line;
      entry.Fuzzy = edited[k].state == EntryState::kFuzzy;
      entry.Translated = edited[k].state == EntryState::kTranslated && !SameAsSource(text, source_bytes);
      StoreInto(text, stored);
      entry.Translation = MeasureStored(font.Rebuilt, stored, entry.Layout);
      NameTheTraps(entry, text, font.Rebuilt);
      if (keep_all) entry.Stored = stored;
    } else {
      entry.Translation = MeasureStored(font.Rebuilt, source_bytes, entry.Layout);
      if (keep_all) entry.Stored = source_bytes;
    }
    if (entry.Translation.Width > table.WidestWidth || k == 0) {
      table.WidestWidth = entry.Translation.Width;
      table.WidestIndex = k;
    }
    if (entry.Overflows()) ++table.OverflowCount;
    if (keep_all && k < source.size()) entry.SourceStored = std::move(source[k]);
    if (keep_all || entry.HasProblem()) table.Entries.push_back(std::move(entry));
  }
}

}  // namespace

MeasuredProject MeasureProject(const std::string& work_dir, const std::vector<std::string>& logs,
                               bool keep_all) {
  MeasuredProject project;
  const std::vector<SourceLine> lines = SourceLinesOf(work_dir, logs);
  for (const SourceLine& line : lines) {
    if (line.Format != "FNT") continue;
    try {
      project.Fonts.push_back(LoadProjectFont(line));
    } catch (const Error&) {
      // The replay reports why the font cannot be rebuilt.
    }
  }
  std::map<std::string, MeasureSettings> settings_by_folder;
  for (const SourceLine& line : lines) {
    if (line.Format != "OFS") continue;
    MeasuredTable table;
    table.Name = std::string(FileNamePart(line.Source));
    table.TextPath = line.Input;
    table.Log = line.Log;
    table.LogLine = line.Line;
    const std::string folder(FolderPart(line.Input));
    auto found = settings_by_folder.find(folder);
    if (found == settings_by_folder.end()) {
      MeasureSettings settings;
      try {
        settings = MeasureSettings::Find(folder);
      } catch (const Error& error) {
        project.SettingsNotes.push_back({JoinPath(folder, kMeasureSettingsName), {0, error.what()}});
      }
      for (const SettingsProblem& problem : settings.Problems()) {
        project.SettingsNotes.push_back({settings.Path(), problem});
      }
      found = settings_by_folder.emplace(folder, std::move(settings)).first;
    }
    const TableRules rules = found->second.ForTable(table.Name);
    table.Font = FontForTable(project, rules.Table, table.NotMeasured);
    if (table.Font != nullptr) {
      try {
        std::vector<std::string> source;
        try {
          source = ReadTableStrings(line.Source);
        } catch (const Error&) {
          // Without the game's table only the translations are measured.
        }
        std::vector<EditedEntry> edited = ReadTranslations(line.Input, source);
        MeasureTable(table, std::move(source), edited, rules, keep_all);
      } catch (const Error& error) {
        table.Font = nullptr;
        table.Entries.clear();
        table.NotMeasured = error.what();
      }
    }
    project.Tables.push_back(std::move(table));
  }
  return project;
}

namespace {

void ReportEntry(RunReporter& state, const MeasuredTable& table, const MeasuredEntry& entry) {
  if (!entry.HasProblem()) return;
  state.SetProblemPlace(table.TextPath, entry.Line, table.Name);
  const std::string name = table.Name + ": entry " + EntryId(entry.Index);
  const auto report = [&](const std::string& text) {
    if (entry.OverflowIsError) {
      state.ReportCheckError(text);
    } else {
      state.AddWarning(text);
    }
  };
  if (entry.TooWide()) {
    report(name + " is " + std::to_string(entry.Translation.Width) + " px wide, its box " +
           std::to_string(entry.Box) + " px");
  }
  if (entry.TooManyLines()) {
    report(name + " has " + std::to_string(entry.Translation.Lines) + " lines, its box " +
           std::to_string(entry.BoxLines));
  }
  if (!entry.MissingNames.empty()) {
    state.AddWarning(name + " uses " + entry.MissingNames + ", which the rebuilt font " +
                     table.Font->Name + " has no glyph for");
  }
  if (!entry.LatinAsCyrillic.empty()) {
    const bool one = entry.LatinAsCyrillic.size() == 1;
    state.AddWarning(name + " uses the Latin small letter" + (one ? " " : "s ") + entry.LatinAsCyrillic +
                     ", which the rebuilt font " + table.Font->Name + " shows as Cyrillic capital" +
                     (one ? "" : "s") + "; write Latin in capitals");
  }
}

std::string TableLine(const MeasuredTable& table) {
  if (table.Font == nullptr) return table.Name + ": not measured: " + table.NotMeasured + ".";
  std::string line = table.Name + ": " + std::to_string(table.Measured) + " entries measured in " + table.Font->Name;
  if (table.Measured > 0) {
    line += ", the widest " + std::to_string(table.WidestWidth) + " px (entry " + EntryId(table.WidestIndex) + ")";
  }
  const std::size_t over = table.OverflowCount;
  return line + ", " + std::to_string(over) + (over == 1 ? " overflows its box." : " overflow their box.");
}

}  // namespace

void ReportMeasurements(RunReporter& state, const MeasuredProject& project) {
  for (const SettingsNote& note : project.SettingsNotes) {
    state.SetProblemPlace(note.Path, note.Problem.Line, {});
    state.AddWarning(note.Problem.Text + (note.Problem.Line > 0 ? "; the line is left out" : ""));
  }
  for (const MeasuredTable& table : project.Tables) {
    // A project of texts alone has nothing to measure them with: no news.
    if (table.Font == nullptr && project.Fonts.empty()) continue;
    for (const MeasuredEntry& entry : table.Entries) ReportEntry(state, table, entry);
    state.AddJournalLine(TableLine(table));
  }
}

}  // namespace eitool

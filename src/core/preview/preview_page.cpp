#include "core/preview/preview_page.h"

#include <cstdint>
#include <map>

#include "core/formats/text/text_table.h"
#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
#include "core/platform/output_file.h"
#include "core/platform/paths.h"
#include "core/platform/text_format.h"
#include "core/preview/page_parts.h"
#include "core/preview/png_image.h"
#include "core/project/log_files.h"
#include "core/project/project_log.h"

namespace eitool {

namespace {

// The page around its stylesheet (page.css) and its script (page.js), which
// draws the data written before it.
constexpr std::string_view kPageStart = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src data:; style-src 'unsafe-inline'; script-src 'unsafe-inline'">
<title>Preview of the translation</title>
<style>
)";

constexpr std::string_view kPageBody = R"(</style></head><body>
<header><label>Zoom <select id="zoom"><option value="1">1&times;</option><option value="2">2&times;</option><option value="3">3&times;</option></select></label>
&nbsp; <label><input type="checkbox" id="problems"> Only entries with problems</label>
<span id="totals"></span></header>
<main id="tables"></main>
<script>
)";

constexpr std::string_view kPageEnd = "</script></body></html>\n";

// A JSON string of UTF-8 text: quotes, backslashes, control characters and
// "<" (no "</script>" may close the script early) escaped.
void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || c == '<' || c == '>' || c == '&') {
      out += "\\u00";
      AppendHex(out, b, 2, HexCase::kLower);
    } else {
      out += c;
    }
  }
  out += '"';
}

// A font as the page draws with it: its atlas and, for every text byte,
// the glyph's rectangle in it (null for the space and missing glyphs).
// An atlas far past any game's (4096 x 4096) is not drawn into a page:
// its picture would take gigabytes on the way.

// `name` says which atlas it is, for the message of one too large.
void AppendFont(std::string& out, const GlyphFont& font, const std::string& name) {
  const std::int64_t pixels = std::int64_t{font.Atlas().Width()} * font.Atlas().Height();
  if (pixels > kLargestPreviewAtlas) {
    throw Error("The " + name + ", " + std::to_string(font.Atlas().Width()) + " x " +
                std::to_string(font.Atlas().Height()) +
                " pixels, is too large for a preview (at most " +
                std::to_string(kLargestPreviewAtlas) + " pixels)");
  }
  out += "{atlas:\"data:image/png;base64,";
  out += Base64(EncodePng(font.Atlas()));
  out += "\",bg:\"" + ColourName(font.Background(), HexCase::kLower) +
         "\",height:" + std::to_string(font.LineHeight()) + ",glyphs:[";
  for (int byte = 0; byte < 256; ++byte) {
    if (byte > 0) out += ',';
    const auto glyph = font.GlyphOf(static_cast<std::uint8_t>(byte));
    if (!glyph) {
      out += "null";
      continue;
    }
    const Rect area = font.AtlasRect(*glyph);
    out += '[' + std::to_string(area.left) + ',' + std::to_string(area.top) + ',' +
           std::to_string(glyph->Width) + ',' + std::to_string(glyph->Height) + ']';
  }
  out += "]}";
}

constexpr int kOverflows = 1;
constexpr int kTranslated = 2;
constexpr int kFuzzy = 4;
constexpr int kProblem = 8;

// [id, source bytes, translated bytes (both as the game takes them, in
// hex), source width, width, box, flags, missing, latin, layout, a fuzzy
// entry's translation that is not inserted (hex) and its width]
void AppendEntry(std::string& out, const MeasuredEntry& entry) {
  out += "[\"" + EntryId(entry.index) + "\",\"";
  AppendHexBytes(out, entry.source_shown, HexCase::kLower);
  out += "\",\"";
  AppendHexBytes(out, entry.shown, HexCase::kLower);
  const int flags = (entry.Overflows() ? kOverflows : 0) | (entry.translated ? kTranslated : 0) |
                    (entry.fuzzy ? kFuzzy : 0) | (entry.HasProblem() ? kProblem : 0);
  out += "\"," + std::to_string(entry.source.width) + ',' +
         std::to_string(entry.translation.width) + ',' + std::to_string(entry.box) + ',' +
         std::to_string(flags) + ',';
  AppendJsonString(out, entry.missing_names);
  out += ',';
  AppendJsonString(out, entry.latin_as_cyrillic);
  out += ",[" + std::to_string(entry.layout.space_width) + ',' +
         std::to_string(entry.layout.letter_spacing) + ',' +
         (entry.layout.line_break ? std::to_string(*entry.layout.line_break) : "-1") + "],\"";
  AppendHexBytes(out, entry.fuzzy_shown, HexCase::kLower);
  out += "\"," + std::to_string(entry.fuzzy_width) + ']';
}

}  // namespace

std::string PreviewPage(const MeasuredProject& project) {
  std::string page(kPageStart);
  page += page_parts::kPageCss;
  page += kPageBody;
  std::map<const ProjectFont*, std::size_t> font_numbers;
  page += "const FONTS=[";
  for (const auto& font : project.fonts) {
    font_numbers[font.get()] = font_numbers.size() * 2;
    if (font.get() != project.fonts.front().get()) page += ",\n";
    AppendFont(page, font->old, "atlas of " + font->name);
    page += ",\n";
    AppendFont(page, font->rebuilt, "rebuilt atlas of " + font->name);
  }
  page += "];\nconst TABLES=[";
  for (std::size_t t = 0; t < project.tables.size(); ++t) {
    const MeasuredTable& table = project.tables[t];
    if (t > 0) page += ",\n";
    page += "{name:";
    AppendJsonString(page, table.name);
    if (table.font == nullptr) {
      page += ",why:";
      AppendJsonString(page, table.not_measured);
      page += '}';
      continue;
    }
    const std::size_t number = font_numbers.at(table.font);
    page += ",font:";
    AppendJsonString(page, table.font->name);
    page +=
        ",old:" + std::to_string(number) + ",rebuilt:" + std::to_string(number + 1) + ",entries:[";
    for (std::size_t k = 0; k < table.entries.size(); ++k) {
      if (k > 0) page += ",\n";
      AppendEntry(page, table.entries[k]);
    }
    page += "]}";
  }
  page += "];\n";
  page += page_parts::kPageJs;
  page += kPageEnd;
  return page;
}

namespace {

// A file the project reads, and the log that names it.
struct ProjectInput {
  std::string file;
  std::string log;
};

// Every file the logs name (the logs, their game files and the files their
// sections list), found as the replay finds them. A log that cannot be read
// is an error, as in a check: a page of nothing would look like a project
// without text.
std::vector<ProjectInput> InputsOf(const std::string& work_dir,
                                   const std::vector<std::string>& logs) {
  std::vector<ProjectInput> inputs;
  for (const std::string& log : logs) {
    const std::string log_file = ResolveAgainst(work_dir, log);
    std::string text;
    const std::vector<std::string_view> lines = LoadProjectLineViews(log_file, kLogLimit, text);
    inputs.push_back({log_file, log});
    const LogFiles files(log_file, lines, work_dir);
    for (const std::string_view line : lines) {
      const LogTag tag = TagOf(line);
      if (tag == LogTag::kSource) {
        inputs.push_back({ResolveAgainst(work_dir, CutTag(line, tag)), log});
      } else if (tag == LogTag::kNone && !FirstWord(line).empty()) {
        inputs.push_back({files.Resolve(line), log});
      }
    }
  }
  return inputs;
}

// The page takes the place of no file the project reads.
void RefuseInputs(const std::string& page, const std::vector<ProjectInput>& inputs) {
  CaseLookup lookup;
  for (const ProjectInput& input : inputs) {
    if (!NameTheSameFile(page, input.file, lookup)) continue;
    throw CannotCreateFile(page, input.log +
                                     " names it as a file of the project, and the preview "
                                     "never replaces one; write the preview into another folder");
  }
}

}  // namespace

std::string WritePreview(const std::string& work_dir, const std::vector<std::string>& logs,
                         const std::string& folder) {
  const std::string path = JoinPath(folder, kPreviewFileName);
  RefuseInputs(path, InputsOf(work_dir, logs));
  WriteWholeFile(path, PreviewPage(MeasureProject(work_dir, logs)));
  return path;
}

}  // namespace eitool

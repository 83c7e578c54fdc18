#include "core/formats/text/edited_text.h"

#include <utility>

#include "core/formats/text/bracketed_text.h"
#include "core/formats/text/po_reader.h"
#include "core/formats/text/po_text.h"
#include "core/formats/text/printf_conversions.h"
#include "core/platform/file_stream.h"
#include "core/platform/paths.h"
#include "core/platform/text_format.h"
#include "core/platform/utf8.h"

namespace eitool {

namespace {

std::string Entries(std::size_t n) { return Plural(n, "entry", "entries"); }

// What in an edited text would not come back as the translator wrote it,
// and what keeps it from being inserted at all.
class TextNotes {
 public:
  explicit TextNotes(std::string text_name) : text_name_(std::move(text_name)) {}

  void CutByteInEntry(std::size_t entry) {
    Warn("entry " + std::to_string(entry) + " " + EntryHeaderLine(entry) +
         " holds the byte 0x1F, which is stored as a 0 byte: the game's text ends there");
  }
  // "MENU.po:57: entry 0000000C: ..."
  void ErrorAt(std::size_t line, std::size_t entry, const std::string& what) {
    text_.errors.push_back(EntryNote(text_name_, line, entry, what));
  }
  void ErrorAt(std::size_t line, const std::string& what) {
    text_.errors.push_back(text_name_ + ":" + std::to_string(line) + ": " + what);
  }
  void Error(const std::string& what) { text_.errors.push_back(text_name_ + ": " + what); }
  void WarnAt(std::size_t line, std::size_t entry, const std::string& what) {
    text_.warnings.push_back(EntryNote(text_name_, line, entry, what));
  }
  void Missing(std::size_t line, std::size_t entry, const std::vector<MissingCharacter>& missing) {
    for (const MissingCharacter& c : missing) {
      ErrorAt(line, entry, DescribeMissing(c) + " has no Windows-1251 byte");
    }
  }

  EditedText& Text() { return text_; }
  const std::string& TextName() const { return text_name_; }

 private:
  void Warn(const std::string& note) { text_.warnings.push_back(text_name_ + ": " + note); }

  std::string text_name_;
  EditedText text_;
};

EntryState StateOfBracketed(const SourceTable& source, std::size_t k, const std::string& text) {
  if (!source.texts) return EntryState::kTranslated;
  if (k < source.texts->size() && (*source.texts)[k] == text) return EntryState::kUntranslated;
  return EntryState::kTranslated;
}

// A text with fewer entries than its table rebuilds a shorter one. That is
// what a translator means when the ids run in order and nothing else is
// amiss: the table's last entries are left out, with a warning. Otherwise
// the missing entries may lie anywhere and the later texts would shift.
void HoldCountAgainstTable(std::size_t entries, const SourceTable& source, bool ids_run,
                           bool blocks_broken, TextNotes& notes) {
  if (!source.entries || entries == 0 || entries >= *source.entries) return;
  if (ids_run && !blocks_broken) return;  // the inserter warns of the count
  notes.Error("it has " + Entries(entries) + ", but the game's table has " +
              std::to_string(*source.entries) +
              (ids_run ? ", and with what is said above the missing ones need not be its last"
                       : ", and its ids show entries missing before its end"));
}

// The bracketed text, each entry's state told by the table's texts; it
// holds the table's count of entries unless it only lacks the last ones.
void ReadBracketed(std::string_view raw, const SourceTable& source, Reporter* progress,
                   TextNotes& notes) {
  BracketedText read = ReadBracketedText(raw, notes.TextName(), progress);
  EditedText& text = notes.Text();
  text.errors = std::move(read.errors);
  text.warnings = std::move(read.warnings);
  text.no_entry_cause = std::move(read.no_entry_cause);
  text.entries.reserve(read.entries.size());
  for (BracketedEntry& entry : read.entries) {
    const EntryState state = StateOfBracketed(source, text.entries.size(), entry.text);
    text.entries.push_back({std::move(entry.text), state, entry.line});
  }
  HoldCountAgainstTable(text.entries.size(), source, read.ids_run, read.blocks_broken, notes);
}

// msgctxt as an entry number: the hexadecimal id the export wrote.
std::optional<std::size_t> EntryNumber(const std::optional<std::string>& context) {
  if (!context) return std::nullopt;
  return ParseEntryId(*context);
}

EditedEntry EntryOfMessage(const PoMessage& message, std::size_t k, TextNotes& notes) {
  const bool has_translation = !message.translation.empty();
  EditedEntry entry;
  entry.line = message.line;
  entry.state = !has_translation ? EntryState::kUntranslated
                : message.fuzzy  ? EntryState::kFuzzy
                                 : EntryState::kTranslated;
  const bool translated = entry.state == EntryState::kTranslated;
  const std::string& chosen = translated ? message.translation : message.id;
  // Problems are named at the line of the string that is taken.
  const std::size_t line = translated ? message.translation_line : message.id_line;
  // An escape such as \xFF may leave bytes that are no UTF-8.
  if (!IsValidUtf8(chosen)) {
    notes.ErrorAt(line, k, "its text holds bytes that are not UTF-8 (an escape such as \\xFF)");
    return entry;
  }
  std::vector<MissingCharacter> missing;
  entry.text = PoTextToTextBytes(chosen, missing);
  notes.Missing(line, k, missing);
  if (entry.state == EntryState::kFuzzy && IsValidUtf8(message.translation)) {
    std::vector<MissingCharacter> not_inserted;  // a fuzzy translation is only shown
    entry.fuzzy_translation = PoTextToTextBytes(message.translation, not_inserted);
  }
  return entry;
}

// At most this many bytes of a game's text go into a message.
constexpr std::size_t kQuotedTextBytes = 60;

// The game's text of an entry as a message shows it: in UTF-8, its
// control bytes in the PO's escape form, a long one cut short.
std::string GameTextForMessage(std::string_view text_bytes) {
  const bool cut = text_bytes.size() > kQuotedTextBytes;
  return "\"" + QuotedForMessage(TextBytesToPoText(text_bytes.substr(0, kQuotedTextBytes))) +
         (cut ? "...\"" : "\"");
}

bool IsGameText(const std::string& msgid, const std::string& game_text) {
  if (!IsValidUtf8(msgid)) return false;
  std::vector<MissingCharacter> missing;
  return PoTextToTextBytes(msgid, missing) == game_text && missing.empty();
}

// A PO made for another table, or for another version of this one, has the
// same ids but other msgids: its fuzzy and untranslated entries would put
// texts into the game that are not its own, and its translations translate
// something else. When most msgids differ, the file is the wrong one; a
// few may differ because an update of the game changed them.
void CompareWithGameTexts(const std::vector<const PoMessage*>& taken, const SourceTable& source,
                          TextNotes& notes) {
  if (!source.texts) return;
  const std::vector<std::string>& game = *source.texts;
  std::vector<std::size_t> differing;
  std::size_t compared = 0;
  for (std::size_t k = 0; k < taken.size() && k < game.size(); ++k) {
    if (taken[k] == nullptr) continue;
    ++compared;
    if (!IsGameText(taken[k]->id, game[k])) differing.push_back(k);
  }
  if (differing.empty()) return;
  if (differing.size() * 2 > compared) {
    const PoMessage& first = *taken[differing.front()];
    notes.ErrorAt(
        first.id_line, differing.front(),
        "its msgid is not the game's text " + GameTextForMessage(game[differing.front()]) +
            ", and neither are " + std::to_string(differing.size()) + " of the " +
            std::to_string(compared) +
            " msgids: this PO belongs to another table or to another version of the game");
    return;
  }
  for (const std::size_t k : differing) {
    const PoMessage& message = *taken[k];
    const bool translated = !message.translation.empty() && !message.fuzzy;
    notes.WarnAt(message.id_line, k,
                 "its msgid is not the game's text " + GameTextForMessage(game[k]) +
                     (translated ? "; see that the translation still fits the game's text"
                                 : "; it inserts its msgid, not the game's text"));
  }
}

// A PO: its messages matched to the table's entries by msgctxt.
void ReadPoText(std::string_view raw, std::string_view name, const SourceTable& source,
                Reporter* progress, TextNotes& notes) {
  const PoCatalog catalog = ReadPo(raw, name);
  // Without the table, the PO itself says how many entries there are; a
  // hostile id cannot ask for more slots than it has messages.
  const std::size_t count = source.entries.value_or(catalog.messages.size());
  std::vector<std::optional<EditedEntry>> slots(count);
  std::vector<const PoMessage*> taken(count, nullptr);
  for (std::size_t m = 0; m < catalog.messages.size(); ++m) {
    const PoMessage& message = catalog.messages[m];
    const std::optional<std::size_t> k = EntryNumber(message.context);
    if (!k || *k >= count) {
      notes.ErrorAt(message.line,
                    (message.context ? "msgctxt \"" + QuotedForMessage(*message.context) + "\""
                                     : std::string("a message without msgctxt")) +
                        " names no entry of the table (it has " + Entries(count) + ")");
    } else if (slots[*k]) {
      notes.ErrorAt(message.line, *k,
                    "a second message of this entry; the first is at line " +
                        std::to_string(slots[*k]->line));
    } else if (message.plural) {
      notes.ErrorAt(message.line, *k,
                    "plural forms (msgid_plural), which a table entry cannot hold");
    } else {
      slots[*k] = EntryOfMessage(message, *k, notes);
      taken[*k] = &message;
    }
    if (progress != nullptr) {
      progress->StepProgressTo(static_cast<int>(m * 100 / catalog.messages.size()));
    }
  }
  CompareWithGameTexts(taken, source, notes);
  std::vector<EditedEntry>& entries = notes.Text().entries;
  for (std::size_t k = 0; k < slots.size(); ++k) {
    if (!slots[k]) {
      notes.Error("entry " + EntryId(k) + " is missing (no message has msgctxt \"" + EntryId(k) +
                  "\")");
      continue;
    }
    entries.push_back(std::move(*slots[k]));
  }
}

std::string Listed(const std::vector<std::string>& conversions) {
  if (conversions.empty()) return "none";
  std::string list;
  for (const std::string& conversion : conversions) list += (list.empty() ? "" : " ") + conversion;
  return list;
}

// The game fills a text's printf conversions in their order: a translation
// that drops, adds or reorders one shows the wrong values, or crashes it.
void CompareConversions(const SourceTable& source, TextNotes& notes) {
  if (!source.texts) return;
  const std::vector<EditedEntry>& entries = notes.Text().entries;
  for (std::size_t k = 0; k < entries.size() && k < source.texts->size(); ++k) {
    const EditedEntry& entry = entries[k];
    const std::string& game = (*source.texts)[k];
    if (entry.state != EntryState::kTranslated || entry.text == game) continue;
    if (entry.text.find('%') == std::string::npos && game.find('%') == std::string::npos) continue;
    const std::vector<std::string> translated = PrintfArguments(entry.text);
    const std::vector<std::string> original = PrintfArguments(game);
    if (translated == original) continue;
    notes.WarnAt(entry.line, k,
                 "its printf conversions (" + Listed(translated) + ") are not its source's (" +
                     Listed(original) +
                     "); the game fills them in in order, so it would show wrong values or fail");
  }
}

}  // namespace

bool IsPoFile(std::string_view path) {
  return ToLowerAscii(ExtensionOf(FileNamePart(path))) == ".po";
}

EditedText ParseEditedText(std::string_view raw, std::string_view path, const SourceTable& source,
                           Reporter* progress) {
  const std::string name(FileNamePart(path));
  TextNotes notes(name);
  notes.Text().is_po = IsPoFile(path);
  if (notes.Text().is_po) {
    ReadPoText(raw, name, source, progress, notes);
  } else {
    ReadBracketed(raw, source, progress, notes);
  }
  for (std::size_t k = 0; k < notes.Text().entries.size(); ++k) {
    if (notes.Text().entries[k].text.find('\x1F') != std::string::npos) notes.CutByteInEntry(k);
  }
  CompareConversions(source, notes);
  notes.Text().states_known = notes.Text().is_po || source.texts.has_value();
  return std::move(notes.Text());
}

EditedText ReadEditedText(const std::string& path, const SourceTable& source, Reporter* progress) {
  return ParseEditedText(ReadWholeFile(path, kEditedTextLimit), path, source, progress);
}

std::string ProgressLine(std::string_view table_name, const std::vector<EditedEntry>& entries) {
  std::size_t translated = 0;
  std::size_t fuzzy = 0;
  for (const EditedEntry& entry : entries) {
    translated += entry.state == EntryState::kTranslated ? 1 : 0;
    fuzzy += entry.state == EntryState::kFuzzy ? 1 : 0;
  }
  const std::size_t total = entries.size();
  const std::size_t percent = total == 0 ? 100 : translated * 100 / total;
  return std::string(table_name) + ": " + WithThousands(translated) + " of " +
         WithThousands(total) + " " + OneOrMany(total, "entry", "entries") + " translated (" +
         std::to_string(percent) + "%), " + WithThousands(fuzzy) + " fuzzy, " +
         WithThousands(total - translated - fuzzy) + " untranslated";
}

}  // namespace eitool

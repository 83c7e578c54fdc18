#include "core/formats/text/edited_text.h"

#include <utility>

#include "core/formats/text/po_reader.h"
#include "core/formats/text/po_text.h"
#include "core/formats/text/printf_conversions.h"
#include "core/formats/text/text_table.h"
#include "core/platform/file_stream.h"
#include "core/platform/hex.h"
#include "core/platform/lines.h"
#include "core/platform/paths.h"
#include "core/platform/utf8.h"

namespace eitool {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::string Entries(std::size_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }

// What in an edited text would not come back as the translator wrote it,
// and what keeps it from being inserted at all.
class TextNotes {
 public:
  explicit TextNotes(std::string text_name) : text_name_(std::move(text_name)) {}

  void HeaderInsideBlock(std::size_t line, std::size_t entry) {
    blocks_broken_ = true;
    Warn("line " + std::to_string(line + 1) + " opens a block while entry " + std::to_string(entry) +
         "'s block has no end line [########]; the two become one entry");
  }
  void CutByteInEntry(std::size_t entry) {
    Warn("entry " + std::to_string(entry) + " " + EntryHeaderLine(entry) +
         " holds the byte 0x1F, which is stored as a 0 byte: the game's text ends there");
  }
  void UnclosedBlock(std::size_t line) {
    blocks_broken_ = true;
    Warn("the block opened at line " + std::to_string(line + 1) +
         " has no end line [########]; it is left out");
  }
  void EntryCount(std::size_t entries, std::size_t table_entries, std::string_view table_name) {
    Warn("it has " + Entries(entries) + ", but " + std::string(table_name) + " had " +
         std::to_string(table_entries));
  }
  void ReadAsUtf8(bool byte_order_mark) {
    Warn(std::string("read as UTF-8, since ") +
         (byte_order_mark ? "it starts with the UTF-8 byte-order mark"
                          : "all its non-ASCII bytes form UTF-8 characters") +
         "; its characters are stored as their Windows-1251 bytes");
  }
  // "MENU.po:57: entry 0000000C: ..."
  void ErrorAt(std::size_t line, std::size_t entry, const std::string& what) {
    text_.errors.push_back(text_name_ + ":" + std::to_string(line) + ": entry " + EntryId(entry) +
                           ": " + what);
  }
  void ErrorAt(std::size_t line, const std::string& what) {
    text_.errors.push_back(text_name_ + ":" + std::to_string(line) + ": " + what);
  }
  void Error(const std::string& what) { text_.errors.push_back(text_name_ + ": " + what); }
  void WarnAt(std::size_t line, std::size_t entry, const std::string& what) {
    text_.warnings.push_back(text_name_ + ":" + std::to_string(line) + ": entry " + EntryId(entry) +
                             ": " + what);
  }
  void Missing(std::size_t line, std::size_t entry, const std::vector<MissingCharacter>& missing) {
    for (const MissingCharacter& c : missing) {
      ErrorAt(line, entry, DescribeMissing(c) + " has no Windows-1251 byte");
    }
  }

  EditedText& Text() { return text_; }
  /// A block lost its end line: entries were joined or left out.
  bool BlocksBroken() const { return blocks_broken_; }

 private:
  void Warn(const std::string& note) { text_.warnings.push_back(text_name_ + ": " + note); }

  std::string text_name_;
  EditedText text_;
  bool blocks_broken_ = false;
};

// Why a text that held no entry at all probably held none. UTF-16 (what
// some editors offer as "Unicode") shows by its byte-order mark or by its 0
// bytes, where the first one ends the text.
std::string NoEntryCause(std::string_view raw) {
  if (raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF")) {
    return "it starts with a UTF-16 byte-order mark: save it as Windows-1251 (ANSI) text";
  }
  if (raw.find('\0') != std::string_view::npos) {
    return "it holds 0 bytes, as UTF-16 text does, and the first 0 byte ends the text: save it as "
           "Windows-1251 (ANSI) text";
  }
  return "each entry needs a line [00000000] above its text and a line [########] below it";
}

// A bracketed text an editor saved as UTF-8: it starts with the byte-order
// mark, or it has non-ASCII bytes and all of them form UTF-8 characters.
// Real Windows-1251 text almost never does: a Cyrillic letter (0xC0 to
// 0xFF) followed by another letter is no UTF-8 sequence.
bool LooksLikeUtf8(std::string_view text) {
  text = text.substr(0, text.find('\0'));  // the line rules stop there
  bool non_ascii = false;
  for (const char c : text) non_ascii = non_ascii || static_cast<unsigned char>(c) >= 0x80;
  return non_ascii && IsValidUtf8(text);
}

EntryState StateOfBracketed(const SourceTable& source, std::size_t k, const std::string& text) {
  if (!source.texts) return EntryState::kTranslated;
  if (k < source.texts->size() && (*source.texts)[k] == text) return EntryState::kUntranslated;
  return EntryState::kTranslated;
}

// A hexadecimal number of at most 16 digits, either letter case.
std::optional<std::size_t> HexNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 16) return std::nullopt;
  std::size_t value = 0;
  for (const char c : digits) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::size_t>(digit);
  }
  return value;
}

// The id a header line carries when it has the export's form, "[0000000C]"
// (8 to 16 digits); nothing for any other line that opens a block.
std::optional<std::size_t> HeaderId(std::string_view line) {
  if (line.size() < 10 || line.front() != '[' || line.back() != ']') return std::nullopt;
  return HexNumber(line.substr(1, line.size() - 2));
}

// How many places where the ids break their run are listed one by one.
constexpr std::size_t kListedIdBreaks = 10;

// The header lines' ids run 0, 1, 2... as the export wrote them. A lost end
// line joins two entries and a deleted block drops one: every later text
// then lands one entry off, which the game shows in the wrong places. Each
// place where the run breaks is an error; a header line not of the
// export's form is not held to it.
std::size_t ReportIdBreaks(const std::vector<std::optional<std::size_t>>& ids,
                           const std::vector<EditedEntry>& entries, TextNotes& notes) {
  std::size_t breaks = 0;
  std::size_t expected = 0;
  for (std::size_t k = 0; k < ids.size(); ++k) {
    if (ids[k] && *ids[k] != expected) {
      if (++breaks <= kListedIdBreaks) {
        const std::string why =
            *ids[k] > expected
                ? "entr" + std::string(*ids[k] - expected == 1 ? "y " + EntryId(expected) + " is"
                                                               : "ies " + EntryId(expected) + " to " +
                                                                     EntryId(*ids[k] - 1) + " are") +
                      " missing before it (a deleted block, or a lost end line [########] that "
                      "joined two entries)"
                : "its id repeats or goes back";
        notes.ErrorAt(entries[k].line, "the header line " + EntryHeaderLine(*ids[k]) + " stands where entry " +
                                           EntryId(k) + " belongs: " + why +
                                           "; every later text would be stored under another entry");
      }
    }
    expected = (ids[k] ? *ids[k] : expected) + 1;
  }
  if (breaks > kListedIdBreaks) {
    notes.Error("the header lines' ids break their run at " + std::to_string(breaks - kListedIdBreaks) +
                " more places");
  }
  return breaks;
}

// A text with fewer entries than its table rebuilds a shorter one. That is
// what a translator means when the ids run in order and nothing else is
// amiss: the table's last entries are left out, with a warning. Otherwise
// the missing entries may lie anywhere and the later texts would shift.
void HoldCountAgainstTable(std::size_t entries, const SourceTable& source, bool ids_run, TextNotes& notes) {
  if (!source.entries || entries == 0 || entries >= *source.entries) return;
  if (ids_run && !notes.BlocksBroken()) return;  // the inserter warns of the count
  notes.Error("it has " + Entries(entries) + ", but the game's table has " + std::to_string(*source.entries) +
              (ids_run ? ", and with what is said above the missing ones need not be its last"
                       : ", and its ids show entries missing before its end"));
}

// The bracketed text: entries split by header and end lines, their texts
// counted in file order; the ids of the header lines must run in order.
void ReadBracketed(std::string_view raw, const SourceTable& source, Reporter* progress,
                   TextNotes& notes) {
  const bool byte_order_mark = raw.starts_with(kUtf8ByteOrderMark);
  const bool utf8 = byte_order_mark || LooksLikeUtf8(raw);
  if (byte_order_mark) raw.remove_prefix(kUtf8ByteOrderMark.size());
  if (utf8) notes.ReadAsUtf8(byte_order_mark);
  const Lines lines = SplitLines(raw);
  std::vector<EditedEntry>& entries = notes.Text().entries;
  std::vector<std::optional<std::size_t>> ids;  // each entry's header id
  std::string text;
  bool open = false;
  std::size_t opened_at = 0;
  std::optional<std::size_t> opened_id;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::vector<MissingCharacter> missing;
    const std::string line = utf8 ? Utf8ToTextBytes(lines[i], missing) : lines[i];
    if (line == kEntryEndLine) {
      open = false;
      const std::size_t k = entries.size();
      entries.push_back({text, StateOfBracketed(source, k, text), opened_at + 1});
      ids.push_back(opened_id);
      opened_id.reset();
      text.clear();
    }
    if (open) {
      text += line;
      notes.Missing(i + 1, entries.size(), missing);
    }
    if (line.find("[000") != std::string::npos) {
      if (open) notes.HeaderInsideBlock(i, entries.size());
      if (!open) {
        opened_at = i;
        opened_id = HeaderId(line);
      }
      open = true;
    }
    if (progress != nullptr) progress->StepProgressTo(static_cast<int>(i * 100 / lines.size()));
  }
  if (open) notes.UnclosedBlock(opened_at);
  if (entries.empty()) notes.Text().no_entry_cause = NoEntryCause(raw);
  const bool ids_run = ReportIdBreaks(ids, entries, notes) == 0;
  HoldCountAgainstTable(entries.size(), source, ids_run, notes);
}

// msgctxt as an entry number: the hexadecimal id the export wrote.
std::optional<std::size_t> EntryNumber(const std::optional<std::string>& context) {
  if (!context) return std::nullopt;
  return HexNumber(*context);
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
  return "\"" + QuotedForMessage(TextBytesToPoText(text_bytes.substr(0, kQuotedTextBytes))) + (cut ? "...\"" : "\"");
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
    notes.ErrorAt(first.id_line, differing.front(),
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
      notes.ErrorAt(message.line, (message.context ? "msgctxt \"" + QuotedForMessage(*message.context) + "\"" : std::string("a message without msgctxt")) +
                                      " names no entry of the table (it has " + Entries(count) + ")");
    } else if (slots[*k]) {
      notes.ErrorAt(message.line, *k, "a second message of this entry; the first is at line " +
                                         std::to_string(slots[*k]->line));
    } else if (message.plural) {
      notes.ErrorAt(message.line, *k, "plural forms (msgid_plural), which a table entry cannot hold");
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
      notes.Error("entry " + EntryId(k) + " is missing (no message has msgctxt \"" + EntryId(k) + "\")");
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
    notes.WarnAt(entry.line, k, "its printf conversions (" + Listed(translated) + ") are not its source's (" +
                                    Listed(original) +
                                    "); the game fills them in in order, so it would show wrong values or fail");
  }
}

}  // namespace

bool IsPoFile(std::string_view path) { return ToLowerAscii(ExtensionOf(FileNamePart(path))) == ".po"; }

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

std::string WithThousands(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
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
  return std::string(table_name) + ": " + WithThousands(translated) + " of " + WithThousands(total) +
         (total == 1 ? " entry" : " entries") + " translated (" + std::to_string(percent) + "%), " +
         WithThousands(fuzzy) + " fuzzy, " + WithThousands(total - translated - fuzzy) + " untranslated";
}

}  // namespace eitool

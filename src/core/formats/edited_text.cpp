#include "core/formats/edited_text.h"

#include <utility>

#include "core/formats/po_reader.h"
#include "core/formats/po_text.h"
#include "core/formats/text_table.h"
#include "core/platform/file_stream.h"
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
    Warn("line " + std::to_string(line + 1) + " opens a block while entry " + std::to_string(entry) +
         "'s block has no end line [########]; the two become one entry");
  }
  void CutByteInEntry(std::size_t entry) {
    Warn("entry " + std::to_string(entry) + " " + EntryHeaderLine(entry) +
         " holds the byte 0x1F, which is stored as a 0 byte: the game's text ends there");
  }
  void UnclosedBlock(std::size_t line) {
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
  void Missing(std::size_t line, std::size_t entry, const std::vector<MissingCharacter>& missing) {
    for (const MissingCharacter& c : missing) {
      ErrorAt(line, entry, DescribeMissing(c) + " has no Windows-1251 byte");
    }
  }

  EditedText& Text() { return text_; }

 private:
  void Warn(const std::string& note) { text_.warnings.push_back(text_name_ + ": " + note); }

  std::string text_name_;
  EditedText text_;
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

// The bracketed text: entries split by header and end lines, whose numbers
// are never read (entries count in file order).
void ReadBracketed(std::string_view raw, const SourceTable& source, Reporter* progress,
                   TextNotes& notes) {
  const bool byte_order_mark = raw.starts_with(kUtf8ByteOrderMark);
  const bool utf8 = byte_order_mark || LooksLikeUtf8(raw);
  if (byte_order_mark) raw.remove_prefix(kUtf8ByteOrderMark.size());
  if (utf8) notes.ReadAsUtf8(byte_order_mark);
  const Lines lines = SplitLines(raw);
  std::vector<EditedEntry>& entries = notes.Text().entries;
  std::string text;
  bool open = false;
  std::size_t opened_at = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::vector<MissingCharacter> missing;
    const std::string line = utf8 ? Utf8ToTextBytes(lines[i], missing) : lines[i];
    if (line == kEntryEndLine) {
      open = false;
      const std::size_t k = entries.size();
      entries.push_back({text, StateOfBracketed(source, k, text), opened_at + 1});
      text.clear();
    }
    if (open) {
      text += line;
      notes.Missing(i + 1, entries.size(), missing);
    }
    if (line.find("[000") != std::string::npos) {
      if (open) notes.HeaderInsideBlock(i, entries.size());
      if (!open) opened_at = i;
      open = true;
    }
    if (progress != nullptr) progress->StepProgressTo(static_cast<int>(i * 100 / lines.size()));
  }
  if (open) notes.UnclosedBlock(opened_at);
  if (entries.empty()) notes.Text().no_entry_cause = NoEntryCause(raw);
}

// msgctxt as an entry number: the hexadecimal id the export wrote.
std::optional<std::size_t> EntryNumber(const std::optional<std::string>& context) {
  if (!context || context->empty() || context->size() > 16) return std::nullopt;
  std::size_t k = 0;
  for (const char c : *context) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return std::nullopt;
    k = k * 16 + static_cast<std::size_t>(digit);
  }
  return k;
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
  return entry;
}

// A PO: its messages matched to the table's entries by msgctxt.
void ReadPoText(std::string_view raw, std::string_view name, const SourceTable& source,
                Reporter* progress, TextNotes& notes) {
  const PoCatalog catalog = ReadPo(raw, name);
  // Without the table, the PO itself says how many entries there are; a
  // hostile id cannot ask for more slots than it has messages.
  const std::size_t count = source.entries.value_or(catalog.messages.size());
  std::vector<std::optional<EditedEntry>> slots(count);
  for (std::size_t m = 0; m < catalog.messages.size(); ++m) {
    const PoMessage& message = catalog.messages[m];
    const std::optional<std::size_t> k = EntryNumber(message.context);
    if (!k || *k >= count) {
      notes.ErrorAt(message.line, (message.context ? "msgctxt \"" + *message.context + "\"" : std::string("a message without msgctxt")) +
                                      " names no entry of the table (it has " + Entries(count) + ")");
    } else if (slots[*k]) {
      notes.ErrorAt(message.line, *k, "a second message of this entry; the first is at line " +
                                         std::to_string(slots[*k]->line));
    } else if (message.plural) {
      notes.ErrorAt(message.line, *k, "plural forms (msgid_plural), which a table entry cannot hold");
    } else {
      slots[*k] = EntryOfMessage(message, *k, notes);
    }
    if (progress != nullptr) {
      progress->StepProgressTo(static_cast<int>(m * 100 / catalog.messages.size()));
    }
  }
  std::vector<EditedEntry>& entries = notes.Text().entries;
  for (std::size_t k = 0; k < slots.size(); ++k) {
    if (!slots[k]) {
      notes.Error("entry " + EntryId(k) + " is missing (no message has msgctxt \"" + EntryId(k) + "\")");
      continue;
    }
    entries.push_back(std::move(*slots[k]));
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

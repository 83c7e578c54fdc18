#include "core/formats/text/text_table.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "core/formats/file_kind.h"
#include "core/formats/text/bracketed_text.h"
#include "core/formats/text/edited_text.h"
#include "core/formats/text/inserted_text.h"
#include "core/formats/text/po_writer.h"
#include "core/formats/text/stored_text.h"
#include "core/platform/byte_reader.h"
#include "core/platform/bytes.h"
#include "core/platform/error.h"
#include "core/platform/file_stream.h"
#include "core/platform/lines.h"
#include "core/platform/output_file.h"
#include "core/platform/paths.h"
#include "core/platform/size_limits.h"
#include "core/platform/text_format.h"

namespace eitool {

namespace {

// The PO file is handed on to its output whenever about this many bytes are gathered.
constexpr std::size_t kTextWriteChunk = std::size_t{1} << 20;

}  // namespace

// ---- Export -----------------------------------------------------------------

namespace {

// Stored bytes that become CR, LF or 0 in the text: the line rules split or
// end the text there, so the entry cannot come back as it was.
bool BreaksTheLineRules(std::uint8_t stored) {
  const std::uint8_t text = DecodeStoredByte(stored);
  return text == '\r' || text == '\n' || text == '\0';
}

// Stored bytes 0xA1 to 0xE0 show as the letters А to я, and the rebuild
// folds every letter into the game's own letter range: such an entry comes
// back with other bytes even when nobody touched it.
bool BecomesLetters(std::uint8_t stored) {
  return EncodeTextByte(DecodeStoredByte(stored)) != stored;
}

constexpr std::uint8_t kBreaksLines = 1;
constexpr std::uint8_t kBecomesLetters = 2;

// The string block worked out once for every position an entry may start
// at: the string's length, its text and what keeps it from coming back
// unchanged. Tables of a million entries point into one block, so entries
// share their strings many times over; and entries may share a start or
// point into another string, so measuring each entry from its start could
// cost the block's size once per entry. One pass from the block's end.
class DecodedBlock {
 public:
  explicit DecodedBlock(std::string_view block)
      : lengths_(block.size() + 1, 0),
        flags_(block.size() + 1, 0),
        text_(block.size() + kEntryTextSlack, '\0') {
    for (std::size_t p = block.size(); p > 0; --p) {
      const auto stored = static_cast<std::uint8_t>(block[p - 1]);
      text_[p - 1] = static_cast<char>(DecodeStoredByte(stored));
      if (stored == 0) continue;
      lengths_[p - 1] = lengths_[p] + 1;
      longest_ = std::max(longest_, lengths_[p - 1]);
      flags_[p - 1] =
          static_cast<std::uint8_t>(flags_[p] | (BreaksTheLineRules(stored) ? kBreaksLines : 0) |
                                    (BecomesLetters(stored) ? kBecomesLetters : 0));
    }
  }

  struct Entry {
    std::string_view text;
    std::uint8_t flags;
  };
  // Text(start) and Flags(start) at once.
  Entry At(std::size_t start) const {
    start = Clipped(start);
    return {std::string_view(text_.data() + start, lengths_[start]), flags_[start]};
  }

  // The length of the longest string.
  std::uint32_t Longest() const { return longest_; }

  // Nothing outside the block is read: an entry at or past its end is
  // empty, a string without its 0 byte ends with the block. The decoded
  // text has kEntryTextSlack bytes of room past the block's end.
  std::string_view Text(std::size_t start) const {
    start = Clipped(start);
    return std::string_view(text_).substr(start, lengths_[start]);
  }
  std::uint32_t Length(std::size_t start) const { return lengths_[Clipped(start)]; }
  std::uint8_t Flags(std::size_t start) const { return flags_[Clipped(start)]; }

 private:
  std::size_t Clipped(std::size_t start) const { return std::min(start, lengths_.size() - 1); }

  std::vector<std::uint32_t> lengths_;
  std::vector<std::uint8_t> flags_;
  std::string text_;
  std::uint32_t longest_ = 0;
};

// The entries that cannot come back unchanged, each with its reason.
class UnsafeEntries {
 public:
  void Look(std::size_t k, std::uint8_t flags) {
    if (flags == 0) return;
    if ((flags & kBreaksLines) != 0) {
      found_.emplace_back(k, "holds bytes that become a line break or a 0 byte in the text");
    }
    if ((flags & kBecomesLetters) != 0) {
      found_.emplace_back(k,
                          "holds bytes (0xA1 to 0xE0) that show as Cyrillic letters in the "
                          "text, which the rebuild stores as other bytes");
    }
  }

  void Report(Reporter& report, std::string_view block_name) const {
    for (const auto& [k, reason] : found_) {
      report.AddWarning(std::string(block_name) + ", entry " + std::to_string(k) + " " +
                        EntryHeaderLine(k) + ": " + std::string(reason) +
                        "; it cannot come back unchanged");
    }
  }

 private:
  std::vector<std::pair<std::size_t, std::string_view>> found_;
};

// The progress through a table's entries, told when its percentage changes:
// a table has up to millions of entries, and the percentage a hundred values.
class EntryProgress {
 public:
  EntryProgress(Reporter& report, std::size_t count) : report_(report), count_(count) {}

  void At(std::size_t k) {
    if (k < next_) return;
    const std::uint64_t percent = std::uint64_t{k} * 100 / count_;
    report_.StepProgressTo(static_cast<int>(percent));
    // The first entry of the next percentage: ceil((percent + 1) * count / 100).
    next_ = static_cast<std::size_t>(((percent + 1) * count_ + 99) / 100);
  }

 private:
  Reporter& report_;
  std::size_t count_;
  std::size_t next_ = 0;
};

// Bytes of the text file: three lines per entry, each ended by CR LF.
std::uint64_t TextSize(const ByteReader& offset_table, std::size_t count,
                       const DecodedBlock& block) {
  std::uint64_t size = 0;
  for (std::size_t k = 0; k < count; ++k) {
    size += BracketedEntrySize(k, block.Length(offset_table.U16At(2 * k)));
  }
  return size;
}

// The text file's size when it would be larger than a text file may be;
// nothing when it fits. Every entry as long as the longest string bounds
// the size without a pass over the entries: only a table whose bound is
// past the limit (its entries share long strings) is measured exactly.
// Both factors come from files of limited size, so the product cannot
// overflow.
std::optional<std::uint64_t> OversizedText(const ByteReader& offset_table, std::size_t count,
                                           const DecodedBlock& block) {
  const std::uint64_t longest_entry = kLongestBracketedEntryFrame + block.Longest();
  if (std::uint64_t{count} * longest_entry <= kLargestTextExport) return std::nullopt;
  const std::uint64_t size = TextSize(offset_table, count, block);
  if (size <= kLargestTextExport) return std::nullopt;
  return size;
}

// The table as a PO file for translation editors, written a piece at a
// time as the bracketed text is. Line breaks and 0 bytes come back through
// its escape form, so only the letters keep an entry from coming back.
void ExtractTextAsPo(ExtractContext& context, const std::string& path,
                     const ByteReader& offset_table, std::size_t count,
                     const DecodedBlock& decoded) {
  Reporter& report = context.Report;
  const std::string table_name(FileNamePart(path));
  const std::string block_name = ChangeExtension(table_name, ".bin");
  const std::string po_name = ChangeExtension(table_name, ".po");
  const std::string po_path =
      context.Outputs.Claim(context.WorkDir, po_name.substr(0, po_name.size() - 3), ".po");
  UnsafeEntries unsafe_entries;
  const auto write = [&](ExtractOutput& output) {
    std::string buffer;
    AppendPoHeader(buffer, table_name, "eitool " EITOOL_VERSION, context.Options.Language.Code());
    std::uint64_t written = 0;
    EntryProgress progress(report, count);
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t start = offset_table.U16At(2 * k);
      unsafe_entries.Look(k, static_cast<std::uint8_t>(decoded.Flags(start) & kBecomesLetters));
      AppendPoMessage(buffer, table_name, k, EntryId(k), decoded.Text(start));
      if (buffer.size() >= kTextWriteChunk) {
        written += buffer.size();
        if (written > kLargestTextExport) {
          throw Error(table_name + ": its PO file would take more than " +
                      WithThousands(kLargestTextExport) +
                      " bytes; its entries share or overlap their strings far more than a game's "
                      "table does. Nothing was written");
        }
        output.Write(buffer);
        buffer.clear();
      }
      progress.At(k);
    }
    output.Write(buffer);
  };
  if (!WriteOutput(context, po_path, write)) return;
  unsafe_entries.Report(report, block_name);
  report.AddJournalLine("Text from " + block_name + " extacted to " +
                        std::string(FileNamePart(po_path)) + ".");
}

struct TablePair {
  std::string offsets;
  std::string block;
};

// The offset table and its string block. A file of another kind given as
// the table (a font, a package) is no table and has no block beside it:
// the message then says what it is.
TablePair ReadTablePair(const std::string& table_path) {
  RefuseStringBlockAsTable(table_path);
  TablePair pair;
  try {
    pair.offsets = ReadWholeFile(table_path, kOffsetTableLimit);
    pair.block = ReadWholeFile(ChangeExtension(table_path, ".bin"), kStringBlockLimit);
  } catch (const Error&) {
    RefuseFileOfOtherKind(table_path, pair.offsets, FileKind::kTextTable);
    throw;
  }
  return pair;
}

}  // namespace

void ExtractText(ExtractContext& context, const std::string& path) {
  Reporter& report = context.Report;
  const std::string table_path = ResolveAgainst(context.WorkDir, path);
  const auto [offsets, block] = ReadTablePair(table_path);
  report.ShowProcessing(path);
  report.SetProgress(0);

  const std::string block_name = ChangeExtension(FileNamePart(path), ".bin");
  const ByteReader offset_table(offsets);
  const std::size_t count = offsets.size() / 2;
  const DecodedBlock decoded(block);
  if (const std::optional<std::uint64_t> text_size = OversizedText(offset_table, count, decoded)) {
    throw Error(std::string(FileNamePart(path)) + ": its text would take " +
                WithThousands(*text_size) + " bytes, more than the " +
                WithThousands(kLargestTextExport) +
                " a text file may have; its entries share or overlap their strings far more "
                "than a game's table does. Nothing was written");
  }

  if (context.Options.Variant == &kTextAsPo) {
    ExtractTextAsPo(context, path, offset_table, count, decoded);
    return;
  }
  // The text goes to its file a piece at a time, so memory stays small.
  const std::string text_name = ChangeExtension(FileNamePart(path), ".txt");
  const std::string text_path =
      context.Outputs.Claim(context.WorkDir, text_name.substr(0, text_name.size() - 4), ".txt");
  UnsafeEntries unsafe_entries;  // reported once the text file is written
  const auto write = [&](ExtractOutput& output) {
    BracketedTextWriter text(output);
    EntryProgress progress(report, count);
    for (std::size_t k = 0; k < count; ++k) {
      const DecodedBlock::Entry entry = decoded.At(offset_table.U16At(2 * k));
      unsafe_entries.Look(k, entry.flags);
      text.AppendEntry(k, entry.text);
      progress.At(k);
    }
    text.Flush();
  };
  if (!WriteOutput(context, text_path, write)) return;
  unsafe_entries.Report(report, block_name);
  // "extacted." as the journal has always spelt it: scripts read the journal.
  report.AddJournalLine("Text from " + block_name + " extacted.");
}

// ---- Insertion --------------------------------------------------------------

namespace {

struct EncodedTable {
  std::string offsets;
  std::string strings;
  std::vector<std::size_t> starts;  // each entry's position in the string block
};

void AppendEncodedEntry(EncodedTable& table, std::string_view text) {
  const std::size_t start = table.strings.size();
  table.starts.push_back(start);
  unsigned char offset[2];
  WriteU16LE(offset, static_cast<std::uint16_t>(start));
  table.offsets.append(reinterpret_cast<const char*>(offset), 2);
  AppendStoredBytes(table.strings, text);
  table.strings += '\0';
}

// Every entry that would start past what an offset can hold is reported in
// the journal before the table is refused, so the translator sees all of
// them at once. Starts only grow, so they form the tail of the table.
void RefuseOversizedTable(Reporter& report, const EncodedTable& table, std::string_view name) {
  std::size_t first = 0;
  while (first < table.starts.size() && table.starts[first] <= kLargestStringStart) ++first;
  if (first == table.starts.size()) return;
  for (std::size_t k = first; k < table.starts.size(); ++k) {
    report.AddError(std::string(name) + ", entry " + std::to_string(k) + " " + EntryHeaderLine(k) +
                    ": would start at byte " + WithThousands(table.starts[k]) +
                    " of the string block, past " + WithThousands(kLargestStringStart));
  }
  const std::size_t excess = table.starts.back() - kLargestStringStart;
  throw Error(std::string(name) + ": " + WithThousands(table.starts.size() - first) +
              " entries, from entry " + std::to_string(first) + " " + EntryHeaderLine(first) +
              " on, would start past byte " + WithThousands(kLargestStringStart) +
              " of the string block (" + WithThousands(table.strings.size()) +
              " bytes); shorten the texts before them by at least " + WithThousands(excess) +
              " bytes. Nothing was written");
}

// A text that yields no entry for a table that had some would write an
// empty table: the game would show no text at all.
void RefuseEmptyText(const std::string& text_path, const EditedText& text,
                     std::uint64_t table_entries, std::string_view table_name) {
  throw Error(std::string(FileNamePart(text_path)) + ": no entry found, but " +
              std::string(table_name) + " has " + std::to_string(table_entries) + "; " +
              text.no_entry_cause + ". Nothing was written");
}

// Every problem of the edited text is reported before the table is refused,
// so the translator sees all of them at once.
void RefuseFaultyText(Reporter& report, const std::string& text_path, const EditedText& text) {
  if (text.errors.empty()) return;
  for (const std::string& error : text.errors) report.AddError(error);
  throw Error(std::string(FileNamePart(text_path)) + ": " + WithThousands(text.errors.size()) +
              " " + OneOrMany(text.errors.size(), "problem", "problems") +
              " (listed above): " + text.errors.front() + (text.errors.size() > 1 ? " ..." : "") +
              ". Nothing was written");
}

// The texts an unedited export of the source table holds, to tell which
// entries of a bracketed file the translator left as they were; nothing
// when the string block cannot be read (the count then goes unsaid).
std::optional<std::vector<std::string>> SourceTexts(FileStream& offset_table,
                                                    const std::string& source_file) {
  try {
    CheckFileSize(source_file, offset_table.Size(), kOffsetTableLimit);
    std::string offsets(static_cast<std::size_t>(offset_table.Size()), '\0');
    offset_table.ReadAt(0, offsets.data(), offsets.size());
    return ExportedTexts(offsets, source_file);
  } catch (const Error&) {
    return std::nullopt;
  }
}

void EncodeEntries(EncodedTable& table, const EditedText& text) {
  for (const EditedEntry& entry : text.entries) AppendEncodedEntry(table, entry.text);
}

}  // namespace

std::optional<std::vector<std::string>> ExportedTexts(std::string_view offsets,
                                                      const std::string& table_path) {
  const DecodedBlock block(ReadWholeFile(ChangeExtension(table_path, ".bin"), kStringBlockLimit));
  const ByteReader reader(offsets);
  // Entries that share long strings would ask for far more than the
  // export would ever write: such a table goes unread.
  if (OversizedText(reader, offsets.size() / 2, block)) return std::nullopt;
  std::vector<std::string> texts;
  texts.reserve(offsets.size() / 2);
  for (std::size_t k = 0; k < offsets.size() / 2; ++k)
    texts.emplace_back(block.Text(reader.U16At(2 * k)));
  return texts;
}

std::optional<std::vector<std::string>> ReadExportedTexts(const std::string& table_path) {
  try {
    return ExportedTexts(ReadWholeFile(table_path, kOffsetTableLimit), table_path);
  } catch (const Error&) {
    return std::nullopt;
  }
}

void InsertText(InsertContext& context) {
  Reporter& report = context.Report;
  RefuseStringBlockAsTable(context.SourceFile);
  const std::string text_path = ResolveAgainst(context.WorkDir, context.Lines.front());
  const std::string raw = ReadWholeFile(text_path, kEditedTextLimit);
  // Only the source's size is looked at, how many entries the game expects,
  // and its exported texts: to count what a bracketed text translates, and
  // to hold a PO's msgids against.
  SourceTable source;
  if (context.SourceStream.IsOpen()) {
    source.entries = context.SourceStream.Size() / 2;
    source.texts = SourceTexts(context.SourceStream, context.SourceFile);
  }
  context.SourceStream.Close();
  report.ShowProcessing(context.OutputPath);
  report.SetProgress(0);

  const std::string table_name(FileNamePart(context.SourceFile));
  EditedText text = ParseEditedText(raw, text_path, source, &report);
  RefuseFaultyText(report, text_path, text);
  if (source.entries && text.entries.empty() && *source.entries > 0) {
    RefuseEmptyText(text_path, text, *source.entries, table_name);
  }
  std::vector<std::string> warnings = text.warnings;
  if (source.entries && text.entries.size() != *source.entries) {
    const std::size_t n = text.entries.size();
    warnings.push_back(std::string(FileNamePart(text_path)) + ": it has " +
                       Plural(n, "entry", "entries") + ", but " + table_name + " had " +
                       std::to_string(*source.entries));
  }
  EncodedTable table;
  EncodeEntries(table, text);
  RefuseOversizedTable(report, table, table_name);

  const std::string block_path = ChangeExtension(context.OutputPath, ".bin");
  WriteOutputs(context, {{context.OutputPath, table.offsets}, {block_path, table.strings}});
  for (const std::string& warning : warnings) report.AddWarning(warning);
  if (text.states_known) report.AddCount(ProgressLine(table_name, text.entries));
  report.AddJournalLine("Text inserted to " + std::string(FileNamePart(block_path)));
  if (context.Inserted) {
    context.Inserted->texts.push_back(
        TextAsInserted(table_name, text_path, std::move(source.texts), std::move(text.entries)));
  }
}

}  // namespace eitool

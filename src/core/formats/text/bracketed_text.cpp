#include "core/formats/text/bracketed_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/formats/text/po_text.h"
#include "core/platform/lines.h"
#include "core/platform/text_format.h"
#include "core/platform/utf8.h"

namespace eitool {

namespace {

// Entry k's header line, written backwards from `end`; returns its start.
// At most 18 characters: two brackets and the 16 digits of 64 bits.
// Run for every entry of tables of a million: two digits a step.
char* WriteEntryHeaderLine(std::size_t k, char* end) {
  static constexpr auto kPairs = [] {
    std::array<char, 512> pairs{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
      pairs[2 * byte] = HexDigit(byte >> 4);
      pairs[2 * byte + 1] = HexDigit(byte);
    }
    return pairs;
  }();
  char* at = end;
  *--at = ']';
  for (int digits = 0; k != 0 || digits < 8; k >>= 8, digits += 2) {
    at -= 2;
    std::memcpy(at, &kPairs[2 * (k & 0xFF)], 2);
  }
  if (at[0] == '0' && end - at > 10) ++at;  // an odd count of digits past the eighth
  *--at = '[';
  return at;
}

constexpr std::size_t kLongestEntryHeaderLine = 18;
static_assert(kLongestBracketedEntryFrame ==
              kLongestEntryHeaderLine + 2 + 2 + kEntryEndLine.size() + 2);

// The length of entry k's header line: brackets and at least 8 digits.
std::size_t EntryHeaderLineSize(std::size_t k) {
  std::size_t digits = 8;
  for (k >>= 32; k != 0; k >>= 4) ++digits;
  return digits + 2;
}

}  // namespace

std::string EntryHeaderLine(std::size_t k) {
  char line[kLongestEntryHeaderLine];
  char* const end = line + sizeof line;
  return std::string(WriteEntryHeaderLine(k, end), end);
}

std::string EntryId(std::size_t k) {
  const std::string header = EntryHeaderLine(k);
  return header.substr(1, header.size() - 2);
}

std::optional<std::size_t> ParseEntryId(std::string_view digits) {
  if (digits.empty() || digits.size() > 16) return std::nullopt;
  std::size_t value = 0;
  for (const char c : digits) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::size_t>(digit);
  }
  return value;
}

std::string EntryNote(std::string_view text_name, std::size_t line, std::size_t k,
                      std::string_view what) {
  return std::string(text_name) + ":" + std::to_string(line) + ": entry " + EntryId(k) + ": " +
         std::string(what);
}

// ---- Writing ------------------------------------------------------------------

std::uint64_t BracketedEntrySize(std::size_t k, std::uint64_t text_size) {
  return EntryHeaderLineSize(k) + 2 + text_size + 2 + kEntryEndLine.size() + 2;
}

namespace {

// The writer hands its buffer on whenever it holds about this many bytes.
constexpr std::size_t kWriteChunk = std::size_t{1} << 20;

// The bytes of `value` in the other order (one instruction, where there is one).
constexpr std::uint64_t ByteSwapped(std::uint64_t value) {
  value = (value << 32) | (value >> 32);
  value = ((value & 0x0000FFFF0000FFFFull) << 16) | ((value >> 16) & 0x0000FFFF0000FFFFull);
  return ((value & 0x00FF00FF00FF00FFull) << 8) | ((value >> 8) & 0x00FF00FF00FF00FFull);
}

// Copies `count` bytes, and up to kEntryTextSlack - 1 past them: the texts
// of a table are a few bytes long, shorter than a call of memcpy costs.
void CopyInBlocks(char* to, const char* from, std::size_t count) {
  for (std::size_t done = 0; done < count; done += kEntryTextSlack) {
    std::memcpy(to + done, from + done, kEntryTextSlack);
  }
}

// Entry k's header line and its CR LF, put at `at`; returns their end.
// Run for every entry of tables of a million: the eight digits of an
// entry below 2^32 (every entry a table can have) are made at once, one
// digit in each byte of a number, and stored with one move.
char* PutEntryHeaderLine(char* at, std::size_t k) {
  if (k > 0xFFFFFFFFu) {
    char line[kLongestEntryHeaderLine];
    char* const end = line + sizeof line;
    const char* const start = WriteEntryHeaderLine(k, end);
    std::memcpy(at, start, static_cast<std::size_t>(end - start));
    at += end - start;
    std::memcpy(at, "\r\n", 2);
    return at + 2;
  }
  std::uint64_t digits = k;
  digits = (digits | (digits << 16)) & 0x0000FFFF0000FFFFull;
  digits = (digits | (digits << 8)) & 0x00FF00FF00FF00FFull;
  digits = (digits | (digits << 4)) & 0x0F0F0F0F0F0F0F0Full;
  // Byte i holds digit i counted from the last: 10 and up become letters.
  const std::uint64_t letters = ((digits + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
  digits += 0x3030303030303030ull + letters * ('A' - '9' - 1);
  if constexpr (std::endian::native == std::endian::little) digits = ByteSwapped(digits);
  at[0] = '[';
  std::memcpy(at + 1, &digits, 8);
  std::memcpy(at + 9, "]\r\n", 3);
  return at + 12;
}

}  // namespace

void BracketedTextWriter::AppendEntry(std::size_t k, std::string_view text) {
  static constexpr std::string_view kTail = "\r\n[########]\r\n";
  static_assert(kTail.size() == kEntryEndLine.size() + 4);
  char* at = Room(kLongestEntryHeaderLine + 2 + text.size() + kTail.size() + kEntryTextSlack);
  at = PutEntryHeaderLine(at, k);
  CopyInBlocks(at, text.data(), text.size());
  at += text.size();
  std::memcpy(at, kTail.data(), kTail.size());
  used_ = static_cast<std::size_t>(at + kTail.size() - buffer_.data());
  if (used_ >= kWriteChunk) Flush();
}

void BracketedTextWriter::Flush() {
  output_.Write(std::string_view(buffer_.data(), used_));
  used_ = 0;
}

// Room for `count` more bytes; the buffer grows only for an entry longer
// than a chunk.
char* BracketedTextWriter::Room(std::size_t count) {
  if (buffer_.size() - used_ < count) buffer_.resize(std::max(used_ + count, 2 * kWriteChunk));
  return buffer_.data() + used_;
}

// ---- Reading ------------------------------------------------------------------

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// How many places where the ids break their run are listed one by one.
constexpr std::size_t kListedIdBreaks = 10;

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

// The id a header line carries when it has the export's form, "[0000000C]"
// (8 to 16 digits); nothing for any other line that opens a block.
std::optional<std::size_t> HeaderId(std::string_view line) {
  if (line.size() < 10 || line.front() != '[' || line.back() != ']') return std::nullopt;
  return ParseEntryId(line.substr(1, line.size() - 2));
}

// The reading of one text: its entries, and what would not come back as
// the translator wrote it or keeps it from being inserted at all.
class BracketedReader {
 public:
  explicit BracketedReader(std::string_view text_name) : text_name_(text_name) {}

  BracketedText Read(std::string_view raw, Reporter* progress);

 private:
  void ReadLines(const Lines& lines, bool utf8, Reporter* progress);
  void ReportIdBreaks();

  void Warn(const std::string& note) { text_.warnings.push_back(text_name_ + ": " + note); }
  void ErrorAt(std::size_t line, const std::string& what) {
    text_.errors.push_back(text_name_ + ":" + std::to_string(line) + ": " + what);
  }
  void Missing(std::size_t line, std::size_t entry, const std::vector<MissingCharacter>& missing) {
    for (const MissingCharacter& c : missing) {
      text_.errors.push_back(
          EntryNote(text_name_, line, entry, DescribeMissing(c) + " has no Windows-1251 byte"));
    }
  }

  std::string text_name_;
  BracketedText text_;
  std::vector<std::optional<std::size_t>> ids_;  // each entry's header id
};

BracketedText BracketedReader::Read(std::string_view raw, Reporter* progress) {
  const bool byte_order_mark = raw.starts_with(kUtf8ByteOrderMark);
  const bool utf8 = byte_order_mark || LooksLikeUtf8(raw);
  if (byte_order_mark) raw.remove_prefix(kUtf8ByteOrderMark.size());
  if (utf8) {
    Warn(std::string("read as UTF-8, since ") +
         (byte_order_mark ? "it starts with the UTF-8 byte-order mark"
                          : "all its non-ASCII bytes form UTF-8 characters") +
         "; its characters are stored as their Windows-1251 bytes");
  }
  ReadLines(SplitLines(raw), utf8, progress);
  if (text_.entries.empty()) text_.no_entry_cause = NoEntryCause(raw);
  ReportIdBreaks();
  return std::move(text_);
}

// Entries split by header and end lines, their texts counted in file order.
void BracketedReader::ReadLines(const Lines& lines, bool utf8, Reporter* progress) {
  std::vector<BracketedEntry>& entries = text_.entries;
  std::string text;
  bool open = false;
  std::size_t opened_at = 0;
  std::optional<std::size_t> opened_id;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::vector<MissingCharacter> missing;
    const std::string line = utf8 ? Utf8ToTextBytes(lines[i], missing) : lines[i];
    if (line == kEntryEndLine) {
      open = false;
      entries.push_back({text, opened_at + 1});
      ids_.push_back(opened_id);
      opened_id.reset();
      text.clear();
    }
    if (open) {
      text += line;
      Missing(i + 1, entries.size(), missing);
    }
    if (line.find("[000") != std::string::npos) {
      if (open) {
        text_.blocks_broken = true;
        Warn("line " + std::to_string(i + 1) + " opens a block while entry " +
             std::to_string(entries.size()) +
             "'s block has no end line [########]; the two become one entry");
      }
      if (!open) {
        opened_at = i;
        opened_id = HeaderId(line);
      }
      open = true;
    }
    if (progress != nullptr) progress->StepProgressTo(static_cast<int>(i * 100 / lines.size()));
  }
  if (open) {
    text_.blocks_broken = true;
    Warn("the block opened at line " + std::to_string(opened_at + 1) +
         " has no end line [########]; it is left out");
  }
}

// The header lines' ids run 0, 1, 2... as the export wrote them. A lost end
// line joins two entries and a deleted block drops one: every later text
// then lands one entry off, which the game shows in the wrong places. Each
// place where the run breaks is an error; a header line not of the
// export's form is not held to it.
void BracketedReader::ReportIdBreaks() {
  std::size_t breaks = 0;
  std::size_t expected = 0;
  for (std::size_t k = 0; k < ids_.size(); ++k) {
    if (ids_[k] && *ids_[k] != expected) {
      if (++breaks <= kListedIdBreaks) {
        const std::string why =
            *ids_[k] > expected
                ? "entr" +
                      std::string(*ids_[k] - expected == 1 ? "y " + EntryId(expected) + " is"
                                                           : "ies " + EntryId(expected) + " to " +
                                                                 EntryId(*ids_[k] - 1) + " are") +
                      " missing before it (a deleted block, or a lost end line [########] that "
                      "joined two entries)"
                : "its id repeats or goes back";
        ErrorAt(text_.entries[k].line,
                "the header line " + EntryHeaderLine(*ids_[k]) + " stands where entry " +
                    EntryId(k) + " belongs: " + why +
                    "; every later text would be stored under another entry");
      }
    }
    expected = (ids_[k] ? *ids_[k] : expected) + 1;
  }
  if (breaks > kListedIdBreaks) {
    text_.errors.push_back(text_name_ + ": the header lines' ids break their run at " +
                           std::to_string(breaks - kListedIdBreaks) + " more places");
  }
  text_.ids_run = breaks == 0;
}

}  // namespace

BracketedText ReadBracketedText(std::string_view raw, std::string_view text_name,
                                Reporter* progress) {
  return BracketedReader(text_name).Read(raw, progress);
}

}  // namespace eitool

// One side of the character table benchmark (bench/run_table_bench.sh): the
// texts of 1,000,000 entries decoded from stored bytes and encoded back,
// either through a character table of 200 entries (20 of them with codes
// of two bytes for whole words) or through the fixed mapping, as a PO
// export and insertion do it with each (Windows-1251 text bytes in
// "{xHH}"-escaped UTF-8). Every mode makes the same entries first;
// "generate" stops there, so its time can be taken off the others.
//
// Usage: table-codec-bench generate|fixed-decode|table-decode|fixed-encode|table-encode [ENTRIES]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats/text/character_table.h"
#include "core/formats/text/po_text.h"
#include "core/formats/text/stored_text.h"
#include "core/formats/text/text_table.h"
#include "core/platform/codepage.h"

namespace {

using eitool::CharacterTable;

// Codes of two bytes (F0 01 to F0 14) for 20 words: the table's MTE entries.
constexpr std::string_view kWords[] = {"the",  "and",  "you",  "that", "with", "have", "this",
                                       "from", "will", "your", "ЧТО",  "КАК",  "ЭТО",  "ВСЕ",
                                       "ОНА",  "ТАК",  "ЕГО",  "НО ",  "ВЫ ",  "ДА "};

// 180 codes of one byte: 01 to 95 the Windows-1251 characters the fixed
// mapping shows there (the code without one, 79, is left out), A1 to C0
// the capitals А to Я and 60 the letter ё; then the 20 words.
std::string TableText() {
  std::string table = "# language: ru\n";
  char line[16];
  for (int code = 0x01; code <= 0xC0; ++code) {
    if (code == 0x79 || (code > 0x95 && code < 0xA1)) continue;
    const auto text_byte = eitool::DecodeStoredByte(static_cast<std::uint8_t>(code));
    std::string text = eitool::Cp1251ToUtf8(std::string(1, static_cast<char>(text_byte)));
    if (code == 0x60) text = "ё";
    std::snprintf(line, sizeof line, "%02X=", code);
    table += line + text + "\n";
  }
  for (std::size_t i = 0; i < std::size(kWords); ++i) {
    std::snprintf(line, sizeof line, "F0%02X=", static_cast<unsigned>(i + 1));
    table += line + std::string(kWords[i]) + "\n";
  }
  return table;
}

// The same entries every run, 5 to 12 words each of Latin and Cyrillic
// words and the 20 table words: as UTF-8 (what both encode) and as the
// stored bytes of each mapping (what each decodes). The stored forms are
// put together from those of the words, worked out once.
struct Entries {
  std::vector<std::string> texts;
  std::vector<std::string> fixed_stored;
  std::vector<std::string> table_stored;
};

struct Piece {
  std::string text;
  std::string fixed_stored;
  std::string table_stored;
};

Piece PieceOf(const CharacterTable& table, std::string_view text) {
  std::vector<eitool::MissingCharacter> missing;
  std::string fixed;
  for (const char c : eitool::PoTextToTextBytes(text, missing)) {
    fixed += static_cast<char>(eitool::EncodeTextByte(static_cast<std::uint8_t>(c)));
  }
  const eitool::TableEncoding encoding = table.Encode(text);
  if (!encoding.Encoded() || !missing.empty()) {
    std::fprintf(stderr, "table-codec-bench: cannot encode \"%.*s\"\n",
                 static_cast<int>(text.size()), text.data());
    std::exit(1);
  }
  return {std::string(text), std::move(fixed), encoding.stored};
}

Entries MakeEntries(const CharacterTable& table, std::size_t count) {
  static constexpr std::string_view kOtherWords[] = {"Hello",  "world", "sword", "Gold",
                                                     "ПРИВЕТ", "МИР",   "МЕЧ",   "ЗОЛОТО",
                                                     "level",  "42",    "БОЙ",   "УРОВЕНЬ"};
  std::vector<Piece> words;
  for (const std::string_view word : kOtherWords) words.push_back(PieceOf(table, word));
  for (const std::string_view word : kWords) words.push_back(PieceOf(table, word));
  const Piece space = PieceOf(table, " ");
  const Piece comma = PieceOf(table, ", ");
  std::uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  Entries entries;
  entries.texts.reserve(count);
  entries.fixed_stored.reserve(count);
  entries.table_stored.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    std::string text, fixed, stored;
    const std::uint32_t length = 5 + next() % 8;
    for (std::uint32_t w = 0; w < length; ++w) {
      if (w > 0) {
        const Piece& between = next() % 5 == 0 ? comma : space;
        text += between.text, fixed += between.fixed_stored, stored += between.table_stored;
      }
      const Piece& word = words[next() % words.size()];
      text += word.text, fixed += word.fixed_stored, stored += word.table_stored;
    }
    entries.texts.push_back(std::move(text));
    entries.fixed_stored.push_back(std::move(fixed));
    entries.table_stored.push_back(std::move(stored));
  }
  return entries;
}

std::size_t FixedDecode(const Entries& entries) {
  std::size_t bytes = 0;
  std::string text;
  for (const std::string& stored : entries.fixed_stored) {
    text.assign(stored.size(), '\0');
    for (std::size_t i = 0; i < stored.size(); ++i) {
      text[i] = static_cast<char>(eitool::DecodeStoredByte(static_cast<std::uint8_t>(stored[i])));
    }
    bytes += eitool::TextBytesToPoText(text).size();
  }
  return bytes;
}

std::size_t FixedEncode(const Entries& entries) {
  std::size_t bytes = 0;
  std::vector<eitool::MissingCharacter> missing;
  for (const std::string& text : entries.texts) {
    std::string stored = eitool::PoTextToTextBytes(text, missing);
    for (char& c : stored)
      c = static_cast<char>(eitool::EncodeTextByte(static_cast<std::uint8_t>(c)));
    bytes += stored.size();
  }
  return bytes;
}

std::size_t TableDecode(const CharacterTable& table, const Entries& entries) {
  std::size_t bytes = 0;
  for (const std::string& stored : entries.table_stored) bytes += table.Decode(stored).size();
  return bytes;
}

std::size_t TableEncode(const CharacterTable& table, const Entries& entries) {
  std::size_t bytes = 0;
  for (const std::string& text : entries.texts) {
    const eitool::TableEncoding encoding = table.Encode(text);
    if (!encoding.Encoded()) {
      std::fprintf(stderr, "table-codec-bench: cannot encode \"%s\"\n", text.c_str());
      std::exit(1);
    }
    bytes += encoding.stored.size();
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const std::size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000;
  const CharacterTable table = CharacterTable::Parse(TableText(), "bench.tbl");
  const Entries entries = MakeEntries(table, count);
  std::size_t bytes = 0;
  if (mode == "generate") {
    bytes = entries.texts.size();
  } else if (mode == "fixed-decode") {
    bytes = FixedDecode(entries);
  } else if (mode == "table-decode") {
    bytes = TableDecode(table, entries);
  } else if (mode == "fixed-encode") {
    bytes = FixedEncode(entries);
  } else if (mode == "table-encode") {
    bytes = TableEncode(table, entries);
  } else {
    std::fprintf(
        stderr,
        "usage: table-codec-bench generate|fixed-decode|table-decode|fixed-encode|table-encode "
        "[ENTRIES]\n");
    return 2;
  }
  std::printf("%s: %zu entries, %zu bytes out\n", mode.c_str(), count, bytes);
  return 0;
}

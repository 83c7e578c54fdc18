// Writes a text table (offset table NAME.OFS and string block NAME.bin) for
// the text benchmarks. Every text is plain ASCII letters, so an export and an
// insertion without edits give the same bytes back.
//
// Usage:
//   make-text-table full OUT.OFS ENTRIES BLOCK_BYTES
//       ENTRIES strings back to back filling a block of exactly BLOCK_BYTES
//       (each string at least one letter and its 0 byte); the last string
//       must start at or before byte 65,535.
//   make-text-table shared OUT.OFS ENTRIES [STRINGS [LETTERS]]
//       ENTRIES entries pointing in turn at STRINGS distinct strings
//       (default 1,000) of LETTERS letters each (default 6): a small block
//       that many entries share. Inserted back, every entry gets its own copy
//       of its string, so all but the first few thousand entries no longer fit.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "samplegen/sample_kit.h"

namespace {

constexpr long kLargestStart = 0xFFFF;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr long kLetterCount = 52;

int Usage() {
  std::fprintf(stderr,
               "usage: make-text-table full OUT.OFS ENTRIES BLOCK_BYTES\n"
               "       make-text-table shared OUT.OFS ENTRIES [STRINGS [LETTERS]]\n");
  return 2;
}

// A whole positive number, or -1.
long Number(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end == text || *end != '\0' || value <= 0 ? -1 : value;
}

// `length` letters that differ from string to string.
std::string Letters(long variant, long length) {
  std::string text;
  for (long i = 0; i < length; ++i) {
    text += kLetters[static_cast<std::size_t>((variant + i * 7 + variant / kLetterCount) %
                                              kLetterCount)];
  }
  return text;
}

std::string BlockPath(const std::string& offsets_path) {
  const std::size_t slash = offsets_path.find_last_of('/');
  const std::size_t dot = offsets_path.find_last_of('.');
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_extension ? offsets_path.substr(0, dot) : offsets_path) + ".bin";
}

int Full(const std::string& path, long entries, long block_bytes) {
  if (block_bytes < 2 * entries) {
    std::fprintf(stderr, "make-text-table: %ld entries need at least %ld bytes\n", entries,
                 2 * entries);
    return 2;
  }
  // Every string gets `base` letters; the first `longer` ones one more. The
  // last string then has `base` letters and starts base + 1 bytes from the end.
  const long base = block_bytes / entries - 1;
  const long longer = block_bytes % entries;
  const long last_start = block_bytes - (base + 1);
  if (last_start > kLargestStart) {
    std::fprintf(stderr, "make-text-table: the last string would start at byte %ld, past %ld\n",
                 last_start, kLargestStart);
    return 2;
  }
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(entries));
  for (long k = 0; k < entries; ++k) texts.push_back(Letters(k, base + (k < longer ? 1 : 0)));
  const samplekit::TextTable table = samplekit::MakeTextTable(texts);
  samplekit::WriteFile(path, table.offsets);
  samplekit::WriteFile(BlockPath(path), table.block);
  std::printf("%ld entries, string block %zu bytes, last string starts at byte %ld\n", entries,
              table.block.size(), last_start);
  return 0;
}

int Shared(const std::string& path, long entries, long strings, long letters) {
  std::vector<std::string> texts;
  for (long j = 0; j < strings; ++j) texts.push_back(Letters(j, letters));
  const samplekit::TextTable distinct = samplekit::MakeTextTable(texts);
  if (distinct.block.size() > static_cast<std::size_t>(kLargestStart) + 1) {
    std::fprintf(stderr, "make-text-table: %ld strings of %ld letters overflow the block\n",
                 strings, letters);
    return 2;
  }
  std::string offsets;
  offsets.reserve(static_cast<std::size_t>(entries) * 2);
  for (long k = 0; k < entries; ++k) {
    const std::size_t j = static_cast<std::size_t>(k % strings);
    offsets.append(distinct.offsets, 2 * j, 2);
  }
  samplekit::WriteFile(path, offsets);
  samplekit::WriteFile(BlockPath(path), distinct.block);
  // Inserted back unedited, entry k starts at k * (letters + 1).
  const long fitting = kLargestStart / (letters + 1) + 1;
  std::printf(
      "%ld entries sharing %ld strings of %ld letters, string block %zu bytes; inserted back, "
      "%ld entries would start past byte %ld\n",
      entries, strings, letters, distinct.block.size(), entries > fitting ? entries - fitting : 0L,
      kLargestStart);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string mode = argv[1];
  const std::string path = argv[2];
  const long entries = Number(argv[3]);
  if (entries < 0) return Usage();
  try {
    if (mode == "full" && argc == 5) {
      const long block_bytes = Number(argv[4]);
      if (block_bytes < 0) return Usage();
      return Full(path, entries, block_bytes);
    }
    if (mode == "shared" && argc <= 6) {
      const long strings = argc > 4 ? Number(argv[4]) : 1000;
      const long letters = argc > 5 ? Number(argv[5]) : 6;
      if (strings < 0 || letters < 0) return Usage();
      return Shared(path, entries, strings, letters);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make-text-table: %s\n", error.what());
    return 1;
  }
  return Usage();
}

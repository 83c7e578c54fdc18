// Wraps many entries of dialogue length in a box of a few lines, with a
// simple width table, for bench/run_wrap_bench.sh.
//
//   wrap-lines make  ENTRIES [TIMES]   only makes the entries (the baseline)
//   wrap-lines wrap  ENTRIES [TIMES]   makes them and wraps each, TIMES over
//
// Wrapping all entries several times over lifts its time above the noise
// of making them.
// Prints the entries, the bytes, and, for "wrap", the entries wrapped, the
// breaks added and the errors, so that the work cannot be left out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/measure/line_wrap.h"

namespace {

// A fixed pseudo-random sequence: the same entries on every run.
struct Sequence {
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  std::uint32_t Next(std::uint32_t below) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state % below);
  }
};

// Words of 1 to 11 Cyrillic letters (Windows-1251), now and then with a
// comma, a hyphenated part or a full stop after them; 8 to 120 bytes an
// entry.
std::vector<std::string> MakeEntries(std::size_t count) {
  Sequence random;
  std::vector<std::string> words(4096);
  for (std::string& word : words) {
    const std::uint32_t letters = 1 + random.Next(11);
    for (std::uint32_t i = 0; i < letters; ++i) word += static_cast<char>(0xE0 + random.Next(32));
    const std::uint32_t mark = random.Next(16);
    if (mark == 0) word += ',';
    if (mark == 1) word += "-\xE2\xEE";
    if (mark == 2) word += '.';
  }
  std::vector<std::string> entries(count);
  for (std::string& entry : entries) {
    const std::size_t length = 8 + random.Next(113);
    while (entry.size() < length) {
      if (!entry.empty()) entry += ' ';
      entry += words[random.Next(4096)];
    }
  }
  return entries;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: wrap-lines make|wrap ENTRIES [TIMES]\n");
    return 2;
  }
  const std::string_view mode = argv[1];
  const std::size_t count = std::strtoul(argv[2], nullptr, 10);
  const std::size_t times = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 1;
  const std::vector<std::string> entries = MakeEntries(count);
  std::size_t bytes = 0;
  for (const std::string& entry : entries) bytes += entry.size();
  if (mode == "make") {
    std::printf("%zu entries, %zu bytes\n", entries.size(), bytes);
    return 0;
  }

  // Glyphs 4 to 8 pixels wide, the space 3, one pixel between characters;
  // a box of 240 pixels and 4 lines: about 40 letters a line.
  std::int64_t advance[256];
  for (int b = 0; b < 256; ++b) advance[b] = b == ' ' ? 3 : 4 + b % 5;
  const eitool::WrapMetrics metrics{[&advance](std::string_view piece) {
                                      std::int64_t width = 0;
                                      for (const char c : piece)
                                        width += advance[static_cast<std::uint8_t>(c)] + 1;
                                      return width - 1;
                                    },
                                    1};
  const eitool::WrapSettings settings{240, 4, std::uint8_t{'|'}};
  std::size_t wrapped = 0;
  std::size_t added = 0;
  std::size_t errors = 0;
  eitool::LineWrapper wrapper(metrics, settings);
  for (std::size_t round = 0; round < times; ++round) {
    wrapped = added = errors = 0;
    for (const std::string& entry : entries) {
      const eitool::LineWrap wrap = wrapper.Wrap(entry);
      if (wrap.Error) {
        ++errors;
      } else if (wrap.AddedBreaks > 0) {
        ++wrapped;
        added += wrap.AddedBreaks;
      }
    }
  }
  std::printf("%zu entries, %zu bytes: %zu wrapped, %zu breaks added, %zu errors\n", entries.size(),
              bytes, wrapped, added, errors);
  return 0;
}

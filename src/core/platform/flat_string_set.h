#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eitool {

/// A set of strings kept flat: their bytes back to back in one buffer, and
/// an open-addressed table of slots. Runs look thousands of names up one at
/// a time, each between system calls that push the run's memory out of the
/// caches; here a look-up costs a slot and an entry where a set of nodes
/// cost a bucket, nodes, a string and a division.
class FlatStringSet {
 public:
  /// Adds `text` unless it is there: its index among the strings (in the
  /// order added), and whether it was added now.
  std::pair<std::size_t, bool> Insert(std::string_view text);
  /// The index of `text`, if it is there.
  std::optional<std::size_t> Find(std::string_view text) const;
  /// String `index` as added.
  std::string_view At(std::size_t index) const;
  /// Where string `index` starts among the bytes of all strings, back to back.
  std::size_t OffsetOf(std::size_t index) const { return entries_[index].at; }
  std::size_t Size() const { return entries_.size(); }
  /// Empties the set; its memory is kept for the strings to come.
  void Clear();

 private:
  struct Entry {
    std::size_t at = 0;
    std::size_t length = 0;
    std::size_t hash = 0;
  };
  // The slot that holds `text` (of hash `hash`), or the empty one where it would go.
  std::size_t SlotOf(std::string_view text, std::size_t hash) const;
  void Grow();

  std::string bytes_;
  std::vector<Entry> entries_;
  std::vector<std::size_t> slots_;  // entry index + 1, 0 for empty; a power of two of them
};

}  // namespace eitool

/*
 * Insert and Find hash a string and let SlotOf walk the table from that hash to a slot, which
 * leads through an entry to the bytes. Insert grows the table before probing, since growing moves
 * the slots. Clear keeps the table's size, so probing still works afterwards.
 */
#include "core/platform/flat_string_set.h"

#include <algorithm>
#include <functional>

namespace eitool {

std::pair<std::size_t, bool> FlatStringSet::Insert(std::string_view text) {
  // With 16 slots the eighth string still fits (8 * 2 = 16); a ninth call doubles the table first,
  // even for a duplicate.
  if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
  const std::size_t hash = std::hash<std::string_view>{}(text);
  const std::size_t slot = SlotOf(text, hash);
  if (slots_[slot] != 0) return {slots_[slot] - 1, false};
  // The offset is the buffer's size before the append below.
  entries_.push_back({bytes_.size(), text.size(), hash});
  bytes_.append(text);
  slots_[slot] = entries_.size();
  return {entries_.size() - 1, true};
}

std::optional<std::size_t> FlatStringSet::Find(std::string_view text) const {
  // Without slots the mask in SlotOf would wrap round and index out of range.
  if (slots_.empty()) return std::nullopt;
  const std::size_t index = slots_[SlotOf(text, std::hash<std::string_view>{}(text))];
  if (index == 0) return std::nullopt;
  return index - 1;
}

std::string_view FlatStringSet::At(std::size_t index) const {
  const Entry& entry = entries_[index];
  // The view points into bytes_, so a later Insert that reallocates the buffer leaves it dangling.
  return std::string_view(bytes_).substr(entry.at, entry.length);
}

void FlatStringSet::Clear() {
  bytes_.clear();
  entries_.clear();
  std::fill(slots_.begin(), slots_.end(), 0);
}

std::size_t FlatStringSet::SlotOf(std::string_view text, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::size_t index = slots_[slot];
    if (index == 0) return slot;
    const Entry& entry = entries_[index - 1];
    // Comparing hashes first spares most byte comparisons.
    if (entry.hash == hash && std::string_view(bytes_).substr(entry.at, entry.length) == text) {
      return slot;
    }
  }
}

// Keeps at least half the slots empty, so every search ends soon.
void FlatStringSet::Grow() {
  slots_.assign(std::max<std::size_t>(16, slots_.size() * 2), 0);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::size_t slot = entries_[i].hash & mask;  // the strings are distinct: the first free slot
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = i + 1;
  }
}

}  // namespace eitool

#include "core/platform/case_lookup.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>

#include "core/platform/file_system.h"
#include "core/platform/native_path.h"
#include "core/platform/paths.h"
#include "core/platform/utf8.h"

namespace eitool {

namespace {

// The character at `pos`. A byte that starts no valid UTF-8 character stands
// for itself, outside the range of characters, so any byte string has one key
// and an overlong form of "/" or of a 0 byte never matches the real one.
char32_t DecodeAt(std::string_view s, std::size_t& pos) {
  if (const std::optional<Utf8Char> next = DecodeUtf8At(s, pos)) {
    pos += next->size;
    return next->code_point;
  }
  return 0x110000 + static_cast<unsigned char>(s[pos++]);
}

char32_t FoldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // Latin-1 capitals
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;             // Cyrillic А..Я
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;             // Cyrillic Ѐ..Џ, Ё
  if (c == 0x490) return 0x491;                              // Ґ, the last of Windows-1251
  return c;
}

}  // namespace

// Character by character, as FoldedName would fold them, without a copy:
// asked of every listed file of a rebuild.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;  // folding keeps every character's length
  std::size_t pos_a = 0;
  std::size_t pos_b = 0;
  while (pos_a < a.size() && pos_b < b.size()) {
    const auto byte_a = static_cast<unsigned char>(a[pos_a]);
    const auto byte_b = static_cast<unsigned char>(b[pos_b]);
    if (byte_a < 0x80 && byte_b < 0x80) {
      if (byte_a != byte_b && FoldCase(byte_a) != FoldCase(byte_b)) return false;
      ++pos_a;
      ++pos_b;
      continue;
    }
    if (FoldCase(DecodeAt(a, pos_a)) != FoldCase(DecodeAt(b, pos_b))) return false;
  }
  return pos_a == a.size() && pos_b == b.size();
}

// Only letters are re-encoded: any other sequence keeps its own bytes, so an
// overlong form of "/" or of a 0 byte cannot turn into the real one. A folded
// letter takes as many bytes as it did, and its first byte is again ASCII or a
// lead byte: the folded name splits into characters exactly as the name did,
// so two names fold alike exactly when they match character for character.
std::string FoldedName(std::string_view name) {
  std::string folded;
  FoldNameInto(folded, name);
  return folded;
}

void FoldNameInto(std::string& folded, std::string_view name) {
  folded.clear();
  AppendFoldedName(folded, name);
}

namespace {

// Eight ASCII bytes with their capitals made small, all at once: a byte's
// top bit is set in `from_a` when it is 'A' or above and in `beyond_z` when
// it is above 'Z' (no sum carries into the next byte, as every byte is
// below 0x80), and 0x80 >> 2 is the 0x20 between a capital and its small letter.
std::uint64_t LowerAsciiWord(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  const std::uint64_t from_a = word + (0x80 - 'A') * kOnes;
  const std::uint64_t beyond_z = word + (0x7F - 'Z') * kOnes;
  return word | (((from_a & ~beyond_z) & (0x80 * kOnes)) >> 2);
}

}  // namespace

void AppendFoldedName(std::string& out, std::string_view name) {
  const std::size_t at = out.size();
  out.append(name);  // then changed in place: most bytes stay as they are
  std::size_t pos = 0;
  // Most names are ASCII: eight bytes a step while they are.
  for (; name.size() - pos >= 8; pos += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, name.data() + pos, sizeof word);
    if ((word & 0x8080808080808080ull) != 0) break;
    word = LowerAsciiWord(word);
    std::memcpy(out.data() + at + pos, &word, sizeof word);
  }
  while (pos < name.size()) {
    const auto byte = static_cast<unsigned char>(name[pos]);
    if (byte < 0x80) {  // most names are ASCII
      if (byte >= 'A' && byte <= 'Z') out[at + pos] = static_cast<char>(byte + 0x20);
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    const char32_t c = DecodeAt(name, pos);
    const char32_t lower = FoldCase(c);
    if (lower != c) {
      std::string letter;
      AppendUtf8(letter, lower);
      out.replace(at + start, pos - start, letter);  // as many bytes as the letter it replaces
    }
  }
}

// The maps move their nodes along, so what last_listing_ points at moves with
// them; the lookup left behind forgets it.
CaseLookup::CaseLookup(CaseLookup&& other) noexcept { *this = std::move(other); }

CaseLookup& CaseLookup::operator=(CaseLookup&& other) noexcept {
  if (this != &other) {
    actual_folders_ = std::move(other.actual_folders_);
    listings_ = std::move(other.listings_);
    holds_ = std::move(other.holds_);
    last_known_ = std::exchange(other.last_known_, false);
    last_path_ = std::move(other.last_path_);
    last_answer_ = std::move(other.last_answer_);
    last_folder_ = std::move(other.last_folder_);
    last_actual_ = std::exchange(other.last_actual_, nullptr);
    last_listing_ = std::exchange(other.last_listing_, nullptr);
  }
  return *this;
}

void CaseLookup::Listing::Add(std::string_view name) {
  FoldNameInto(scratch_, name);
  const auto [index, added] = folded_.Insert(scratch_);
  if (added) {
    names_.append(name);
    alone_.push_back(true);
    return;
  }
  const std::size_t at = folded_.OffsetOf(index);
  const std::string_view held = std::string_view(names_).substr(at, name.size());
  if (name == held) return;
  alone_[index] = false;
  // One folded form, so one length: the earlier name is overwritten in place.
  if (name < held) names_.replace(at, name.size(), name);
}

std::optional<CaseLookup::Listing::Found> CaseLookup::Listing::Find(std::string_view folded) const {
  const std::optional<std::size_t> index = folded_.Find(folded);
  if (!index) return std::nullopt;
  // A name and its folded form have one length and one offset.
  const std::size_t at = folded_.OffsetOf(*index);
  return Found{std::string_view(names_).substr(at, folded.size()), alone_[*index]};
}

const std::optional<std::string>& CaseLookup::ActualFolder(std::string_view folder) {
  auto it = actual_folders_.find(folder);
  if (it != actual_folders_.end()) return it->second;
  std::optional<std::string> actual = folder.empty() ? std::optional<std::string>(std::string())
                                                     : FindExisting(std::string(folder));
  return actual_folders_.emplace(folder, std::move(actual)).first->second;
}

const CaseLookup::Listing& CaseLookup::NamesIn(const std::string& actual_folder) {
  auto it = listings_.find(actual_folder);
  if (it != listings_.end()) return it->second;
  Listing names;
  system::ForEachNameIn(actual_folder, [&names](std::string_view name) { names.Add(name); });
  return listings_.emplace(actual_folder, std::move(names)).first->second;
}

// A folder already listed answers for a name it holds: the exact name, or the
// only name of its letter-case-free form (the exact one did not exist when the
// folder was listed). That spares a rebuild a failing look-up of each of its
// thousands of images, which the log names in another letter case. A name it
// lacks is absent for sure only in a folder this operation holds (see
// OutputFile): no other run adds files there, and a file another program adds
// meanwhile is replaced as an earlier file would be. Otherwise, and for names
// held in several spellings, the file system is asked. A folder found missing
// stays missing for the lookup's life: whoever creates it starts a new lookup.
CaseLookup::ListingAnswer CaseLookup::FromListing(std::string_view given_folder,
                                                  std::string_view name) {
  if (last_listing_ == nullptr || given_folder != last_folder_) {
    const auto folder = actual_folders_.find(given_folder);
    if (folder == actual_folders_.end()) return {};
    if (!folder->second) return {true, std::nullopt};  // no file lies in a missing folder
    const auto listing = listings_.find(*folder->second);
    if (listing == listings_.end()) return {};
    last_folder_.assign(given_folder);
    last_actual_ = &*folder->second;
    last_listing_ = &listing->second;
  }
  const std::string& actual = *last_actual_;
  FoldNameInto(folded_, name);  // into a buffer of the lookup's: asked once per output
  const std::optional<Listing::Found> match = last_listing_->Find(folded_);
  if (!match) {
    const auto hold = holds_.find(actual);
    return {hold != holds_.end() && hold->second != nullptr, std::nullopt};
  }
  if (match->name != name && !match->alone) return {};
  return {true, actual.empty() ? std::string(match->name) : JoinPath(actual, match->name)};
}

std::optional<std::string> CaseLookup::FindExisting(const std::string& path) {
  if (last_known_ && path == last_path_) return last_answer_;
  std::optional<std::string> answer = LookUp(path);
  // Only in a folder this operation holds: no other run changes it meanwhile
  // (see FromListing).
  last_known_ = InHeldFolder(path);
  if (last_known_) {
    last_path_ = path;
    last_answer_ = answer;
  }
  return answer;
}

bool CaseLookup::InHeldFolder(const std::string& path) const {
  if (holds_.empty()) return false;  // a lookup that only reads
  const std::string_view given_folder = FolderPart(path);
  const std::string* actual = nullptr;
  if (last_listing_ != nullptr && given_folder == last_folder_) {
    actual = last_actual_;
  } else {
    const auto folder = actual_folders_.find(given_folder);
    if (folder == actual_folders_.end() || !folder->second) return false;
    actual = &*folder->second;
  }
  const auto hold = holds_.find(*actual);
  return hold != holds_.end() && hold->second != nullptr;
}

std::shared_ptr<FolderHold>& CaseLookup::HoldOf(const std::string& folder) {
  std::shared_ptr<FolderHold>& hold = holds_[folder];
  if (!hold) last_known_ = false;  // the caller takes it now: what was found before may be stale
  return hold;
}

std::optional<std::string> CaseLookup::LookUp(const std::string& path) {
  const std::string_view name = FileNamePart(path);
  const bool has_name = !name.empty() && name != "." && name != "..";
  if (has_name) {
    if (ListingAnswer listed = FromListing(FolderPart(path), name); listed.known)
      return listed.path;
  }
  const std::string given_folder(has_name ? FolderPart(path) : std::string_view());
  if (system::EntryExists(path)) {
    // A file system that finds folders in any letter case (Windows', or a
    // case-folding one on Linux) finds the name as spelt under folders
    // spelt otherwise: the folders are spelt as they exist too.
    if (given_folder.empty()) return path;
    const std::optional<std::string>& folder = ActualFolder(given_folder);
    return !folder || *folder == given_folder ? path : JoinPath(*folder, name);
  }
  if (!has_name) return std::nullopt;
  const std::optional<std::string> folder = ActualFolder(given_folder);
  if (!folder) return std::nullopt;
  if (*folder != given_folder) {  // the folder's own letter case differs: try the exact name there
    std::string exact = JoinPath(*folder, name);
    if (system::EntryExists(exact)) return exact;
  }
  const Listing& names = NamesIn(*folder);
  FoldNameInto(folded_, name);
  const std::optional<Listing::Found> match = names.Find(folded_);
  if (!match) return std::nullopt;
  return folder->empty() ? std::string(match->name) : JoinPath(*folder, match->name);
}

std::string CaseLookup::PathForCreation(const std::string& path) {
  bool found = false;
  return PathForCreation(path, found);
}

std::string CaseLookup::PathForCreation(const std::string& path, bool& found) {
  std::optional<std::string> existing = FindExisting(path);
  found = existing.has_value();
  if (existing) return std::move(*existing);
  const std::string_view folder = FolderPart(path);
  if (folder.empty()) return path;
  const std::optional<std::string>& actual = ActualFolder(folder);
  return actual ? JoinPath(*actual, FileNamePart(path)) : path;
}

std::string CaseLookup::FolderForCreation(const std::string& path) {
  const std::string_view folder = FolderPart(path);
  if (folder.empty()) return std::string();
  const std::optional<std::string>& actual = ActualFolder(folder);
  return actual ? *actual : std::string(folder);
}

void CaseLookup::NoteCreated(const std::string& actual_path) {
  last_known_ = false;
  const std::string_view folder = FolderPart(actual_path);
  if (last_listing_ != nullptr && folder == *last_actual_) {
    last_listing_->Add(FileNamePart(actual_path));
    return;
  }
  const auto listing = listings_.find(folder);
  if (listing != listings_.end()) listing->second.Add(FileNamePart(actual_path));
}

std::optional<std::string> FindExistingIgnoringCase(const std::string& path) {
  return CaseLookup().FindExisting(path);
}

std::string PathForCreation(const std::string& path) { return CaseLookup().PathForCreation(path); }

bool NameTheSameFile(const std::string& a, const std::string& b) {
  CaseLookup lookup;
  return NameTheSameFile(a, b, lookup);
}

bool NameTheSameFile(const std::string& a, const std::string& b, CaseLookup& lookup) {
  // A missing first file answers without looking for the second: a rebuild
  // asks this of its new output against each of thousands of listed files.
  const std::optional<std::string> first = lookup.FindExisting(a);
  if (!first) return false;
  const std::optional<std::string> second = lookup.FindExisting(b);
  if (!second) return false;
  std::error_code ec;
  return std::filesystem::equivalent(ToNativePath(*first), ToNativePath(*second), ec);
}

}  // namespace eitool

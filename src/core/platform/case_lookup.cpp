#include "core/platform/case_lookup.h"

#include <filesystem>
#include <system_error>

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

// Adds a name to a listing; among names of one key the first in byte order wins.
template <typename Listing>
void AddName(Listing& listing, std::string name) {
  auto [it, added] = listing.try_emplace(FoldedName(name));
  if (added) {
    it->second.name = std::move(name);
    return;
  }
  if (name == it->second.name) return;
  it->second.alone = false;
  if (name < it->second.name) it->second.name = std::move(name);
}

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return FoldedName(a) == FoldedName(b);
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
  folded.assign(name);  // then changed in place: most bytes stay as they are
  for (std::size_t pos = 0; pos < name.size();) {
    const auto byte = static_cast<unsigned char>(name[pos]);
    if (byte < 0x80) {  // most names are ASCII
      if (byte >= 'A' && byte <= 'Z') folded[pos] = static_cast<char>(byte + 0x20);
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    const char32_t c = DecodeAt(name, pos);
    const char32_t lower = FoldCase(c);
    if (lower != c) {
      std::string letter;
      AppendUtf8(letter, lower);
      folded.replace(start, pos - start, letter);  // as many bytes as the letter it replaces
    }
  }
}

const std::optional<std::string>& CaseLookup::ActualFolder(std::string_view folder) {
  auto it = actual_folders_.find(folder);
  if (it != actual_folders_.end()) return it->second;
  std::optional<std::string> actual =
      folder.empty() ? std::optional<std::string>(std::string()) : FindExisting(std::string(folder));
  return actual_folders_.emplace(folder, std::move(actual)).first->second;
}

const CaseLookup::Listing& CaseLookup::NamesIn(const std::string& actual_folder) {
  auto it = listings_.find(actual_folder);
  if (it != listings_.end()) return it->second;
  Listing names;
  for (std::string& name : system::NamesIn(actual_folder)) AddName(names, std::move(name));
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
  const auto folder = actual_folders_.find(given_folder);
  if (folder == actual_folders_.end()) return {};
  if (!folder->second) return {true, std::nullopt};  // no file lies in a missing folder
  const std::string& actual = *folder->second;
  const auto listing = listings_.find(actual);
  if (listing == listings_.end()) return {};
  FoldNameInto(folded_, name);  // into a buffer of the lookup's: asked once per output
  const auto match = listing->second.find(folded_);
  if (match == listing->second.end()) {
    const auto hold = holds_.find(actual);
    return {hold != holds_.end() && hold->second != nullptr, std::nullopt};
  }
  if (match->second.name != name && !match->second.alone) return {};
  return {true, actual.empty() ? match->second.name : JoinPath(actual, match->second.name)};
}

std::optional<std::string> CaseLookup::FindExisting(const std::string& path) {
  const std::string_view name = FileNamePart(path);
  const bool has_name = !name.empty() && name != "." && name != "..";
  if (has_name) {
    if (ListingAnswer listed = FromListing(FolderPart(path), name); listed.known) return listed.path;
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
  const auto match = names.find(FoldedName(name));
  if (match == names.end()) return std::nullopt;
  return folder->empty() ? match->second.name : JoinPath(*folder, match->second.name);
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
  const std::string folder(FolderPart(path));
  if (folder.empty()) return folder;
  const std::optional<std::string>& actual = ActualFolder(folder);
  return actual ? *actual : folder;
}

void CaseLookup::NoteCreated(const std::string& actual_path) {
  const auto listing = listings_.find(FolderPart(actual_path));
  if (listing != listings_.end()) AddName(listing->second, std::string(FileNamePart(actual_path)));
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

#include "core/platform/case_lookup.h"

#include <filesystem>
#include <system_error>

#include "core/platform/file_system.h"
#include "core/platform/native_path.h"
#include "core/platform/paths.h"

namespace eitool {

namespace {

// Decodes one UTF-8 sequence at `pos` (up to three bytes: the letters that
// fold lie below U+0800). A byte that starts no such sequence stands for
// itself, outside the range of characters, so any byte string has one key.
char32_t DecodeAt(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  const char32_t as_itself = 0x110000 + lead;
  int length = 0;
  char32_t code = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  }
  if (length == 0 || pos + static_cast<std::size_t>(length) > s.size()) {
    ++pos;
    return as_itself;
  }
  for (int k = 1; k < length; ++k) {
    const unsigned char next = byte(pos + static_cast<std::size_t>(k));
    if ((next & 0xC0u) != 0x80u) {
      ++pos;
      return as_itself;
    }
    code = (code << 6) | (next & 0x3Fu);
  }
  pos += static_cast<std::size_t>(length);
  return code;
}

char32_t FoldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // Latin-1 capitals
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;             // Cyrillic А..Я
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;             // Cyrillic Ѐ..Џ, Ё
  if (c == 0x490) return 0x491;                              // Ґ, the last of Windows-1251
  return c;
}

std::u32string FoldedKey(std::string_view name) {
  std::u32string key;
  key.reserve(name.size());
  for (std::size_t pos = 0; pos < name.size();) key += FoldCase(DecodeAt(name, pos));
  return key;
}

void AppendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Adds a name to a listing; among names of one key the first in byte order wins.
void AddName(std::map<std::u32string, std::string>& listing, std::string name) {
  auto [it, added] = listing.try_emplace(FoldedKey(name), name);
  if (!added && name < it->second) it->second = std::move(name);
}

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return FoldedKey(a) == FoldedKey(b);
}

// Only letters are re-encoded: any other sequence keeps its own bytes, so an
// overlong form of "/" or of a 0 byte cannot turn into the real one.
std::string FoldedName(std::string_view name) {
  std::string folded;
  folded.reserve(name.size());
  for (std::size_t pos = 0; pos < name.size();) {
    const std::size_t start = pos;
    const char32_t c = DecodeAt(name, pos);
    const char32_t lower = FoldCase(c);
    if (lower == c) {
      folded.append(name.substr(start, pos - start));
    } else {
      AppendUtf8(folded, lower);
    }
  }
  return folded;
}

const std::optional<std::string>& CaseLookup::ActualFolder(const std::string& folder) {
  auto it = actual_folders_.find(folder);
  if (it != actual_folders_.end()) return it->second;
  std::optional<std::string> actual =
      folder.empty() ? std::optional<std::string>(std::string()) : FindExisting(folder);
  return actual_folders_.emplace(folder, std::move(actual)).first->second;
}

const CaseLookup::Listing& CaseLookup::NamesIn(const std::string& actual_folder) {
  auto it = listings_.find(actual_folder);
  if (it != listings_.end()) return it->second;
  Listing names;
  for (std::string& name : system::NamesIn(actual_folder)) AddName(names, std::move(name));
  return listings_.emplace(actual_folder, std::move(names)).first->second;
}

std::optional<std::string> CaseLookup::FindExisting(const std::string& path) {
  const std::string_view name = FileNamePart(path);
  const bool has_name = !name.empty() && name != "." && name != "..";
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
  const auto match = names.find(FoldedKey(name));
  if (match == names.end()) return std::nullopt;
  return folder->empty() ? match->second : JoinPath(*folder, match->second);
}

std::string CaseLookup::PathForCreation(const std::string& path) {
  bool found = false;
  return PathForCreation(path, found);
}

std::string CaseLookup::PathForCreation(const std::string& path, bool& found) {
  std::optional<std::string> existing = FindExisting(path);
  found = existing.has_value();
  if (existing) return *existing;
  const std::string folder(FolderPart(path));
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
  const auto listing = listings_.find(std::string(FolderPart(actual_path)));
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

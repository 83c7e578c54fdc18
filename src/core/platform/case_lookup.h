#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/flat_string_set.h"

// Names are matched without regard to letter case on every file system: a
// path that differs from an entry's name only in letter case names that entry.
namespace eitool {

class FolderHold;

/// Compares two names without regard to letter case (ASCII, Latin-1 and
/// Cyrillic letters in UTF-8; other bytes compare as they are).
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

/// The one spelling shared by all names that SameNameIgnoringCase holds the
/// same: letters in lower case, every other byte as it was.
std::string FoldedName(std::string_view name);
/// The same, into `folded` (its earlier content replaced), for callers that
/// fold many names and keep one buffer.
void FoldNameInto(std::string& folded, std::string_view name);
/// The same, appended to `out`: a key that holds a folded name is built in one string.
void AppendFoldedName(std::string& out, std::string_view name);

/// Looks names up without regard to letter case, folder by folder, listing
/// each folder at most once. One lookup serves one operation that opens or
/// creates many files in the same folders; a single lookup is the free
/// functions below.
class CaseLookup {
 public:
  CaseLookup() = default;
  // Not copied: it keeps pointers into its own maps (see last_folder_).
  CaseLookup(const CaseLookup&) = delete;
  CaseLookup& operator=(const CaseLookup&) = delete;
  CaseLookup(CaseLookup&& other) noexcept;
  CaseLookup& operator=(CaseLookup&& other) noexcept;

  /// The path of the existing entry (file or folder) that `path` names: the
  /// exact name wins, then the first match in byte order. Nothing when no
  /// such entry exists.
  std::optional<std::string> FindExisting(const std::string& path);

  /// The path under which a new file named `path` is to be created: an
  /// existing entry that differs only in letter case is reused (so creation
  /// replaces it instead of adding a sibling), and so are existing folders.
  std::string PathForCreation(const std::string& path);
  /// The same, telling whether that path names an existing entry.
  std::string PathForCreation(const std::string& path, bool& found);

  /// Makes a file created through this lookup known to later lookups.
  void NoteCreated(const std::string& actual_path);

  /// The folder in which a new file named `path` is to be created: the
  /// folder part of PathForCreation(path), found without listing that folder.
  std::string FolderForCreation(const std::string& path);

  /// What an operation keeps for each folder it writes into (see
  /// OutputFile), for as long as the lookup lives; empty before its first
  /// output there.
  std::shared_ptr<FolderHold>& HoldOf(const std::string& folder);

 private:
  // One folder's names, keyed by their letter-case-free form. Flat: a
  // folder of thousands of images is listed in a few allocations, not
  // several per name, and looked up once per image. A name and its folded
  // form have the same length, so one offset finds both.
  class Listing {
   public:
    // The folder's name for one letter-case-free form: the first in byte
    // order, and whether it was the only name of that form. Valid until the
    // next Add.
    struct Found {
      std::string_view name;
      bool alone = true;
    };
    // Adds a name; among names of one form the first in byte order wins.
    void Add(std::string_view name);
    // The name of the form `folded` (as FoldedName gives it), if any.
    std::optional<Found> Find(std::string_view folded) const;

   private:
    FlatStringSet folded_;     // every name's letter-case-free form
    std::string names_;        // the names, at the offsets of their forms in folded_
    std::vector<bool> alone_;  // per form: whether one name alone has it
    std::string scratch_;      // the name being added, folded
  };

  std::optional<std::string> LookUp(const std::string& path);
  // True when `path` lies in a folder this operation holds.
  bool InHeldFolder(const std::string& path) const;

  // The folder as it exists (its letter case resolved), if it does.
  const std::optional<std::string>& ActualFolder(std::string_view folder);
  // Lists a folder on first need.
  const Listing& NamesIn(const std::string& actual_folder);
  // What a folder listed earlier says of a name without asking the file
  // system again: its path, that it is absent, or (known false) nothing sure.
  struct ListingAnswer {
    bool known = false;
    std::optional<std::string> path;
  };
  ListingAnswer FromListing(std::string_view given_folder, std::string_view name);

  // Found by views of paths too (std::less<>), with no copy of the path.
  std::map<std::string, std::optional<std::string>, std::less<>> actual_folders_;  // keyed as given
  std::map<std::string, Listing, std::less<>> listings_;                   // keyed as they exist
  std::map<std::string, std::shared_ptr<FolderHold>, std::less<>> holds_;  // keyed as they exist
  std::string folded_;  // the folded name FromListing looks for
  // The folder FromListing was last asked about, as given, with what it
  // found for it: most questions of an operation are about one folder.
  // Nodes of the maps stay where they are, moves of the lookup included.
  std::string last_folder_;
  const std::string* last_actual_ = nullptr;
  Listing* last_listing_ = nullptr;
  // The last answer of FindExisting in a held folder: an output asks for its
  // name twice, once to guard it and once to create it. Forgotten when a
  // file is created or a folder is about to be held.
  bool last_known_ = false;
  std::string last_path_;
  std::optional<std::string> last_answer_;
};

/// CaseLookup().FindExisting(path).
std::optional<std::string> FindExistingIgnoringCase(const std::string& path);

/// CaseLookup().PathForCreation(path).
std::string PathForCreation(const std::string& path);

/// True when both paths name one existing file (letter case disregarded,
/// links followed), so writing one would overwrite the other.
bool NameTheSameFile(const std::string& a, const std::string& b);
/// The same, with the names looked up through `lookup`, which lists each
/// folder once however many files are compared.
bool NameTheSameFile(const std::string& a, const std::string& b, CaseLookup& lookup);

}  // namespace eitool

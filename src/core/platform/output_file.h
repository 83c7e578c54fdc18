#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/platform/file_stream.h"

namespace eitool {

class CaseLookup;
class FolderHold;

/// An output written atomically: the bytes go to a temporary file beside the
/// target (one without a name where the system offers that), which replaces
/// the target only on Commit. Until then, and on any failure, an earlier file
/// of the target's name stays as it was and no partial file is left behind.
///
/// From Create to Commit or discarding, the output holds the target's name:
/// no other output of that name (letter case disregarded), in this process
/// or another, can be started meanwhile, whether or not a file of that name
/// exists. A single output holds it by a lock on a hidden file beside the
/// target, ".<name>.eitool-lock". Outputs made through one CaseLookup (an
/// operation of many outputs) instead share one lock of their folder,
/// ".eitool-lock", taken on the first and held until the lookup and the last
/// of them are done: meanwhile no other output, of this run or another, can
/// be started in that folder, and theirs cost no lock file each. Lock files
/// are removed afterwards; one left behind by a killed process holds
/// nothing. Named temporaries are ".<name>.eitool-<process>-<random>.tmp";
/// those of processes that are gone are removed the first time this process
/// writes into their folder.
class OutputFile {
 public:
  /// Starts a new output. Fails with "Cannot create file <path>" when the
  /// folder cannot take the file, the target is a folder or is held open
  /// (by this process too: a source can never be overwritten); the message
  /// adds ": the folder is read-only", ": the file is in use by another
  /// program" or ": the file is read-only" when the system says so,
  /// ": another run is writing into this folder" when another
  /// operation holds the folder, and ": two outputs of one run would have
  /// the same name" for a second output of one name in one operation.
  static OutputFile Create(const std::string& path);
  /// The same, with the name looked up through `lookup`, which then knows
  /// the new file, and with the folder held for as long as `lookup` lives
  /// (for many outputs in one folder: one lock, one listing).
  static OutputFile Create(const std::string& path, CaseLookup& lookup);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  /// Discards the output unless it was committed.
  ~OutputFile();

  /// The stream on the temporary file, for writing and reading back.
  FileStream& Stream() { return stream_; }
  /// The path the caller asked for (used in messages).
  const std::string& Path() const { return path_; }

  /// Puts the finished file in place of the target.
  void Commit();
  /// Puts several finished files in place at once: if any of them cannot be
  /// put in place, those already replaced get their earlier files back.
  /// Refuses one output given twice, as two outputs of the same name.
  static void CommitAll(std::span<OutputFile* const> outputs);
  static void CommitAll(std::initializer_list<OutputFile*> outputs) {
    CommitAll(std::span<OutputFile* const>(outputs.begin(), outputs.size()));
  }

 private:
  OutputFile() = default;
  void HoldTargetName();
  void LockEarlierFile(unsigned& permissions);
  std::string WorkingPath(std::string_view ending);
  void CreateTemporary();
  bool NameTemporary();
  bool PutInPlace();
  void Discard() noexcept;
  void ReleaseLocks() noexcept;

  std::string path_;       // as the caller gave it
  std::string target_;     // the name actually replaced (letter case resolved)
  std::string temporary_;  // the file being written, while it has a name
  FileStream stream_;
  bool anonymous_ = false;            // the file being written has no name yet
  bool new_name_ = false;             // the folder's listing had no file of the target's name
  int target_lock_ = -1;              // holds the earlier target so nobody opens it meanwhile
  int name_lock_ = -1;                // a single output's hold of the target's name, see above
  std::shared_ptr<FolderHold> hold_;  // an operation's hold of the folder, see above
  std::string
      name_key_;  // the target's name in one letter case (a single output's lock file), once held
  bool committed_ = false;
};

/// True for the names OutputFile gives its lock files, temporaries and the
/// second names of earlier files during a commit: none of them is ever an
/// output, whatever folder it is found in.
bool IsWorkingFileName(std::string_view name);

/// One whole file to write: where, and its bytes.
struct WholeFile {
  std::string path;
  std::string_view bytes;
};

/// Refuses, without writing anything, what OutputFile::Create would refuse
/// for `path` as things stand: a folder of that name, a folder that takes no
/// new files, an earlier file that is read-only or in use by another program.
void CheckOutputCanBeCreated(const std::string& path);

/// Refuses, with "Cannot create file <path>: two outputs of one run would
/// have the same name", files of which two would land in one file (letter
/// case aside). Writes nothing.
void CheckOutputNames(std::initializer_list<WholeFile> files);

/// Writes whole files atomically and together: either every one of them
/// replaces its target, or none does and earlier files stay as they were.
void WriteWholeFiles(std::initializer_list<WholeFile> files);

/// Writes one whole file atomically.
void WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace eitool

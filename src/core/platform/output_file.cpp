#include "core/platform/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
#include "core/platform/file_system.h"
#include "core/platform/paths.h"

namespace eitool {

namespace {

constexpr std::string_view kToolTag = ".eitool-";
constexpr std::string_view kLockEnding = ".eitool-lock";
constexpr std::string_view kTemporaryEnding = ".tmp";
constexpr std::string_view kBackupEnding = ".old";
constexpr std::string_view kSameName = "two outputs of one run would have the same name";
constexpr std::string_view kReadOnly = "the file is read-only";
// A name may be 255 bytes long. Working names keep at most this much of the
// target's name, leaving room for what they add: a dot, the tool's tag, a
// process id, a random part and an ending, or a hash.
constexpr std::size_t kNamePartLimit = 200;
constexpr std::size_t kRandomLength = 8;
constexpr std::size_t kLongestProcessId = 19;

std::string RandomPart() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kAlphabet) - 2);
  std::string part;
  for (std::size_t i = 0; i < kRandomLength; ++i) part += kAlphabet[pick(device)];
  return part;
}

bool IsRandomPart(std::string_view text) {
  if (text.size() != kRandomLength) return false;
  for (const char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// The first `limit` bytes of a name, without cutting a UTF-8 sequence in two.
std::string Shortened(std::string_view name, std::size_t limit) {
  if (name.size() <= limit) return std::string(name);
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0u) == 0x80u) --end;
  return std::string(name.substr(0, end));
}

// FNV-1a: the same value in every process and every build, which a hash
// naming a shared lock file needs.
std::string HashOf(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) hex[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
  return hex;
}

std::string InFolder(std::string_view folder, const std::string& name) {
  return folder.empty() ? name : JoinPath(folder, name);
}

// ".<name>.eitool-lock" beside the target, <name> in one letter case so that
// every spelling of a name shares one lock. A name too long for that keeps
// its beginning and adds a hash of the whole, so distinct names stay apart.
std::string LockPathFor(const std::string& target) {
  const std::string folded = FoldedName(FileNamePart(target));
  const std::string name = folded.size() <= kNamePartLimit
                               ? folded
                               : Shortened(folded, kNamePartLimit) + "~" + HashOf(folded);
  return InFolder(FolderPart(target), "." + name + std::string(kLockEnding));
}

// ".<name>.eitool-<process>-<random><ending>" beside the target: whose it is,
// and which process made it.
std::string WorkingPathFor(const std::string& target, std::string_view ending) {
  const std::string name = "." + Shortened(FileNamePart(target), kNamePartLimit) +
                           std::string(kToolTag) + std::to_string(system::CurrentProcessId()) +
                           "-" + RandomPart() + std::string(ending);
  return InFolder(FolderPart(target), name);
}

bool IsLockName(std::string_view name) {
  return name.size() > kLockEnding.size() + 1 && name.front() == '.' && name.ends_with(kLockEnding);
}

// The process that made a working file of this ending, when `name` is one.
std::optional<long long> WorkingFileOwner(std::string_view name, std::string_view ending) {
  if (name.empty() || name.front() != '.' || !name.ends_with(ending)) return std::nullopt;
  name.remove_suffix(ending.size());
  const std::size_t tag = name.rfind(kToolTag);
  if (tag == std::string_view::npos || tag == 0) return std::nullopt;
  const std::string_view rest = name.substr(tag + kToolTag.size());
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash > kLongestProcessId ||
      !IsRandomPart(rest.substr(dash + 1))) {
    return std::nullopt;
  }
  long long process = 0;
  for (const char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9') return std::nullopt;
    process = process * 10 + (c - '0');
    if (process > (1ll << 40)) return std::nullopt;  // no system counts processes that far
  }
  return process;
}

// Removes a file only when nobody holds it and `path` still names the very
// file locked: while it is locked here, nobody can put another in its place.
void RemoveIfUnheld(const std::string& path) {
  const int descriptor = system::OpenToLock(path);
  if (descriptor < 0) return;
  if (system::IsRegularFile(descriptor) &&
      system::TryLockFile(descriptor, true) == system::LockResult::kAcquired &&
      system::IdentityOfPath(path) == system::IdentityOf(descriptor)) {
    system::RemoveFile(path);
  }
  system::CloseFile(descriptor);
}

// Removes what killed runs left in a folder: temporaries of processes that are
// gone and lock files nobody holds. Once per folder per operation is enough:
// later leftovers there could only come from runs that are still alive.
void SweepFolder(const std::string& folder) {
  // A folder that is not there yet has nothing to sweep.
  if (!system::IsFolder(folder.empty() ? std::string(".") : folder)) return;
  for (const std::string& name : system::NamesIn(folder)) {
    const std::optional<long long> owner = WorkingFileOwner(name, kTemporaryEnding);
    if (IsLockName(name) || (owner && system::ProcessIsGone(*owner))) {
      RemoveIfUnheld(InFolder(folder, name));
    }
  }
}

// Opens the existing target only to lock it: the lock fails while anyone holds
// the file open, which is what keeps a source from being replaced under itself.
// Returns -1 with `busy` false when there is no earlier file to protect.
int LockExistingTarget(const std::string& target, bool& busy, unsigned& permissions) {
  busy = false;
  const int descriptor = system::OpenToLock(target);
  if (descriptor < 0) {
    busy = errno == EBUSY;  // where the open itself locks, someone holds it
    return -1;
  }
  if (!system::IsRegularFile(descriptor) ||
      system::TryLockFile(descriptor, true) == system::LockResult::kBusy) {
    busy = true;
    system::CloseFile(descriptor);
    return -1;
  }
  permissions = system::PermissionsOf(descriptor);
  return descriptor;
}

}  // namespace

bool IsWorkingFileName(std::string_view name) {
  return IsLockName(name) || WorkingFileOwner(name, kTemporaryEnding) ||
         WorkingFileOwner(name, kBackupEnding);
}

OutputFile OutputFile::Create(const std::string& path) {
  CaseLookup lookup;
  return Create(path, lookup);
}

OutputFile OutputFile::Create(const std::string& path, CaseLookup& lookup) {
  OutputFile output;  // from here on its destructor undoes whatever was done
  output.path_ = path;
  output.target_ = lookup.PathForCreation(path);
  if (system::IsFolder(output.target_)) throw CannotCreateFile(path);
  const std::string folder(FolderPart(output.target_));
  if (lookup.FirstVisitOf(folder)) SweepFolder(folder);
  output.HoldTargetName();

  bool busy = false;
  unsigned earlier_permissions = 0;
  output.target_lock_ = LockExistingTarget(output.target_, busy, earlier_permissions);
  if (busy) throw CannotCreateFile(path);
  if (output.target_lock_ >= 0 && !system::ReplaceableFile(output.target_lock_)) {
    throw CannotCreateFile(path, kReadOnly);
  }

  output.CreateTemporary();
  // A replaced file keeps its permissions, as an in-place rewrite would.
  if (output.target_lock_ >= 0) system::SetPermissions(output.stream_.Descriptor(), earlier_permissions);
  lookup.NoteCreated(output.target_);
  return output;
}

void OutputFile::HoldTargetName() {
  name_lock_path_ = LockPathFor(target_);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int descriptor = system::OpenLockFile(name_lock_path_);
    if (descriptor < 0) throw CannotCreateFile(path_);
    const std::optional<system::FileIdentity> identity = system::IdentityOf(descriptor);
    // Locks belong to one open of the file, so another output of this name
    // is refused here whether it belongs to this process or another.
    if (!identity || !system::IsRegularFile(descriptor) ||
        system::TryLockFile(descriptor, true) == system::LockResult::kBusy) {
      system::CloseFile(descriptor);
      throw CannotCreateFile(path_);
    }
    // Its last holder removes the lock file on the way out, still holding it;
    // one locked after that is no longer the lock of this name: take the new one.
    if (system::IdentityOfPath(name_lock_path_) != identity) {
      system::CloseFile(descriptor);
      continue;
    }
    name_lock_ = descriptor;
    return;
  }
  throw CannotCreateFile(path_);
}

void OutputFile::CreateTemporary() {
  int descriptor = system::CreateAnonymousFile(std::string(FolderPart(target_)));
  if (descriptor >= 0) {
    anonymous_ = true;
  } else {
    if (!system::AnonymousFilesRefused(errno)) throw CannotCreateFile(path_);
    for (int attempt = 0; attempt < 16 && descriptor < 0; ++attempt) {
      temporary_ = WorkingPathFor(target_, kTemporaryEnding);
      descriptor = system::CreateNewFile(temporary_);
      if (descriptor < 0 && errno != EEXIST && errno != EINTR) break;
    }
    if (descriptor < 0) {
      temporary_.clear();
      throw CannotCreateFile(path_);
    }
  }
  // Held while written, so no other process takes it for a leftover.
  (void)system::TryLockFile(descriptor, true);
  stream_ = FileStream::Adopt(descriptor, path_);
}

// Gives a temporary without a name one beside the target, so a rename can
// put it in place (a new name can be given, but not over an existing file).
void OutputFile::NameTemporary() {
  for (int attempt = 0; attempt < 16; ++attempt) {
    temporary_ = WorkingPathFor(target_, kTemporaryEnding);
    if (system::NameAnonymousFile(stream_.Descriptor(), temporary_)) {
      anonymous_ = false;
      return;
    }
    if (errno != EEXIST) break;
  }
  temporary_.clear();
  throw CannotCreateFile(path_);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, std::string())),
      stream_(std::move(other.stream_)),
      anonymous_(std::exchange(other.anonymous_, false)),
      target_lock_(std::exchange(other.target_lock_, -1)),
      name_lock_(std::exchange(other.name_lock_, -1)),
      name_lock_path_(std::move(other.name_lock_path_)),
      committed_(other.committed_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Discard();
    path_ = std::move(other.path_);
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, std::string());
    stream_ = std::move(other.stream_);
    anonymous_ = std::exchange(other.anonymous_, false);
    target_lock_ = std::exchange(other.target_lock_, -1);
    name_lock_ = std::exchange(other.name_lock_, -1);
    name_lock_path_ = std::move(other.name_lock_path_);
    committed_ = other.committed_;
  }
  return *this;
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() noexcept {
  stream_.Close();  // a temporary without a name goes with it
  if (!committed_ && !temporary_.empty()) system::RemoveFile(temporary_);
  temporary_.clear();
  anonymous_ = false;
  ReleaseLocks();
}

void OutputFile::ReleaseLocks() noexcept {
  system::CloseFile(target_lock_);
  target_lock_ = -1;
  if (name_lock_ >= 0) {
    // Removed while still held, so nobody can lock it and believe it current.
    system::RemoveFile(name_lock_path_);
    system::CloseFile(name_lock_);
    name_lock_ = -1;
  }
}

void OutputFile::Commit() { CommitAll({this}); }

void OutputFile::CommitAll(std::span<OutputFile* const> outputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const bool same_lock = !outputs[i]->name_lock_path_.empty() &&
                             outputs[i]->name_lock_path_ == outputs[j]->name_lock_path_;
      if (outputs[i] == outputs[j] || same_lock) {
        throw CannotCreateFile(outputs[i]->path_, kSameName);
      }
    }
  }
  for (OutputFile* output : outputs) {
    if (output->committed_ || (output->temporary_.empty() && !output->anonymous_)) {
      throw CannotCreateFile(output->path_);
    }
  }
  // Naming temporaries touches no target, so a failure here needs no undoing:
  // the named ones go when their outputs are discarded.
  for (OutputFile* output : outputs) {
    if (output->anonymous_) output->NameTemporary();
  }

  struct Step {
    OutputFile* output;
    bool earlier;        // there was an earlier target
    std::string backup;  // a second name for the earlier target, if there was one
    bool replaced = false;
  };
  std::vector<Step> steps;
  for (OutputFile* output : outputs) steps.push_back({output, output->target_lock_ >= 0, {}, false});
  // Windows can neither replace nor rename a file that is held open, so
  // every file is let go of first: the temporaries are complete and keep
  // their names, and the name locks still keep other outputs away.
  for (OutputFile* output : outputs) {
    output->stream_.Close();
    system::CloseFile(output->target_lock_);
    output->target_lock_ = -1;
  }

  // Puts every earlier file back under its name (moved aside or replaced
  // alike; a rename between two names of one file changes nothing) and
  // removes new files that had no earlier one.
  const auto roll_back = [&steps] {
    for (Step& step : steps) {
      if (!step.backup.empty()) {
        (void)system::RenameFile(step.backup, step.output->target_);
      } else if (step.replaced) {
        system::RemoveFile(step.output->target_);
      }
    }
  };
  const auto drop_backups = [&steps] {
    for (Step& step : steps) {
      if (!step.backup.empty()) system::RemoveFile(step.backup);
    }
  };

  if (steps.size() > 1) {
    for (Step& step : steps) {
      if (!step.earlier) continue;
      step.backup = WorkingPathFor(step.output->target_, kBackupEnding);
      // A second name keeps the earlier file in place until the pair is done;
      // where the file system has no hard links, it is moved aside instead.
      if (!system::LinkFile(step.output->target_, step.backup) &&
          !system::RenameFile(step.output->target_, step.backup)) {
        step.backup.clear();
        roll_back();
        drop_backups();
        throw CannotCreateFile(step.output->path_);
      }
    }
  }
  for (Step& step : steps) {
    OutputFile& output = *step.output;
    if (!system::RenameFile(output.temporary_, output.target_)) {
      roll_back();
      drop_backups();
      throw CannotCreateFile(output.path_);
    }
    step.replaced = true;
  }
  drop_backups();
  for (Step& step : steps) {
    step.output->committed_ = true;
    step.output->stream_.Close();
    step.output->temporary_.clear();
    step.output->ReleaseLocks();
  }
}

void CheckOutputNames(std::initializer_list<WholeFile> files) {
  CaseLookup lookup;
  std::vector<std::string> locks;
  for (const WholeFile& file : files) {
    std::string lock = LockPathFor(lookup.PathForCreation(file.path));
    if (std::find(locks.begin(), locks.end(), lock) != locks.end()) {
      throw CannotCreateFile(file.path, kSameName);
    }
    locks.push_back(std::move(lock));
  }
}

void WriteWholeFiles(std::initializer_list<WholeFile> files) {
  CheckOutputNames(files);
  std::vector<OutputFile> outputs;
  outputs.reserve(files.size());
  for (const WholeFile& file : files) {
    outputs.push_back(OutputFile::Create(file.path));
    outputs.back().Stream().Write(file.bytes.data(), file.bytes.size());
  }
  std::vector<OutputFile*> pointers;
  for (OutputFile& output : outputs) pointers.push_back(&output);
  OutputFile::CommitAll(pointers);
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  WriteWholeFiles({{path, bytes}});
}

}  // namespace eitool

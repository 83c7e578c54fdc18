#include "core/platform/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
#include "core/platform/file_system.h"
#include "core/platform/paths.h"
#include "core/platform/text_format.h"

namespace eitool {

namespace {

constexpr std::string_view kToolTag = ".eitool-";
constexpr std::string_view kLockEnding = ".eitool-lock";
// The lock of a whole folder (see FolderHold).
constexpr std::string_view kFolderLockName = ".eitool-lock";
constexpr std::string_view kTemporaryEnding = ".tmp";
constexpr std::string_view kBackupEnding = ".old";
constexpr std::string_view kSameName = "two outputs of one run would have the same name";
constexpr std::string_view kReadOnly = "the file is read-only";
constexpr std::string_view kFolderBusy = "another run is writing into this folder";
constexpr std::string_view kFolderReadOnly = "the folder is read-only";
constexpr std::string_view kFileInUse = "the file is in use by another program";
// A name may be 255 bytes long. Working names keep at most this much of the
// target's name, leaving room for what they add: a dot, the tool's tag, a
// process id, a random part and an ending, or a hash.
constexpr std::size_t kNamePartLimit = 200;
constexpr std::size_t kRandomLength = 8;
constexpr std::size_t kLongestProcessId = 19;

std::string RandomPart(std::mt19937_64& random) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kAlphabet) - 2);
  std::string part;
  for (std::size_t i = 0; i < kRandomLength; ++i) part += kAlphabet[pick(random)];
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
  return Hex(hash, 16, HexCase::kLower);
}

// The failure to make a file in a folder, with the cause when the system's
// reason (in errno) names one a user can act on.
Error CreateFailure(const std::string& path) {
  if (errno == EACCES || errno == EPERM || errno == EROFS)
    return CannotCreateFile(path, kFolderReadOnly);
  return CannotCreateFile(path);
}

std::string InFolder(std::string_view folder, const std::string& name) {
  return folder.empty() ? name : JoinPath(folder, name);
}

// ".<name>.eitool-lock" beside the target, <name> in one letter case so that
// every spelling of a name shares one key. A name too long for that keeps
// its beginning and adds a hash of the whole, so distinct names stay apart.
// Earlier versions locked each output through a file of this name; it now
// only tells outputs of one name apart.
std::string NameKeyFor(const std::string& target) {
  const std::string_view name = FileNamePart(target);
  // Built in one string: every output of a run asks for its key.
  const std::string_view folder = FolderPart(target);
  std::string key;
  key.reserve(folder.size() + 2 + std::min(name.size(), kNamePartLimit + 17) + kLockEnding.size());
  key += folder;
  AppendToPath(key, ".");
  if (name.size() <= kNamePartLimit) {  // folding keeps the length
    AppendFoldedName(key, name);
  } else {
    const std::string folded = FoldedName(name);
    key += Shortened(folded, kNamePartLimit) + "~" + HashOf(folded);
  }
  key += kLockEnding;
  return key;
}

// ".<name>.eitool-<process>-<random><ending>" beside the target: whose it is,
// and which process made it.
std::string WorkingPathFor(const std::string& target, std::string_view ending, long long process_id,
                           std::mt19937_64& random) {
  const std::string name = "." + Shortened(FileNamePart(target), kNamePartLimit) +
                           std::string(kToolTag) + std::to_string(process_id) + "-" +
                           RandomPart(random) + std::string(ending);
  return InFolder(FolderPart(target), name);
}

// Lock files of single outputs, which earlier versions made.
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
// False when someone holds it.
bool RemoveIfUnheld(const std::string& path) {
  const int descriptor = system::OpenToLock(path);
  if (descriptor < 0) return errno != EBUSY;  // where the open itself locks, someone holds it
  bool held = false;
  if (system::IsRegularFile(descriptor)) {
    held = system::TryLockFile(descriptor, true) == system::LockResult::kBusy;
    if (!held && system::IdentityOfPath(path) == system::IdentityOf(descriptor)) {
      system::RemoveFile(path);
    }
  }
  system::CloseFile(descriptor);
  return !held;
}

// Removes what killed runs left in a folder: temporaries of processes that are
// gone and lock files nobody holds. Once per folder per operation is enough:
// later leftovers there could only come from runs that are still alive.
// False when a lock file of a single output is held: that output is under way.
bool SweepFolder(const std::string& folder) {
  bool single_outputs_idle = true;
  for (const std::string& name : system::NamesIn(folder)) {
    const std::optional<long long> owner = WorkingFileOwner(name, kTemporaryEnding);
    if (IsLockName(name)) {
      single_outputs_idle = RemoveIfUnheld(InFolder(folder, name)) && single_outputs_idle;
    } else if (owner && system::ProcessIsGone(*owner)) {
      (void)RemoveIfUnheld(InFolder(folder, name));
    }
  }
  return single_outputs_idle;
}

// False when an operation of many outputs holds the folder (see FolderHold):
// a single output checks after it holds its name, and such an operation
// checks for held names after it holds the folder, so of two that meet, at
// least one sees the other.
bool FolderIsFree(const std::string& folder) {
  const int descriptor = system::OpenToLock(InFolder(folder, std::string(kFolderLockName)));
  if (descriptor < 0) return errno != EBUSY;
  const bool free = system::TryLockFile(descriptor, false) != system::LockResult::kBusy;
  system::CloseFile(descriptor);
  return free;
}

enum class Earlier {
  kFree,      // there is none, or it is locked now
  kInUse,     // someone holds it open
  kNotAFile,  // a device, a pipe or the like
};

// Opens the existing target only to lock it: the lock fails while anyone holds
// the file open, which is what keeps a source from being replaced under itself.
// Returns -1 when there is no earlier file to protect, or it cannot be had.
int LockExistingTarget(const std::string& target, Earlier& earlier, unsigned& permissions) {
  earlier = Earlier::kFree;
  const int descriptor = system::OpenToLock(target);
  if (descriptor < 0) {
    if (errno == EBUSY) earlier = Earlier::kInUse;  // where the open itself locks, someone holds it
    return -1;
  }
  if (!system::IsRegularFile(descriptor)) {
    earlier = Earlier::kNotAFile;
  } else if (system::TryLockFile(descriptor, true) == system::LockResult::kBusy) {
    earlier = Earlier::kInUse;
  }
  if (earlier != Earlier::kFree) {
    system::CloseFile(descriptor);
    return -1;
  }
  permissions = system::PermissionsOf(descriptor);
  return descriptor;
}

// Refuses the earlier file of an output's name that cannot be replaced.
void RefuseUnreplaceable(const std::string& path, Earlier earlier) {
  if (earlier == Earlier::kInUse) throw CannotCreateFile(path, kFileInUse);
  if (earlier == Earlier::kNotAFile) throw CannotCreateFile(path);
}

}  // namespace

// What an operation of many outputs (those made through one CaseLookup)
// keeps for a folder it writes into: the folder's lock and the names of its
// outputs under way there. The lock is taken on the first output and held
// until the operation's last output there is done, so that one lock, one
// sweep of leftovers and one look at the process id serve all of its
// outputs, where a single output locks its own name. No other operation, of
// this run or another, writes into the folder meanwhile. The lock is
// ".eitool-lock" in the folder, removed by its holder. Another run that
// wants the folder is refused, not made to wait: two runs that each hold a
// folder the other wants would wait for ever, and a run waiting unseen looks
// like a hung window.
class FolderHold {
 public:
  static std::shared_ptr<FolderHold> Take(const std::string& folder, const std::string& path) {
    std::shared_ptr<FolderHold> hold(
        new FolderHold(InFolder(folder, std::string(kFolderLockName))));
    hold->Lock(path);
    if (!SweepFolder(folder)) throw CannotCreateFile(path, kFolderBusy);
    hold->process_id_ = system::CurrentProcessId();
    hold->random_.seed(std::random_device()());
    return hold;
  }

  FolderHold(const FolderHold&) = delete;
  FolderHold& operator=(const FolderHold&) = delete;

  ~FolderHold() {
    if (lock_ < 0) return;  // never taken: the file is someone else's
    // Removed while still held, so nobody can lock it and believe it current.
    system::RemoveFile(lock_path_);
    system::CloseFile(lock_);
  }

  // Starts an output of this name; refuses a second one while the first is under way.
  void Claim(const std::string& name_key, const std::string& path) {
    if (!under_way_.insert(name_key).second) throw CannotCreateFile(path, kSameName);
  }
  void Release(const std::string& name_key) noexcept { under_way_.erase(name_key); }

  // A new name for a working file beside `target`.
  std::string WorkingPath(const std::string& target, std::string_view ending) {
    return WorkingPathFor(target, ending, process_id_, random_);
  }

 private:
  explicit FolderHold(std::string lock_path) : lock_path_(std::move(lock_path)) {}

  void Lock(const std::string& path) {
    for (int attempt = 0; attempt < 8; ++attempt) {
      const int descriptor = system::OpenLockFile(lock_path_);
      // Where the open itself locks, a held lock refuses the open.
      if (descriptor < 0 && errno == EBUSY) throw CannotCreateFile(path, kFolderBusy);
      if (descriptor < 0) throw CreateFailure(path);
      const std::optional<system::FileIdentity> identity = system::IdentityOf(descriptor);
      if (!identity || !system::IsRegularFile(descriptor)) {
        system::CloseFile(descriptor);
        throw CannotCreateFile(path);
      }
      // Locks belong to one open of the file, so another operation of this
      // process is refused here as another process is.
      if (system::TryLockFile(descriptor, true) == system::LockResult::kBusy) {
        system::CloseFile(descriptor);
        throw CannotCreateFile(path, kFolderBusy);
      }
      // Its last holder removes the lock file on the way out, still holding it;
      // one locked after that is no longer the folder's lock: take the new one.
      if (system::IdentityOfPath(lock_path_) != identity) {
        system::CloseFile(descriptor);
        continue;
      }
      lock_ = descriptor;
      return;
    }
    throw CannotCreateFile(path);
  }

  std::string lock_path_;
  int lock_ = -1;
  long long process_id_ = 0;
  std::mt19937_64 random_;
  std::set<std::string> under_way_;
};

bool IsWorkingFileName(std::string_view name) {
  return name == kFolderLockName || IsLockName(name) || WorkingFileOwner(name, kTemporaryEnding) ||
         WorkingFileOwner(name, kBackupEnding);
}

OutputFile OutputFile::Create(const std::string& path) {
  OutputFile output;  // from here on its destructor undoes whatever was done
  output.path_ = path;
  CaseLookup lookup;
  output.target_ = lookup.PathForCreation(path);
  if (system::IsFolder(output.target_)) throw CannotCreateFile(path);
  const std::string folder(FolderPart(output.target_));
  // A folder that is not there yet has nothing to sweep.
  if (system::IsFolder(folder.empty() ? std::string(".") : folder)) (void)SweepFolder(folder);
  output.HoldTargetName();
  if (!FolderIsFree(folder)) throw CannotCreateFile(path, kFolderBusy);

  unsigned earlier_permissions = 0;
  output.LockEarlierFile(earlier_permissions);
  output.CreateTemporary();
  if (output.target_lock_ >= 0)
    system::SetPermissions(output.stream_.Descriptor(), earlier_permissions);
  return output;
}

void OutputFile::HoldTargetName() {
  const std::string lock_path = NameKeyFor(target_);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int descriptor = system::OpenLockFile(lock_path);
    if (descriptor < 0) throw CreateFailure(path_);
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
    if (system::IdentityOfPath(lock_path) != identity) {
      system::CloseFile(descriptor);
      continue;
    }
    name_lock_ = descriptor;
    name_key_ = lock_path;
    return;
  }
  throw CannotCreateFile(path_);
}

std::string OutputFile::WorkingPath(std::string_view ending) {
  if (hold_) return hold_->WorkingPath(target_, ending);
  std::mt19937_64 random(std::random_device{}());
  return WorkingPathFor(target_, ending, system::CurrentProcessId(), random);
}

OutputFile OutputFile::Create(const std::string& path, CaseLookup& lookup) {
  OutputFile output;  // from here on its destructor undoes whatever was done
  output.path_ = path;
  const std::string folder = lookup.FolderForCreation(path);
  std::shared_ptr<FolderHold>& hold = lookup.HoldOf(folder);
  if (!hold) hold = FolderHold::Take(folder, path);
  output.hold_ = hold;
  // Listed under the hold, so that no other run's output can be missed.
  bool earlier = false;
  output.target_ = lookup.PathForCreation(path, earlier);
  std::string name_key = NameKeyFor(output.target_);
  output.hold_->Claim(name_key, path);
  output.name_key_ = std::move(name_key);

  // A name that neither the folder's listing nor the folder itself has
  // needs no look at an earlier file.
  output.new_name_ = !earlier;
  unsigned earlier_permissions = 0;
  if (!output.new_name_) output.LockEarlierFile(earlier_permissions);
  output.CreateTemporary();
  // A replaced file keeps its permissions, as an in-place rewrite would.
  if (output.target_lock_ >= 0)
    system::SetPermissions(output.stream_.Descriptor(), earlier_permissions);
  lookup.NoteCreated(output.target_);
  return output;
}

void OutputFile::LockEarlierFile(unsigned& permissions) {
  if (system::IsFolder(target_)) throw CannotCreateFile(path_);
  Earlier earlier = Earlier::kFree;
  target_lock_ = LockExistingTarget(target_, earlier, permissions);
  RefuseUnreplaceable(path_, earlier);
  if (target_lock_ >= 0 && !system::ReplaceableFile(target_lock_)) {
    throw CannotCreateFile(path_, kReadOnly);
  }
}

void OutputFile::CreateTemporary() {
  int descriptor = system::CreateAnonymousFile(std::string(FolderPart(target_)));
  if (descriptor >= 0) {
    anonymous_ = true;
  } else {
    if (!system::AnonymousFilesRefused(errno)) throw CreateFailure(path_);
    for (int attempt = 0; attempt < 16 && descriptor < 0; ++attempt) {
      temporary_ = WorkingPath(kTemporaryEnding);
      descriptor = system::CreateNewFile(temporary_);
      if (descriptor < 0 && errno != EEXIST && errno != EINTR) break;
    }
    if (descriptor < 0) {
      const Error failure = CreateFailure(path_);
      temporary_.clear();
      throw failure;
    }
    // Held while written, so no other process takes it for a leftover.
    (void)system::TryLockFile(descriptor, true);
  }
  stream_ = FileStream::Adopt(descriptor, path_);
}

// Gives a temporary without a name one beside the target, so a rename can
// put it in place (a new name can be given, but not over an existing file).
bool OutputFile::NameTemporary() {
  for (int attempt = 0; attempt < 16; ++attempt) {
    temporary_ = WorkingPath(kTemporaryEnding);
    if (system::NameAnonymousFile(stream_.Descriptor(), temporary_)) {
      anonymous_ = false;
      return true;
    }
    if (errno != EEXIST) break;
  }
  temporary_.clear();
  return false;
}

// Puts the finished file in place of the target. A temporary without a name
// whose target had no earlier file is given the target's name itself: one
// step, and nothing that could be left behind.
bool OutputFile::PutInPlace() {
  if (anonymous_) {
    if (system::NameAnonymousFile(stream_.Descriptor(), target_)) {
      anonymous_ = false;
      return true;
    }
    // Another program made a file of that name since the folder was listed:
    // it is replaced as any earlier file would be.
    if (errno != EEXIST || !NameTemporary()) return false;
  }
  return system::RenameFile(temporary_, target_);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, std::string())),
      stream_(std::move(other.stream_)),
      anonymous_(std::exchange(other.anonymous_, false)),
      new_name_(other.new_name_),
      target_lock_(std::exchange(other.target_lock_, -1)),
      name_lock_(std::exchange(other.name_lock_, -1)),
      hold_(std::move(other.hold_)),
      name_key_(std::exchange(other.name_key_, std::string())),
      committed_(other.committed_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Discard();
    path_ = std::move(other.path_);
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, std::string());
    stream_ = std::move(other.stream_);
    anonymous_ = std::exchange(other.anonymous_, false);
    new_name_ = other.new_name_;
    target_lock_ = std::exchange(other.target_lock_, -1);
    name_lock_ = std::exchange(other.name_lock_, -1);
    hold_ = std::move(other.hold_);
    name_key_ = std::exchange(other.name_key_, std::string());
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
    system::RemoveFile(name_key_);
    system::CloseFile(name_lock_);
    name_lock_ = -1;
  }
  if (hold_ && !name_key_.empty()) hold_->Release(name_key_);
  name_key_.clear();
  hold_.reset();  // the last output of an operation lets go of its folder
}

void OutputFile::Commit() { CommitAll({this}); }

void OutputFile::CommitAll(std::span<OutputFile* const> outputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const bool same_name =
          !outputs[i]->name_key_.empty() && outputs[i]->name_key_ == outputs[j]->name_key_;
      if (outputs[i] == outputs[j] || same_name) {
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
  // the named ones go when their outputs are discarded. Those that replace
  // nothing are named when they are put in place.
  for (OutputFile* output : outputs) {
    if (output->anonymous_ && !output->new_name_ && !output->NameTemporary()) {
      throw CannotCreateFile(output->path_);
    }
  }

  struct Step {
    OutputFile* output;
    bool earlier;        // there was an earlier target
    std::string backup;  // a second name for the earlier target, if there was one
    bool replaced = false;
  };
  std::vector<Step> steps;
  for (OutputFile* output : outputs)
    steps.push_back({output, output->target_lock_ >= 0, {}, false});
  // Windows can neither replace nor rename a file that is held open, so
  // every file is let go of first: the temporaries are complete and keep
  // their names, and the name and folder locks still keep other outputs
  // away. (Files
  // without a name exist only where this does not matter, and closing would
  // lose them.)
  for (OutputFile* output : outputs) {
    if (!output->anonymous_) output->stream_.Close();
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
      step.backup = step.output->WorkingPath(kBackupEnding);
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
    if (!step.output->PutInPlace()) {
      roll_back();
      drop_backups();
      throw CannotCreateFile(step.output->path_);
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

void CheckOutputCanBeCreated(const std::string& path) {
  CaseLookup lookup;
  const std::string target = lookup.PathForCreation(path);
  if (system::IsFolder(target)) throw CannotCreateFile(path);
  const std::string folder(FolderPart(target));
  // A folder that is not there yet is made by the run, or refused with its own message.
  if (system::IsFolder(folder.empty() ? std::string(".") : folder) &&
      !system::FolderTakesNewFiles(folder)) {
    throw CannotCreateFile(path, kFolderReadOnly);
  }
  Earlier earlier = Earlier::kFree;
  unsigned permissions = 0;
  const int descriptor = LockExistingTarget(target, earlier, permissions);
  RefuseUnreplaceable(path, earlier);
  if (descriptor < 0) return;
  const bool replaceable = system::ReplaceableFile(descriptor);
  system::CloseFile(descriptor);
  if (!replaceable) throw CannotCreateFile(path, kReadOnly);
}

void CheckOutputNames(std::initializer_list<WholeFile> files) {
  CaseLookup lookup;
  std::vector<std::string> keys;
  for (const WholeFile& file : files) {
    std::string key = NameKeyFor(lookup.PathForCreation(file.path));
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
      throw CannotCreateFile(file.path, kSameName);
    }
    keys.push_back(std::move(key));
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

#include "core/platform/output_file.h"

#include <cerrno>
#include <random>
#include <utility>
#include <vector>

#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
#include "core/platform/file_system.h"
#include "core/platform/paths.h"

namespace eitool {

namespace {

std::string RandomSuffix() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kAlphabet) - 2);
  std::string suffix;
  for (int i = 0; i < 8; ++i) suffix += kAlphabet[pick(device)];
  return suffix;
}

// A hidden name in the target's folder, so the final rename never crosses
// file systems. It does not repeat the target's name, which may already be
// as long as a name can be.
std::string SiblingName(const std::string& target, std::string_view tag) {
  std::string name = ".eitool-" + RandomSuffix() + "." + std::string(tag);
  const std::string_view folder = FolderPart(target);
  return folder.empty() ? name : JoinPath(folder, name);
}

// Opens the existing target only to lock it: the lock fails while anyone holds
// the file open, which is what keeps a source from being replaced under itself.
// Returns -1 with `busy` false when there is no earlier file to protect.
int LockExistingTarget(const std::string& target, bool& busy, unsigned& permissions) {
  busy = false;
  const int descriptor = system::OpenToLock(target);
  if (descriptor < 0) return -1;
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

OutputFile OutputFile::Create(const std::string& path) {
  CaseLookup lookup;
  return Create(path, lookup);
}

OutputFile OutputFile::Create(const std::string& path, CaseLookup& lookup) {
  OutputFile output;
  output.path_ = path;
  output.target_ = lookup.PathForCreation(path);
  if (system::IsFolder(output.target_)) throw CannotCreateFile(path);

  bool busy = false;
  unsigned earlier_mode = 0;
  output.target_lock_ = LockExistingTarget(output.target_, busy, earlier_mode);
  if (busy) throw CannotCreateFile(path);

  int descriptor = -1;
  for (int attempt = 0; attempt < 16 && descriptor < 0; ++attempt) {
    output.temporary_ = SiblingName(output.target_, "new");
    descriptor = system::CreateNewFile(output.temporary_);
    if (descriptor < 0 && errno != EEXIST && errno != EINTR) break;
  }
  if (descriptor < 0) {
    output.temporary_.clear();
    throw CannotCreateFile(path);  // the destructor releases the target's lock
  }
  // A replaced file keeps its permissions, as an in-place rewrite would.
  if (output.target_lock_ >= 0) system::SetPermissions(descriptor, earlier_mode);
  output.stream_ = FileStream::Adopt(descriptor, path);
  lookup.NoteCreated(output.target_);
  return output;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, std::string())),
      stream_(std::move(other.stream_)),
      target_lock_(std::exchange(other.target_lock_, -1)),
      committed_(other.committed_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Discard();
    path_ = std::move(other.path_);
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, std::string());
    stream_ = std::move(other.stream_);
    target_lock_ = std::exchange(other.target_lock_, -1);
    committed_ = other.committed_;
  }
  return *this;
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() noexcept {
  stream_.Close();
  if (!committed_ && !temporary_.empty()) system::RemoveFile(temporary_);
  temporary_.clear();
  ReleaseTargetLock();
}

void OutputFile::ReleaseTargetLock() noexcept {
  if (target_lock_ >= 0) {
    system::CloseFile(target_lock_);
    target_lock_ = -1;
  }
}

void OutputFile::Commit() { CommitAll({this}); }

void OutputFile::CommitAll(std::span<OutputFile* const> outputs) {
  struct Step {
    OutputFile* output;
    std::string backup;  // a second name for the earlier target, if there was one
    bool replaced = false;
  };
  std::vector<Step> steps;
  for (OutputFile* output : outputs) steps.push_back({output, {}, false});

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
      if (step.output->target_lock_ < 0) continue;
      step.backup = SiblingName(step.output->target_, "old");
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
    if (output.committed_ || output.temporary_.empty() ||
        !system::RenameFile(output.temporary_, output.target_)) {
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
    step.output->ReleaseTargetLock();
  }
}

void WriteWholeFiles(std::initializer_list<WholeFile> files) {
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
